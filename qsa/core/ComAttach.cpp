#include "qsa/core/ComAttach.h"

#include "qsa/core/RkQsa.h"

// The slot's reference on the saved pointer becomes the helper's: it is taken and the slot's given up.
CComAttach::CComAttach(CRkQsa& owner, IUnknown* lent) : m_owner(owner), m_pSaved(owner.ExchangeHostPointer(lent)) {
  if (m_pSaved != nullptr) {
    m_pSaved->AddRef();
    m_pSaved->Release();
  }
}

// The lent pointer is not released: the caller kept its reference. The saved pointer gets the slot's reference
// before it stands there again, so no other thread sees it without one.
CComAttach::~CComAttach() {
  if (m_pSaved != nullptr) m_pSaved->AddRef();
  m_owner.ExchangeHostPointer(m_pSaved);
  if (m_pSaved != nullptr) m_pSaved->Release();
}
