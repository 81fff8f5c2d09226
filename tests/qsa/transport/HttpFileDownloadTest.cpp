/*
 * Runs CRkHttpFile::Download against local servers and compares its result with the file on disk,
 * the transfer status, the progress calls and the requests the server recorded. The fixture's
 * server, settings and temporary root are shared state, so a test sets up served bodies, settings
 * and local files before it starts the download. ServedFile decides how the server answers, and
 * ProgressOwner is the callback object through which a transfer reports and can be stopped. An
 * interrupted download leaves its bytes together with a record beside them, and a later call on
 * the same address goes on from there.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "qsa/base/OnlineState.h"
#include "qsa/base/Registry.h"
#include "qsa/transport/HttpFileDownloadTestSupport.h"
#include "qsa/transport/HttpFileTestSupport.h"
#include "support/ScopedEnvironment.h"

namespace {

using downloadtest::DownloadTest;
using downloadtest::MakeBody;
using downloadtest::ServedFile;
using downloadtest::Text;

// An owner that takes the extended progress record and keeps the percentages, answering with a chosen result.
class ProgressOwner : public IRkNotifyStatus, public IRkNotifyStatusEx {
 public:
  // The way to IUnknown leads through IRkNotifyStatus, the same base that QueryInterface hands out
  // for IID_IUnknown, so the object shows a single COM identity.
  IUnknown* Unknown() { return static_cast<IRkNotifyStatus*>(this); }
  // Hands out pointers without AddRef because the counts below are constants. The object lives on
  // the test's stack, so it must be declared before the CRkHttpFile that uses it and is then
  // destroyed after it.
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
    *object = nullptr;
    if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IRkNotifyStatus)) {
      *object = static_cast<IRkNotifyStatus*>(this);
    } else if (IsEqualIID(iid, IID_IRkNotifyStatusEx)) {
      *object = static_cast<IRkNotifyStatusEx*>(this);
    } else {
      // The out pointer has already been set to null here, as COM asks of a refused interface.
      return E_NOINTERFACE;
    }
    return S_OK;
  }
  // Fixed counts that never reach zero: nothing here deletes the object, its scope ends it.
  ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
  ULONG STDMETHODCALLTYPE Release() override { return 1; }
  // The two plain progress calls answer with a failure, as this owner also offers the extended
  // interface and the tests count only what arrives through OnTransferStatus.
  HRESULT STDMETHODCALLTYPE OnDownloadProgress(CRkHttpFile*, BYTE, BYTE) override { return E_UNEXPECTED; }
  HRESULT STDMETHODCALLTYPE OnUploadProgress(CRkHttpFile*, BYTE, BYTE) override { return E_UNEXPECTED; }
  // The percentage is stored before the chosen result is returned, so the very call that stops a
  // transfer is recorded too.
  HRESULT STDMETHODCALLTYPE OnTransferStatus(CRkHttpFile*, BYTE percent, BYTE max, TTransferStatus*) override {
    percents.push_back(percent);
    EXPECT_EQ(max, 100);
    return result;
  }

  // Kept as int, so that a failed comparison prints numbers where BYTE would print characters.
  std::vector<int> percents;
  // S_OK lets the transfer go on; a failure code such as E_ABORT stops it and becomes the result
  // of Download.
  HRESULT result = S_OK;
};

// TEST_F takes the suite name from the class, so this empty subclass names the suite while the
// naming tests below derive from the same fixture.
class HttpFileDownload : public DownloadTest {};

using testsupport::ScopedEnvironment;

// The basic path with nothing on disk. The folder is passed without a trailing backslash, and the
// returned name must still have exactly one between folder and file.
TEST_F(HttpFileDownload, FreshFileArrivesByteForByteInAFolderThatIsCreated) {
  ServedFile served(m_server, "/media/photo.jpg", MakeBody(300000));
  httpfiletest::CapturedLog log;
  CRkHttpFile file;
  CString name;
  ASSERT_EQ(file.Download(Url("/media/photo.jpg"), u"C:\\downloads", FALSE, &name, 0), S_OK);
  EXPECT_EQ(Text(name), u"C:\\downloads\\photo.jpg");
  EXPECT_EQ(ReadLocal("photo.jpg"), served.Body());
  // A record beside the file marks it as incomplete, so none may remain once the last byte is
  // written.
  EXPECT_FALSE(HasRecord("photo.jpg"));
  const TTransferStatus& status = file.GetTransferStatus();
  EXPECT_EQ(status.m_percent, 100u);
  EXPECT_EQ(status.m_bytesDone, 300000);
  EXPECT_EQ(status.m_bytesTotal, 300000);
  EXPECT_EQ(status.m_remoteStatus.m_size, 300000u);
  EXPECT_EQ(Text(status.m_fileName), u"photo.jpg");
  EXPECT_EQ(Text(status.m_url), Text(Url("/media/photo.jpg")));
  // Without a local part there is nothing to resume, so no request may carry a Range header.
  EXPECT_EQ(RangedRequests(), 0u);
  const std::u16string text = log.TakeText();
  // Each log line carries one tab for its scope level.
  EXPECT_NE(text.find(u"\tCRkHttpFile::Download:\n\t\tURL: " + Text(Url("/media/photo.jpg")) +
                      u"\n\t\tto:\n\tC:\\downloads\\photo.jpg\n"),
            std::u16string::npos)
      << Utf16ToUtf8(text);
  EXPECT_NE(text.find(u"QueryInfoStatusCode(200)"), std::u16string::npos);
}

// Empty address and folder arguments make Download fall back to the values given to the
// constructor. Two folder levels below downloads have to be created on the way.
TEST_F(HttpFileDownload, MissingParentsAreCreatedAndTheObjectsUrlAndTargetAreTheDefaults) {
  ServedFile served(m_server, "/a.txt", "alpha");
  CRkHttpFile file(nullptr, Url("/a.txt"), u"C:\\downloads\\deep\\er");
  CString name;
  ASSERT_EQ(file.Download(CString(), CString(), FALSE, &name, 0), S_OK);
  EXPECT_EQ(Text(name), u"C:\\downloads\\deep\\er\\a.txt");
  EXPECT_EQ(ReadLocal("deep/er/a.txt"), "alpha");
}

// Joined literally, this folder would lead two levels up from downloads. The test does not fix
// which folder is chosen, only that no ".." is left and that the name still begins with the
// downloads folder.
TEST_F(HttpFileDownload, FolderThatWouldClimbStaysBelowItsRoot) {
  ServedFile served(m_server, "/a.txt", "alpha");
  CRkHttpFile file;
  CString name;
  ASSERT_EQ(file.Download(Url("/a.txt"), u"C:\\downloads\\..\\..\\x", FALSE, &name, 0), S_OK);
  EXPECT_EQ(Text(name).find(u".."), std::u16string::npos) << Utf16ToUtf8(Text(name));
  // rfind with start position 0 can only match at the front, so a result of 0 means "starts with".
  EXPECT_EQ(Text(name).rfind(u"C:\\downloads\\", 0), 0u) << Utf16ToUtf8(Text(name));
}

// The object was built without defaults, so an empty argument stays empty and the call fails
// before any request. The name keeps its old value here, unlike in the failures further down that
// happen once the target is known.
TEST_F(HttpFileDownload, NothingToDownloadFromOrToFails) {
  CRkHttpFile file;
  CString name = u"kept";
  EXPECT_EQ(file.Download(CString(), kFolder, FALSE, &name, 0), E_FAIL);
  EXPECT_EQ(file.Download(Url("/a"), CString(), FALSE, &name, 0), E_FAIL);
  EXPECT_EQ(Text(name), u"kept");
  EXPECT_EQ(m_server.RequestCount(), 0u);
}

// How a download names its file when the caller gives none.
struct NamingRow {
  // Becomes the last part of the test's name, so it must be unique and consist of letters, digits
  // or underscores.
  const char* label;
  const char* path;
  const char* contentType;
  // Empty means that the caller gives no name.
  const WCHAR* givenName;
  // The bare file name; the test puts the folder in front for the returned path and compares it
  // unchanged with m_fileName.
  const WCHAR* expected;
};

// A registered extension is added only when the address has a name without one and the extension
// is acceptable: "/x/picture" as image/jpeg becomes picture.jpg, while the registered .exe and the
// extension with a path in it are ignored. An address without a name gives Temp.tmp. In
// "a:b*c.png" the colon turns into a semicolon and the star into a hyphen. A name from the caller
// gets no extension, even for image/jpeg.
const NamingRow kNamingRows[] = {
    {"UrlName", "/x/report.pdf", "image/png", u"", u"report.pdf"},
    {"RegisteredAllowedType", "/x/picture", "image/jpeg", u"", u"picture.jpg"},
    {"RegisteredTypeOutsideTheList", "/x/tool", "application/x-msdownload", u"", u"tool"},
    {"RegisteredClimbingExtension", "/x/doc", "application/x-climb", u"", u"doc"},
    {"TypeWithParameters", "/x/note", "text/plain; charset=utf-8", u"", u"note"},
    {"NoNameAndUnregisteredType", "/", "application/octet-stream", u"", u"Temp.tmp"},
    {"UnsafeCharacters", "/x/a:b*c.png", "image/png", u"", u"a;b-c.png"},
    {"GivenNameAsItStands", "/x/picture", "image/jpeg", u"mine", u"mine"},
};

class HttpFileDownloadNaming : public DownloadTest, public ::testing::WithParamInterface<NamingRow> {
 protected:
  void SetUp() override {
    CRegistry registry(HKEY_CLASSES_ROOT);
    // image/png and application/octet-stream are left out, so the rows that use them find no
    // registered extension.
    const std::pair<const WCHAR*, const WCHAR*> types[] = {{u"image/jpeg", u".jpg"},
                                                            {u"text/plain", u".txt"},
                                                            {u"application/x-msdownload", u".exe"},
                                                            {u"application/x-climb", u"\\..\\..\\up.jpg"}};
    for (const auto& [type, extension] : types) {
      // Builds keys such as "MIME\Database\Content Type\image/jpeg"; the slash belongs to the
      // key's name. A fatal failure in SetUp keeps the test body from running, so no row is judged
      // on incomplete entries.
      ASSERT_TRUE(registry.WriteString((CString(u"MIME\\Database\\Content Type\\") + type).GetString(),
                                       u"Extension", extension));
    }
  }
};

TEST_P(HttpFileDownloadNaming, NameComesFromTheCallerTheAddressOrAnAllowedType) {
  const NamingRow& row = GetParam();
  ServedFile served(m_server, row.path, "body");
  served.SetContentType(row.contentType);
  CRkHttpFile file;
  // Goes in as the wanted name and comes back as the full path: "mine" returns as
  // "C:\downloads\mine".
  CString name = row.givenName;
  ASSERT_EQ(file.Download(Url(row.path), kFolder, FALSE, &name, 0), S_OK);
  EXPECT_EQ(Text(name), std::u16string(kFolder) + row.expected);
  EXPECT_EQ(Text(file.GetTransferStatus().m_fileName), row.expected);
  EXPECT_EQ(ReadLocal(Utf16ToUtf8(row.expected)), "body");
}

INSTANTIATE_TEST_SUITE_P(Rows, HttpFileDownloadNaming, ::testing::ValuesIn(kNamingRows),
                         [](const ::testing::TestParamInfo<NamingRow>& info) { return info.param.label; });

// The local file already has the size the server announces, so one request is enough to find that
// out and none follows for the body.
TEST_F(HttpFileDownload, ExistingCompleteFileIsNotTransferredAgain) {
  ServedFile served(m_server, "/f.bin", MakeBody(5000));
  WriteLocal("f.bin", served.Body());
  CRkHttpFile file;
  ASSERT_EQ(file.Download(Url("/f.bin"), kFolder, FALSE, nullptr, 0), S_OK);
  EXPECT_EQ(m_server.RequestCount(), 1u);
  EXPECT_EQ(ReadLocal("f.bin"), served.Body());
  EXPECT_EQ(file.GetTransferStatus().m_percent, 100u);
}

TEST_F(HttpFileDownload, DeleteFirstDownloadsAnExistingFileAnew) {
  ServedFile served(m_server, "/f.bin", MakeBody(5000));
  // Same length as the served file but other bytes, so a comparison of sizes alone would accept
  // it. With TRUE the old file goes first, which is why two requests are counted instead of one.
  WriteLocal("f.bin", std::string(5000, 'x'));
  CRkHttpFile file;
  ASSERT_EQ(file.Download(Url("/f.bin"), kFolder, TRUE, nullptr, 0), S_OK);
  EXPECT_EQ(m_server.RequestCount(), 2u);
  EXPECT_EQ(ReadLocal("f.bin"), served.Body());
}

// Without a Content-Length no percentage can be worked out during the transfer, so the owner is
// never called. At the end the counted 70000 bytes become the total and the status shows 100.
TEST_F(HttpFileDownload, UnsizedAnswerGivesNoProgressAndEndsWithTheCountedBytes) {
  ServedFile served(m_server, "/u.bin", MakeBody(70000));
  served.SetUnsized(true);
  ProgressOwner owner;
  CRkHttpFile file(owner.Unknown(), CString(), CString());
  ASSERT_EQ(file.Download(Url("/u.bin"), kFolder, FALSE, nullptr, 0), S_OK);
  EXPECT_TRUE(owner.percents.empty());
  EXPECT_EQ(file.GetTransferStatus().m_bytesTotal, 70000);
  EXPECT_EQ(file.GetTransferStatus().m_bytesDone, 70000);
  EXPECT_EQ(file.GetTransferStatus().m_percent, 100u);
  EXPECT_EQ(ReadLocal("u.bin"), served.Body());
}

TEST_F(HttpFileDownload, ProgressRisesInOrderAndEndsAtOneHundred) {
  // Both settings must be stored before the download runs. With 1000-byte pieces the body takes
  // about 200 steps, which gives the owner many chances to be called.
  SetInternetSetting(u"BufferSize", 1000);
  SetInternetSetting(u"CallbackTimeout", 0);
  ServedFile served(m_server, "/p.bin", MakeBody(200000));
  ProgressOwner owner;
  CRkHttpFile file(owner.Unknown(), CString(), CString());
  ASSERT_EQ(file.Download(Url("/p.bin"), kFolder, FALSE, nullptr, 0), S_OK);
  // Has to be an ASSERT, since back() on an empty vector is undefined.
  ASSERT_FALSE(owner.percents.empty());
  EXPECT_EQ(owner.percents.back(), 100);
  // Neighbours may be equal, because some 200 steps share 100 percentage values. Zero must not be
  // reported at all.
  for (size_t i = 0; i < owner.percents.size(); ++i) {
    EXPECT_GT(owner.percents[i], 0);
    if (i > 0) {
      EXPECT_GE(owner.percents[i], owner.percents[i - 1]);
    }
  }
}

TEST_F(HttpFileDownload, SlotThatStopsTheTransferGivesItsResultAndKeepsThePartialFile) {
  SetInternetSetting(u"BufferSize", 1000);
  ServedFile served(m_server, "/p.bin", MakeBody(200000));
  ProgressOwner owner;
  // The failure comes back from the first progress call, so exactly one percentage is recorded and
  // this code is what Download returns.
  owner.result = E_ABORT;
  CRkHttpFile file(owner.Unknown(), CString(), CString());
  CString name;
  EXPECT_EQ(file.Download(Url("/p.bin"), kFolder, FALSE, &name, 0), E_ABORT);
  EXPECT_EQ(owner.percents.size(), 1u);
  EXPECT_EQ(Text(name), std::u16string(kFolder) + u"p.bin");
  const std::string partial = ReadLocal("p.bin");
  ASSERT_FALSE(partial.empty());
  // How much arrived is not fixed, so the part is compared with the same number of leading bytes
  // of the body.
  EXPECT_EQ(partial, served.Body().substr(0, partial.size()));
  // The record stays with the part so that a later call can resume it.
  EXPECT_TRUE(HasRecord("p.bin"));
}

TEST_F(HttpFileDownload, FailedAnswerRemovesTheEmptyFileItCreatedAndStillNamesIt) {
  m_server.Get("/gone", [](const httplib::Request&, httplib::Response& response) { response.status = 404; });
  ProgressOwner owner;
  CRkHttpFile file(owner.Unknown(), CString(), CString());
  CString name;
  EXPECT_EQ(file.Download(Url("/gone"), kFolder, FALSE, &name, 0), E_FAIL);
  // The name is filled in although the call failed and no file remains, so a name alone does not
  // tell a caller that there is a file.
  EXPECT_EQ(Text(name), std::u16string(kFolder) + u"gone");
  EXPECT_FALSE(Exists("gone"));
  EXPECT_FALSE(HasRecord("gone"));
  EXPECT_NE(file.GetTransferStatus().m_percent, 100u);
  EXPECT_TRUE(owner.percents.empty());
}

// Clean-up after a failed answer is limited to a file the same call created; this one was there
// before and must keep its bytes.
TEST_F(HttpFileDownload, FailedAnswerLeavesAFileThatWasThereAlone) {
  m_server.Get("/gone", [](const httplib::Request&, httplib::Response& response) { response.status = 500; });
  WriteLocal("gone", "older bytes");
  CRkHttpFile file;
  EXPECT_EQ(file.Download(Url("/gone"), kFolder, FALSE, nullptr, 0), E_FAIL);
  EXPECT_EQ(ReadLocal("gone"), "older bytes");
}

TEST_F(HttpFileDownload, RefusedConnectionIsNotConnectedAndLeavesNoFile) {
  CRkHttpFile file;
  CString name;
  const CString url = CString(u"http://127.0.0.1:") + CString(Utf8ToUtf16(std::to_string(testsupport::UnusedPort())));
  // A connection that cannot be made has its own result, distinct from the E_FAIL that an HTTP
  // error status gives.
  EXPECT_EQ(file.Download(url + u"/x.bin", kFolder, FALSE, &name, 0), QSA_E_NOT_CONNECTED);
  EXPECT_EQ(Text(name), std::u16string(kFolder) + u"x.bin");
  EXPECT_FALSE(Exists("x.bin"));
}

TEST_F(HttpFileDownload, DroppedConnectionKeepsThePartAndTheNextCallCompletesIt) {
  ServedFile served(m_server, "/big.bin", MakeBody(400000));
  // The answer still announces 400000 bytes but ends after 150000, so the client can tell that the
  // body is incomplete.
  served.DropAfter(150000);
  ProgressOwner owner;
  CRkHttpFile file(owner.Unknown(), CString(), CString());
  CString name;
  ASSERT_EQ(file.Download(Url("/big.bin"), kFolder, FALSE, &name, 0), QSA_E_NOT_CONNECTED);
  EXPECT_EQ(Text(name), std::u16string(kFolder) + u"big.bin");
  const std::string partial = ReadLocal("big.bin");
  ASSERT_FALSE(partial.empty());
  // Only an upper bound: bytes sent just before the drop need not all have reached the file.
  ASSERT_LE(partial.size(), 150000u);
  EXPECT_EQ(partial, served.Body().substr(0, partial.size()));
  EXPECT_TRUE(HasRecord("big.bin"));
  EXPECT_NE(file.GetTransferStatus().m_percent, 100u);
  for (int percent : owner.percents) EXPECT_LT(percent, 100);

  // Zero switches the drop off. Ranged answers ignore it anyway, but a request without Range would
  // still be cut.
  served.DropAfter(0);
  ASSERT_EQ(file.Download(Url("/big.bin"), kFolder, FALSE, nullptr, 0), S_OK);
  EXPECT_EQ(ReadLocal("big.bin"), served.Body());
  EXPECT_FALSE(HasRecord("big.bin"));
  const testsupport::RecordedRequest last = m_server.LastRequest();
  // The size of the part on disk is the offset asked for: 150000 stored bytes give
  // "bytes=150000-".
  EXPECT_EQ(last.Header("Range"), "bytes=" + std::to_string(partial.size()) + "-");
  // If-Range makes the server send the whole file if its version has changed, so the tail of a
  // newer file is never joined to an older part.
  EXPECT_EQ(last.Header("If-Range"), ServedFile::kETag);
}

TEST_F(HttpFileDownload, AnswerLongerThanTheAnnouncedSizeIsNotTakenForTheFile) {
  SetInternetSetting(u"BufferSize", 1000);
  // Atomic because the handler runs on the server's side, outside the test's thread. The first
  // answer announces 5000 bytes, and the ones after it send 9000.
  std::atomic<int> answers{0};
  m_server.Get("/grown.bin", [&answers](const httplib::Request&, httplib::Response& response) {
    response.set_content(std::string(answers++ == 0 ? 5000 : 9000, 'g'), "application/octet-stream");
  });
  ProgressOwner owner;
  CRkHttpFile file(owner.Unknown(), CString(), CString());
  EXPECT_EQ(file.Download(Url("/grown.bin"), kFolder, FALSE, nullptr, 0), HRESULT_FROM_WIN32(ERROR_INVALID_DATA));
  // Nothing past the announced 5000 bytes may be written or counted, and 100 percent may not be
  // reported, since the file is not known to be whole.
  EXPECT_LE(ReadLocal("grown.bin").size(), 5000u);
  EXPECT_LE(file.GetTransferStatus().m_bytesDone, 5000);
  EXPECT_NE(file.GetTransferStatus().m_percent, 100u);
  for (int percent : owner.percents) EXPECT_LT(percent, 100);
}

TEST_F(HttpFileDownload, SecureAddressIsDownloadedAndResumedOverTls) {
  testsupport::HttpTestServer tls(testsupport::HttpTestServer::Transport::kTls);
  ServedFile served(tls, "/s.bin", MakeBody(60000));
  // Names the CA that signed the test server's certificate; it must be set before the download
  // opens its connection.
  ScopedEnvironment ca("ORVEK_CA_FILE", testsupport::HttpTestServer::CaFile().c_str());
  const CString url(tls.WideUrl("/s.bin"));
  // Recreates by hand what an interrupted download leaves: the first 20000 bytes and a record with
  // the same address and ETag. The request must then start at byte 20000.
  WriteLocal("s.bin", served.Body().substr(0, 20000));
  WriteRecord("s.bin", tls.WideUrl("/s.bin"), ServedFile::kETag);
  CRkHttpFile file;
  ASSERT_EQ(file.Download(url, kFolder, FALSE, nullptr, 0), S_OK);
  EXPECT_EQ(ReadLocal("s.bin"), served.Body());
  EXPECT_EQ(tls.LastRequest().Header("Range"), "bytes=20000-");
}

TEST_F(HttpFileDownload, SecureAddressWithAnUnknownAuthorityIsNotConnectedAndLeavesNoFile) {
  testsupport::HttpTestServer tls(testsupport::HttpTestServer::Transport::kTls);
  ServedFile served(tls, "/s.bin", "secret");
  ScopedEnvironment ca("ORVEK_CA_FILE", nullptr);
  CRkHttpFile file;
  EXPECT_EQ(file.Download(CString(tls.WideUrl("/s.bin")), kFolder, FALSE, nullptr, 0), QSA_E_NOT_CONNECTED);
  EXPECT_FALSE(Exists("s.bin"));
  // The certificate is rejected during the handshake, so the server never gets to see a request.
  EXPECT_EQ(tls.RequestCount(), 0u);
}

TEST_F(HttpFileDownload, OfflineCheckStopsBeforeAnythingIsSent) {
  // The setter returns the probe it replaces. It is put back before the checks run, so a failing
  // check cannot leave the false probe to later tests.
  const ServerReachableProbe saved = SetServerReachableProbe([](const CString&) { return false; });
  CRkHttpFile file;
  const HRESULT result = file.Download(Url("/a"), kFolder, FALSE, nullptr, HTTPFILE_MODE_CHECK_ONLINE);
  SetServerReachableProbe(saved);
  EXPECT_EQ(result, QSA_E_NOT_CONNECTED);
  EXPECT_EQ(m_server.RequestCount(), 0u);
}

}  // namespace
