// The zip object the library's factory makes: unpacks and packs archives by Windows path, reporting to the caller's
// callback. Its reference count decides its life.
#pragma once

#include "orvekqsa/IRkZip.h"

namespace rkzip {

class RkZipObject : public IRkZip {
 public:
  RkZipObject() = default;
  virtual ~RkZipObject() = default;
  RkZipObject(const RkZipObject&) = delete;
  RkZipObject& operator=(const RkZipObject&) = delete;

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override;
  ULONG STDMETHODCALLTYPE AddRef() override;
  ULONG STDMETHODCALLTYPE Release() override;
  HRESULT STDMETHODCALLTYPE Unzip(const WCHAR* archive, const WCHAR* folder, IRkZipCallback* callback) override;
  HRESULT STDMETHODCALLTYPE Reserved() override;
  HRESULT STDMETHODCALLTYPE Zip(const WCHAR* archive, const WCHAR* const* pattern, BOOL subfolders,
                                IRkZipCallback* callback) override;

 private:
  LONG volatile m_references = 1;
};

}  // namespace rkzip
