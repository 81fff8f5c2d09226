// Shared pieces of the upload tests: an application with the settings store below a temporary ORVEK_ROOT, a
// message-box recorder, COM on the test thread, local files below drive C:, an owner that records the progress it
// is given, and readers of the answer stream.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/com/ComPtr.h"
#include "platform/com/Stream.h"
#include "platform/fs/DriveMap.h"
#include "platform/types/WideString.h"
#include "qsa/base/SettingsTestSupport.h"
#include "qsa/transport/RkHttpFile.h"
#include "support/RawHttpPeer.h"
#include "support/TempRoot.h"

namespace uploadtest {

inline std::u16string Text(const CString& text) { return std::u16string(text.GetString(), text.GetLength()); }
inline std::string Utf8(const CString& text) { return Utf16ToUtf8(Text(text)); }

// The bytes of the default multipart body: the file part of the name and content, closed by the boundary and
// a line end.
inline std::string DefaultMultipartBody(const std::string& boundary, const std::string& fileName,
                                        const std::string& content) {
  return "--" + boundary + "\r\nContent-Disposition: form-data; name=\"userfile\"; filename=\"" + fileName +
         "\"\r\nContent-Type: application/octet-stream\r\n\r\n" + content + "\r\n--" + boundary + "--\r\n";
}

// All bytes of the stream from its start; the stream's position is left as it was.
inline std::string StreamBytes(IStream* stream) {
  LARGE_INTEGER none = {};
  ULARGE_INTEGER saved = {};
  EXPECT_EQ(stream->Seek(none, STREAM_SEEK_CUR, &saved), S_OK);
  EXPECT_EQ(stream->Seek(none, STREAM_SEEK_SET, nullptr), S_OK);
  std::string bytes;
  char chunk[4096];
  ULONG read = 0;
  while (SUCCEEDED(stream->Read(chunk, sizeof chunk, &read)) && read > 0) bytes.append(chunk, read);
  LARGE_INTEGER back = {};
  back.QuadPart = static_cast<LONGLONG>(saved.QuadPart);
  stream->Seek(back, STREAM_SEEK_SET, nullptr);
  return bytes;
}

inline ULONGLONG StreamPosition(IStream* stream) {
  LARGE_INTEGER none = {};
  ULARGE_INTEGER position = {};
  EXPECT_EQ(stream->Seek(none, STREAM_SEEK_CUR, &position), S_OK);
  return position.QuadPart;
}

// Waits (up to a generous limit, for slow machines) until the peer has recorded count requests.
inline std::vector<testsupport::RawRequest> AwaitRequests(const testsupport::RawHttpPeer& peer, size_t count) {
  for (int round = 0; round < 2000 && peer.RequestCount() < count; ++round) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return peer.Requests();
}

// An owner that answers IRkNotifyStatus and records the percent of every upload progress call.
class ProgressOwner : public IRkNotifyStatus {
 public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
    *object = nullptr;
    if (!IsEqualIID(iid, IID_IUnknown) && !IsEqualIID(iid, IID_IRkNotifyStatus)) return E_NOINTERFACE;
    *object = static_cast<IRkNotifyStatus*>(this);
    AddRef();
    return S_OK;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return static_cast<ULONG>(++m_refs); }
  ULONG STDMETHODCALLTYPE Release() override { return static_cast<ULONG>(--m_refs); }
  HRESULT STDMETHODCALLTYPE OnDownloadProgress(CRkHttpFile*, BYTE, BYTE) override {
    ++m_downloadCalls;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE OnUploadProgress(CRkHttpFile*, BYTE percent, BYTE max) override {
    m_percents.push_back(percent);
    EXPECT_EQ(max, 100);
    return m_result;
  }

  int m_refs = 1;
  int m_downloadCalls = 0;
  HRESULT m_result = S_OK;
  std::vector<int> m_percents;
};

class UploadTest : public ::testing::Test {
 protected:
  UploadTest() { CoInitialize(nullptr); }
  ~UploadTest() override { CoUninitialize(); }

  // Writes C:\upload\<name> with the bytes and returns its Windows path.
  CString WriteLocalFile(const std::u16string& name, const std::string& bytes) {
    const CString path = CString(u"C:\\upload\\") + name.c_str();
    const std::filesystem::path linux = settingstest::LinuxPath(path);
    std::filesystem::create_directories(linux.parent_path());
    std::ofstream(linux, std::ios::binary | std::ios::trunc) << bytes;
    return path;
  }
  void SetInternetSetting(LPCWSTR key, int value) {
    ASSERT_TRUE(m_app.WriteProfileInt(u"Internet_Settings", key, value));
  }

  testsupport::TempRoot m_root;
  settingstest::BoxRecorder m_boxes;
  settingstest::SettingsApp m_app;
};

}  // namespace uploadtest
