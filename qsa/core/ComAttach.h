// Lends a caller's interface pointer to an interface-pointer slot (the central object's host pointer) for the
// length of one call, and puts the slot's own pointer back afterwards; both reference counts end as they began.
#pragma once

#include "platform/com/Unknown.h"

class CComAttach {
 public:
  // The slot's pointer is kept with a reference of the helper's, and lent stands in it without one.
  CComAttach(IUnknown** slot, IUnknown* lent);
  CComAttach(const CComAttach&) = delete;
  CComAttach& operator=(const CComAttach&) = delete;
  // Not safe against another use of the same slot meanwhile.
  virtual ~CComAttach();

 private:
  IUnknown* m_pSaved;
  IUnknown** m_ppSlot;
};
