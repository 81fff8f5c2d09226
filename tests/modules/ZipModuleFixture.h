// The ZIP library loaded from its file as the component loads it, a callback that records what the library reports
// (and can ask it to stop), and Windows paths of scratch folders.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "orvekqsa/IRkZip.h"
#include "platform/types/BaseTypes.h"
#include "support/ZipPeer.h"

class RecordingCallback : public IRkZipCallback {
 public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override;
  ULONG STDMETHODCALLTYPE AddRef() override { return ++references; }
  ULONG STDMETHODCALLTYPE Release() override { return --references; }
  HRESULT STDMETHODCALLTYPE SetMode(DWORD mode) override;
  HRESULT STDMETHODCALLTYPE OnProgress(LONG progress) override;
  HRESULT STDMETHODCALLTYPE ResetMode() override;
  HRESULT STDMETHODCALLTYPE OnFile(const WCHAR* first, const WCHAR* second) override;

  ULONG references = 1;
  std::vector<DWORD> modes;  // each SetMode, and 0 for each ResetMode
  std::vector<LONG> progress;
  std::vector<std::pair<std::u16string, std::u16string>> files;
  DWORD modeDuringFiles = 0;
  // OnProgress answers E_FAIL from this call on (counting from 1); 0: never.
  size_t stopAtCall = 0;
  DWORD currentMode = 0;
};

class ZipModuleTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  static std::u16string Windows(const std::string& linuxPath);
  HRESULT Unzip(const std::string& archive, const std::string& folder);
  HRESULT Zip(const std::string& archive, const std::u16string& pattern, BOOL subfolders = TRUE);

  testsupport::ScratchFolder m_scratch;
  IRkZip* m_zip = nullptr;
  RecordingCallback m_callback;
};
