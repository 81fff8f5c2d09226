// Lends a caller's interface pointer to the central object's host pointer for the length of one call, and puts the
// object's own pointer back afterwards; both reference counts end as they began.
#pragma once

#include "platform/com/Unknown.h"

class CRkQsa;

class CComAttach {
 public:
  // The object's pointer is kept with a reference of the helper's, and lent stands in it without one. Both
  // changes are made under the lock the host log output reads host pointers under.
  CComAttach(CRkQsa& owner, IUnknown* lent);
  CComAttach(const CComAttach&) = delete;
  CComAttach& operator=(const CComAttach&) = delete;
  // Not safe against another loan on the same object meanwhile.
  virtual ~CComAttach();

 private:
  CRkQsa& m_owner;
  IUnknown* m_pSaved;
};
