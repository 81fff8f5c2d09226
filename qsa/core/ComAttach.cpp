#include "qsa/core/ComAttach.h"

CComAttach::CComAttach(IUnknown** slot, IUnknown* lent) : m_pSaved(*slot), m_ppSlot(slot) {
  if (m_pSaved != nullptr) {
    m_pSaved->AddRef();
    m_pSaved->Release();
  }
  *m_ppSlot = lent;
}

CComAttach::~CComAttach() {
  *m_ppSlot = nullptr;
  if (m_pSaved == nullptr) return;
  m_pSaved->AddRef();
  *m_ppSlot = m_pSaved;
  m_pSaved->Release();
}
