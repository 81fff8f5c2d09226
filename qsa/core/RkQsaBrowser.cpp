// The browser window the central object made for the host.
#include "qsa/core/RkQsa.h"

HRESULT STDMETHODCALLTYPE CRkQsa::DestroyBrowser() {
  if (m_pHostBrowser != nullptr) m_pHostBrowser->Release();
  m_pHostBrowser = nullptr;
  return S_OK;
}
