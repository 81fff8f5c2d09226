// The browser window the central object made for the host.
#include "qsa/core/RkQsa.h"

HRESULT STDMETHODCALLTYPE CRkQsa::DestroyBrowser() {
  delete m_pHostBrowser;
  m_pHostBrowser = nullptr;
  return S_OK;
}
