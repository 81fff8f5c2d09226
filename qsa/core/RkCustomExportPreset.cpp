/*
 * Answers a query for the preset interface with a counted reference and refuses every other id,
 * IUnknown included; both transfer calls return E_NOTIMPL without touching their arguments.
 */
#include "qsa/core/RkCustomExportPreset.h"

CRkCustomExportPreset::CRkCustomExportPreset() { m_RefCount = 0; }

HRESULT STDMETHODCALLTYPE CRkCustomExportPreset::QueryInterface(REFIID iid, void** object) {
  if (object == nullptr) return E_NOINTERFACE;
  if (iid != IID_IRkCustomExportPreset) {
    *object = nullptr;
    return E_NOINTERFACE;
  }
  *object = static_cast<IRkCustomExportPreset*>(this);
  AddRef();
  return S_OK;
}

HRESULT STDMETHODCALLTYPE CRkCustomExportPreset::UploadPreset(IUnknown*, TCustomExportPresetInfo*) {
  return E_NOTIMPL;
}

HRESULT STDMETHODCALLTYPE CRkCustomExportPreset::DownloadPreset(IUnknown*, TCustomExportPresetInfo*) {
  return E_NOTIMPL;
}
