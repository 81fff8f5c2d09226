// The central object's service records as the host reads them: count, by position and by id.
#include "qsa/core/RkQsa.h"

HRESULT STDMETHODCALLTYPE CRkQsa::GetServiceCount(DWORD* count) {
  if (count == nullptr) return E_INVALIDARG;
  *count = m_ServiceCount;
  return S_OK;
}

HRESULT STDMETHODCALLTYPE CRkQsa::GetServiceByIndex(DWORD index, _TServiceInfo** service) {
  if (service == nullptr || index >= m_ServiceCount) return E_INVALIDARG;
  *service = &m_ServiceInfo[index];
  return S_OK;
}

HRESULT STDMETHODCALLTYPE CRkQsa::GetServiceById(DWORD id, _TServiceInfo** service) {
  if (service == nullptr) return E_INVALIDARG;
  for (DWORD i = 0; i < m_ServiceCount; ++i) {
    if (m_ServiceInfo[i].m_ServiceId == id) {
      *service = &m_ServiceInfo[i];
      return S_OK;
    }
  }
  return E_INVALIDARG;
}
