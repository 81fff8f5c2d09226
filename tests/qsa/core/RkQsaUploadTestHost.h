// The fake host and fixture of the engage-response, thumbnail, upload and keep-alive tests: two albums of real JPEG
// files that the host hands out in memory or, through the second album interface, as a file path, and a central
// object wired to it with the connectivity probe on a loopback server.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "orvekqsa/IRkQsaAlbums.h"
#include "platform/types/WideString.h"
#include "qsa/base/RkQsaException.h"
#include "support/HttpTestServer.h"
#include "tests/qsa/base/SettingsTestSupport.h"
#include "tests/qsa/core/RkQsaAlbumCollectionFakeHost.h"
#include "tests/qsa/core/RkQsaTestSupport.h"

namespace uploadtest {

// Both bases are COM interfaces with their own method tables, so the shared methods are overridden
// once here and forwarded to FakeAlbumHost. A call through either interface thus reaches the same
// albums and the same reference count. File requests are answered here: each is noted in fileCalls
// first, then Answer fills the data, except when QSA_GetFile2 returns a path.
class UploadHost : public rkqsatest::FakeAlbumHost, public IRkQsaCB_Album2 {
 public:
  // The Linux folder the albums' Windows paths "C:\pics\..." stand for.
  std::string folder;
  // While this is false, a query for the second interface goes to FakeAlbumHost like any other.
  bool offerAlbum2 = false;
  // With the second interface: answer with the file's path instead of a buffer.
  bool answerWithPath = false;
  // The file request then succeeds and reports width and height, but leaves the buffer fields as
  // the caller set them.
  bool nullBuffer = false;
  // Returned only after the call is noted, the limits are kept and onGetFile has run, so tests can
  // check those for refused requests too.
  HRESULT getFailure = S_OK;
  // Returned by QSA_FreeGetFile after the buffer is already deleted; a caller must not release it
  // a second time.
  HRESULT freeFailure = S_OK;
  // Called inside every file request before its answer.
  std::function<void()> onGetFile;
  // Each call, "get a/f", "getex a/f name|album", "get2 a/f", "free <size>".
  std::vector<std::string> fileCalls;
  // The limits of the last file request.
  _TCBUploadRestrict lastLimits{};
  // Buffers handed out and not yet given back.
  std::set<BYTE*> outstanding;

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
    // The cast matters: the second base lies at another address within the object, and a plain
    // this would hand out the wrong method table.
    if (offerAlbum2 && iid == IID_IRkQsaCB_Album2) {
      *object = static_cast<IRkQsaCB_Album2*>(this);
      // The new reference goes into the one count shared by both interfaces, which the fixture
      // expects to be back at 0 at the end.
      AddRef();
      return S_OK;
    }
    return FakeAlbumHost::QueryInterface(iid, object);
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return FakeAlbumHost::AddRef(); }
  ULONG STDMETHODCALLTYPE Release() override { return FakeAlbumHost::Release(); }

