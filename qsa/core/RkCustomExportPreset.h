// The custom export preset object: a central object of its own, made anew by each query of a central object for
// IRkCustomExportPreset, through which the host exchanges export presets with the preset service.
#pragma once

#include "orvekqsa/IRkQsaFeatures.h"
#include "qsa/core/RkQsa.h"

class CRkCustomExportPreset : public CRkQsa, public IRkCustomExportPreset {
 public:
  // Built as a plain central object with count 0: the query that made it adds the reference it hands out.
  CRkCustomExportPreset();

  // Only IRkCustomExportPreset, with a reference; anything else E_NOINTERFACE.
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override;
  ULONG STDMETHODCALLTYPE AddRef() override { return CRkQsa::AddRef(); }
  ULONG STDMETHODCALLTYPE Release() override { return CRkQsa::Release(); }

  HRESULT STDMETHODCALLTYPE UploadPreset(IUnknown* callback, TCustomExportPresetInfo* preset) override;
  HRESULT STDMETHODCALLTYPE DownloadPreset(IUnknown* callback, TCustomExportPresetInfo* preset) override;
};