  HRESULT STDMETHODCALLTYPE QSA_GetAlbumCount(DWORD* count) override { return FakeAlbumHost::QSA_GetAlbumCount(count); }
  HRESULT STDMETHODCALLTYPE QSA_GetAlbumName(DWORD album, WCHAR* buffer, DWORD* length) override {
    return FakeAlbumHost::QSA_GetAlbumName(album, buffer, length);
  }
  HRESULT STDMETHODCALLTYPE QSA_GetAlbumID(DWORD album, WCHAR* buffer, DWORD* length) override {
    return FakeAlbumHost::QSA_GetAlbumID(album, buffer, length);
  }
  HRESULT STDMETHODCALLTYPE QSA_SetAlbumID(DWORD album, const WCHAR* id) override {
    return FakeAlbumHost::QSA_SetAlbumID(album, id);
  }
  HRESULT STDMETHODCALLTYPE QSA_GetCountOfFiles(DWORD album, DWORD* count) override {
    return FakeAlbumHost::QSA_GetCountOfFiles(album, count);
  }
  HRESULT STDMETHODCALLTYPE QSA_GetFileInformation(DWORD album, DWORD file, DWORD property, void* buffer,
                                                   DWORD* size) override {
    return FakeAlbumHost::QSA_GetFileInformation(album, file, property, buffer, size);
  }
  HRESULT STDMETHODCALLTYPE QSA_GetFile(DWORD album, DWORD file, _TCBUploadRestrict* limits,
                                        _TCBUploadData* data) override {
    fileCalls.push_back("get " + Indexes(album, file));
    return Answer(album, file, limits, data);
  }
  HRESULT STDMETHODCALLTYPE QSA_FreeGetFile(BYTE* buffer, DWORD size) override {
    fileCalls.push_back("free " + std::to_string(size));
    // The buffer leaves the set before it is deleted, and delete[] matches the new[] in Answer.
    outstanding.erase(buffer);
    delete[] buffer;
    return freeFailure;
  }
  HRESULT STDMETHODCALLTYPE QSA_GetFileEx(DWORD album, DWORD file, _TCBUploadRestrict* limits, _TCBUploadData* data,
                                          const WCHAR* name, const WCHAR* albumName) override {
    fileCalls.push_back("getex " + Indexes(album, file) + " " + Utf16ToUtf8(name) + "|" + Utf16ToUtf8(albumName));
    return Answer(album, file, limits, data);
  }
  HRESULT STDMETHODCALLTYPE QSA_Album2Reserved() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE QSA_GetFile2(DWORD album, DWORD file, _TCBUploadRestrict* limits, const WCHAR*,
                                         const WCHAR*, _TCBUploadData2* data) override {
    fileCalls.push_back("get2 " + Indexes(album, file));
    // The buffer form uses the structure nested in the larger one, so both interfaces share Answer
    // and the caller owes a QSA_FreeGetFile in both cases.
    if (!answerWithPath) return Answer(album, file, limits, &data->data);
    lastLimits = *limits;
    if (onGetFile) onGetFile();
    // at() throws on an index outside the albums, so a wrong index shows up as an exception and
    // not as a stray read.
    const std::u16string& path = albums.at(album).files.at(file).path;
    // The one extra character is the terminating null.
    std::memcpy(data->filePath, path.c_str(), (path.size() + 1) * sizeof(WCHAR));
    return getFailure;
  }

  // The bytes of a file of the albums.
  std::string Bytes(DWORD album, DWORD file) const {
    // The part after the last backslash is looked up in the Linux folder: "C:\pics\b.jpg" is read
    // from folder + "/b.jpg". A file that cannot be opened gives an empty string.
    const std::u16string& path = albums.at(album).files.at(file).path;
    std::ifstream in(folder + "/" + Utf16ToUtf8(path.substr(path.rfind(u'\\') + 1)), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

 private:
  static std::string Indexes(DWORD album, DWORD file) { return std::to_string(album) + "/" + std::to_string(file); }
  HRESULT Answer(DWORD album, DWORD file, _TCBUploadRestrict* limits, _TCBUploadData* data) {
    // Copied by value, so a test can look at the limits after the caller's structure is gone.
    lastLimits = *limits;
    // The hook runs before the failure check and before data is touched, so it sees the upload in
    // the middle of its file request.
    if (onGetFile) onGetFile();
    if (FAILED(getFailure)) return getFailure;
    const rkqsatest::FakeAlbumFile& f = albums.at(album).files.at(file);
    data->ud_width = static_cast<DWORD>(f.width);
    data->ud_height = static_cast<DWORD>(f.height);
    if (nullBuffer) return S_OK;
    const std::string bytes = Bytes(album, file);
    // Each request gets its own copy, which belongs to the caller until QSA_FreeGetFile. Until
    // then its address stays in outstanding, where the fixture's destructor would find a forgotten
    // one.
    BYTE* buffer = new BYTE[bytes.size()];
    std::memcpy(buffer, bytes.data(), bytes.size());
    outstanding.insert(buffer);
    data->ud_TargetBuf = buffer;
    data->ud_TargetSize = static_cast<DWORD>(bytes.size());
    return S_OK;
  }
};

// The using declarations make these CRkQsa members public, so tests can set flags and look at the
// collected files directly.
class UploadProbe : public CRkQsa2 {
 public:
  UploadProbe() : CRkQsa2(nullptr) {}
  using CRkQsa::m_AlbumFiles;
  using CRkQsa::m_Flags;
  using CRkQsa::m_TempFiles;
};

// Turns the exception pointer that the tested call throws into an HRESULT that a test can compare.
// S_OK means nothing was thrown, and a CException of another class gives E_UNEXPECTED. Exceptions
// that are not thrown as a CException pointer pass through.
inline HRESULT Raised(const std::function<void()>& call, std::u16string* message = nullptr) {
  try {
    call();
  } catch (CException* error) {
    const auto* qsaError = dynamic_cast<CRkQsaException*>(error);
    const HRESULT hr = qsaError != nullptr ? qsaError->m_hr : E_UNEXPECTED;
    if (message != nullptr) {
      // Zero-filled, so the message is a valid empty string if GetErrorMessage writes nothing.
      WCHAR text[4096] = {};
      error->GetErrorMessage(text, 4096);
      *message = text;
    }
    // MFC exceptions thrown by pointer are released with Delete, so the code and the message have
    // to be read before this.
    error->Delete();
    return hr;
  }
  return S_OK;
}

// A central object with the host's two albums collected (Holiday: a.jpg 3x2, b.jpg 5x4; Garden: c.jpg 64x48).
class UploadFixture : public rkqsatest::AppFixture {
 protected:
  // m_host is declared before m_object and is itself a member, so it exists before the object and
  // outlives it. That lets the object hold a host pointer until the destructor takes it away.
  UploadFixture() : m_object(new UploadProbe) {
    m_ping.Get(".*",
               [](const httplib::Request&, httplib::Response& response) { response.set_content("ok", "text/plain"); });
    EXPECT_TRUE(m_app.WriteProfileString(u"Internet_Settings", u"ping_url", m_ping.WideUrl().c_str()));
    // Logged can find only what the ring buffer keeps, so the level is lowered to debug before a
    // test runs.
    m_app.GetRingBuffer().SetLevel(LOG_DEBUG);
    m_host.Offer(IID_IRkQsaCB_GetProductInfo);
    CopyText(m_host.product.productName, u"TestHost");
    CopyText(m_host.product.clientGuid, u"{0A1B2C3D-0000-4000-8000-00000000000F}");
    m_host.folder = m_root.DriveC() + "/pics";
    std::filesystem::create_directories(m_host.folder);
    // Jpeg writes the files to disk while this list is built, so the folder has to exist by now.
    m_host.albums = {rkqsatest::FakeAlbum{u"Holiday", u"id-7", {Jpeg("a.jpg", 3, 2), Jpeg("b.jpg", 5, 4)}},
                     rkqsatest::FakeAlbum{u"Garden", u"", {Jpeg("c.jpg", 64, 48)}}};
    // Lent under the lock the host log output reads the pointer with.
    m_object->SetNotifyCallback(m_host.Unknown(), true);
  }
  ~UploadFixture() override {
    // The order counts: the callback is withdrawn first, then the object is released, and only
    // then can the host's references be expected at 0. A result of 0 from Release also proves that
    // no upload kept a reference to the object.
    m_object->SetNotifyCallback(nullptr, true);
    EXPECT_EQ(m_object->Release(), 0u);
    EXPECT_EQ(m_host.refs, 0) << "every interface asked is released";
    EXPECT_TRUE(m_host.outstanding.empty()) << "every buffer is given back";
  }

  static void CopyText(void* field, const char16_t* text) {
    // Copies the terminating null as well, so the field needs room for one character more than the
    // text: "TestHost" takes 9 characters, or 18 bytes.
    std::memcpy(field, text, (std::char_traits<char16_t>::length(text) + 1) * sizeof(char16_t));
  }
  // Writes a real JPEG and describes it under its Windows path, with the size read back from disk
  // so that it matches the bytes handed out.
  rkqsatest::FakeAlbumFile Jpeg(const std::string& name, int width, int height) {
    const std::string linuxPath = m_host.folder + "/" + name;
    rkqsatest::WriteTinyJpeg(linuxPath, width, height);
    rkqsatest::FakeAlbumFile file;
    // The name is widened character by character, which is right for plain ASCII names only.
    file.path = std::u16string(u"C:\\pics\\") + std::u16string(name.begin(), name.end());
    file.size = static_cast<INT64>(std::filesystem::file_size(linuxPath));
    file.width = width;
    file.height = height;
    return file;
  }
  static _TCBUploadRestrict Limits(DWORD format = QSA_FILETYPE_JPG) {
    // Value initialisation sets the fields not named below to zero.
    _TCBUploadRestrict limits{};
    limits.size = kUploadRestrictSize;
    limits.format = format;
    limits.purpose = QSA_PURPOSE_WEB;
    // Wider than the widest test picture, c.jpg with 64, so this limit does not call for scaling.
    limits.maxWidth = 800;
    return limits;
  }
  void Collect() { m_object->CB_FillAlbumInformation(nullptr); }
  std::vector<std::u16string> LogLines() { return settingstest::TakeRingLines(m_app); }
  // Looks for the text anywhere within a single line; text spread over two lines is not found.
  bool Logged(const std::u16string& text) {
    for (const std::u16string& line : LogLines()) {
      if (line.find(text) != std::u16string::npos) return true;
    }
    return false;
  }

  testsupport::HttpTestServer m_ping;
  uploadtest::UploadHost m_host;
  // Held by reference count: the destructor calls Release and never deletes it.
  UploadProbe* m_object;
};

}  // namespace uploadtest
