// Start action 0 of a real central object against the local album service on 127.0.0.1, end to end: the album page
// dialog's states, the engage request as the service received it, the thumbnails, the page commands with both upload
// variants and both host answers, the keep-alive on the test clock, the failures of each step and the host asking to
// stop.
#include <gtest/gtest.h>
#include <libxml/parser.h>
#include <libxml/xpath.h>
#include <openssl/evp.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/fs/DriveMap.h"
#include "platform/fs/TempFiles.h"
#include "platform/kernel/Clock.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/WindowMessages.h"
#include "platform/ui/WindowPlacement.h"
#include "platform/ui/WindowTree.h"
#include "qsa/base/DataFolders.h"
#include "qsa/dialogs/RkQsaDlg.h"
#include "tests/qsa/core/RkQsaUploadTestHost.h"
#include "tests/qsa/dialogs/RkQsaDlgPageBody.h"
// Last: the system headers the service brings name locks the platform's stream header names too.
#include "localservice/AlbumService.h"
#include "localservice/ServiceApi.h"

namespace {

using localservice::EngageRecord;
using localservice::ReceivedUpload;
using localservice::RoadFault;
using localservice::UploadForm;

// Run hands this exact code back when the host asked to stop. It is negative, so as an HRESULT it
// counts as a failure, and the stop test compares it for equality.
constexpr HRESULT kCancelledRun = -1223;
// StartService gives these limits to the service, and the thumbnail test expects them back in the
// host's file requests. None of the host's pictures measures 160x120, so a match cannot come from
// a picture's own size.
constexpr int kThumbnailWidth = 160;
constexpr int kThumbnailHeight = 120;
// The browser must end at this size once the album page is loaded. StartService passes it to the
// service as the page's size, and the walk test compares the last recorded browser size with it.
constexpr LONG kPageWidth = 720;
constexpr LONG kPageHeight = 540;
// A size past 32 bits, as a host reports it for a large original.
constexpr INT64 kLargeSize = (INT64{5} << 30) + 7;

// Lower-case hex digest, two digits a byte, because it is compared as text with the digest the
// service recorded.
std::string Sha256(const std::string& bytes) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_sha256(), nullptr);
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string hex;
  // The high half of the byte comes first, so 0xaf is written as "af" and 0x05 keeps its leading
  // zero as "05".
  for (unsigned int i = 0; i < length; ++i) hex += {kDigits[digest[i] >> 4], kDigits[digest[i] & 0x0f]};
  return hex;
}

// A file that cannot be opened reads as an empty string, just like an empty file. Callers that
// care about the difference have to test for existence themselves.
std::string Contents(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A document the service received, read with XPath.
class Document {
 public:
  // Text that is not well-formed leaves the pointer null instead of throwing. Loaded tells, and
  // Text and Count then answer as if nothing matched. The options keep the parser off the network
  // and its messages out of the test output.
  explicit Document(const std::string& text)
      : m_document(xmlReadMemory(text.data(), static_cast<int>(text.size()), "received.xml", nullptr,
                                 XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING),
                   xmlFreeDoc) {}
  bool Loaded() const { return m_document != nullptr; }
  // Content of the first match in document order, for elements and attributes alike. No match, a
  // broken path and an empty node all give an empty string, so use Count where absence matters.
  std::string Text(const std::string& path) const {
    const auto found = Select(path);
    if (!found || found->nodesetval == nullptr || found->nodesetval->nodeNr == 0) return {};
    // libxml2 returns a newly allocated copy here, which has to go back through xmlFree. The
    // returned string is built before the pointer is destroyed.
    const std::unique_ptr<xmlChar, decltype(xmlFree)> text(xmlNodeGetContent(found->nodesetval->nodeTab[0]), xmlFree);
    return text ? reinterpret_cast<const char*>(text.get()) : "";
  }
  int Count(const std::string& path) const {
    const auto found = Select(path);
    return found && found->nodesetval != nullptr ? found->nodesetval->nodeNr : 0;
  }

 private:
  // The result refers to nodes owned by m_document, so it must not outlive this object. The
  // evaluation context is needed just for the call and is freed on return. Both a failed parse and
  // an invalid expression give a null result.
  std::unique_ptr<xmlXPathObject, decltype(&xmlXPathFreeObject)> Select(const std::string& path) const {
    std::unique_ptr<xmlXPathObject, decltype(&xmlXPathFreeObject)> none(nullptr, xmlXPathFreeObject);
    if (!m_document) return none;
    const std::unique_ptr<xmlXPathContext, decltype(&xmlXPathFreeContext)> context(xmlXPathNewContext(m_document.get()),
                                                                                   xmlXPathFreeContext);
    return {xmlXPathEvalExpression(BAD_CAST path.c_str(), context.get()), xmlXPathFreeObject};
  }

  std::unique_ptr<xmlDoc, decltype(&xmlFreeDoc)> m_document;
};

using qsadlgtest::BodyOf;

// True when every text of wanted occurs in calls, in that order, each found after the one before.
bool InOrder(const std::vector<std::string>& calls, const std::vector<std::string>& wanted) {
  // The search resumes behind the last match, so calls in between are allowed: {"open 100", "set
  // 1", "close"} contains {"open 100", "close"} but not {"close", "set 1"}. Texts match as
  // substrings, so "set 1" is also found in "set 10". An empty wanted list is in order.
  auto at = calls.begin();
  for (const std::string& text : wanted) {
    at = std::find_if(at, calls.end(), [&](const std::string& call) { return call.find(text) != std::string::npos; });
    if (at == calls.end()) return false;
    // Stepping past the match means that a text wanted twice needs two separate calls.
    ++at;
  }
  return true;
}

std::string Lines(const std::vector<std::string>& calls) {
  std::string lines;
  for (const std::string& call : calls) lines += "\n  " + call;
  return lines;
}

// The host of the road: it is asked at every abort poll (where the test watches the dialog and may stop the run), tells
// the test of every status text, and answers a file path with the picture's size, as a host that hands out its file as
// it is does.
class RoadHost : public uploadtest::UploadHost {
 public:
  std::function<void()> onPoll;
  // The status texts (UTF-8) and progress calls in order: "info <text>", "open <max>", "set <value>", "close".
  std::vector<std::string> progress;
  // Set: every abort poll from then on asks to stop.
  bool stop = false;

  HRESULT STDMETHODCALLTYPE QSA_IsAbortRequested(BOOL* abort) override {
    // The callback runs before stop is read, so a test that sets stop inside it has this very poll
    // answered with a stop request, not the next one.
    if (onPoll) onPoll();
    const HRESULT hr = UploadHost::QSA_IsAbortRequested(abort);
    // The base class fills the answer first, and this overrides it afterwards. In the other order
    // the base's answer would replace the stop request.
    if (stop) *abort = TRUE;
    return hr;
  }
  HRESULT STDMETHODCALLTYPE QSA_SetAddInfo(const WCHAR* text) override {
    progress.push_back("info " + Utf16ToUtf8(text));
    return UploadHost::QSA_SetAddInfo(text);
  }
  HRESULT STDMETHODCALLTYPE QSA_OpenStatus(INT64 maximum) override {
    progress.push_back("open " + std::to_string(maximum));
    return UploadHost::QSA_OpenStatus(maximum);
  }
  HRESULT STDMETHODCALLTYPE QSA_SetStatus(INT64 position) override {
    progress.push_back("set " + std::to_string(position));
    return UploadHost::QSA_SetStatus(position);
  }
  HRESULT STDMETHODCALLTYPE QSA_CloseStatus() override {
    progress.push_back("close");
    return UploadHost::QSA_CloseStatus();
  }
  HRESULT STDMETHODCALLTYPE QSA_GetFile2(DWORD album, DWORD file, _TCBUploadRestrict* limits, const WCHAR* name,
                                         const WCHAR* albumName, _TCBUploadData2* data) override {
    // The base call comes first because it fills the structure. The size fields are then
    // overwritten in the path case, whatever the base returned. The at() calls throw on an album
    // or file index outside the host's list.
    const HRESULT hr = UploadHost::QSA_GetFile2(album, file, limits, name, albumName, data);
    if (answerWithPath) {
      data->data.ud_width = static_cast<DWORD>(albums.at(album).files.at(file).width);
      data->data.ud_height = static_cast<DWORD>(albums.at(album).files.at(file).height);
    }
    return hr;
  }
};

// Opens three inherited members to the tests: the error text, the running dialog and the list of
// temporary files. The object is reference counted, so it is created with new and ended with
// Release.
class RoadProbe : public CRkQsa2 {
 public:
  RoadProbe() : CRkQsa2(nullptr) {}
  using CRkQsa::m_LastError;
  using CRkQsa::m_pActiveDlg;
  using CRkQsa::m_TempFiles;
};

// What the test saw of one run.
struct RoadRun {
  HRESULT result = S_OK;
  // The dialog's states at the abort polls, repeats compressed.
  std::vector<DWORD> states;
  // The browser's sizes at the abort polls, repeats compressed.
  std::vector<std::pair<LONG, LONG>> browserSizes;
  // The error page the dialog showed, empty for none.
  std::string errorPage;
};

// Holds one host, one component object and, after StartService, one service. A test sets up the
// host, starts the service and then calls Run. StartService has to come first because it writes
// the addresses the component reads. During the run the host's callbacks lead back to Watch and
// m_onUpload, which gather what the test checks afterwards.
class RkQsaAlbumRoadTest : public ::testing::Test {
 protected:
  RkQsaAlbumRoadTest() {
    const std::string settings =
        platform::MapToLinux(std::u16string(GetProductDataFolder(u"", FALSE, TRUE).GetString())).path;
    std::filesystem::create_directories(settings);
    // The empty settings file is in place before InitInstance runs. The stream is a temporary, so
    // the file is closed again at the end of this statement.
    std::ofstream(settings + "/orvekqsa.cfg") << "";
    EXPECT_TRUE(m_app.InitInstance());
    // Boxes are recorded and answered with their default button, so none waits for a user. The
    // responder captures this fixture, so the destructor must put the previous one back before the
    // fixture is gone.
    m_previousBoxes = platform::SetMessageBoxResponder([this](HWND, std::u16string text, std::u16string, UINT type) {
      m_boxes.push_back(text);
      return platform::DefaultMessageBoxButton(type);
    });
    for (const IID* iid : {&IID_IRkQsaCB_AppInfo, &IID_IRkQsaCB_AbortRequested, &IID_IRkQsaCB_GetProductInfo,
                           &IID_IRkQsaCB_ActionStatusInfo}) {
      m_host.Offer(*iid);
    }
    CopyText(m_host.product.productName, u"RoadHost");
    CopyText(m_host.product.clientGuid, u"{5A4B3C2D-1E0F-4A1B-9C8D-7E6F5A4B3C2D}");
    m_host.product.version[0] = 9;
    m_host.product.version[3] = 12;
    m_host.folder = m_root.DriveC() + "/pics";
    std::filesystem::create_directories(m_host.folder);
    const std::string c = m_root.DriveC();
    // Three and two files make the five uploads that the tests and the fault table count on. The
    // second album has no id and carries umlauts and an ampersand in its names, which exercises
    // encoding and XML escaping. Its last picture is upright, so swapped width and height would
    // show.
    m_host.albums = {rkqsatest::FakeAlbum{u"Holiday",
                                          u"h-1",
                                          {rkqsatest::WriteJpegFile(c, "dawn.jpg", 640, 480),
                                           rkqsatest::WriteJpegFile(c, "harbour.jpg", 800, 600),
                                           rkqsatest::WriteJpegFile(c, "market.jpg", 320, 240)}},
                     rkqsatest::FakeAlbum{u"G\u00e4rten & H\u00f6fe",
                                          u"",
                                          {rkqsatest::WriteJpegFile(c, "rose.jpg", 200, 150),
                                           rkqsatest::WriteJpegFile(c, "tulip & iris.jpg", 150, 200)}}};
    m_host.onPoll = [this] {
      // The host can be polled while no dialog is active, and then there is nothing to watch.
      if (m_object->m_pActiveDlg != nullptr) Watch(*static_cast<CRkQsaDlg*>(m_object->m_pActiveDlg));
    };
    // The host reports thumbnail requests here too, so the purpose decides what counts as an
    // upload. A test that replaces this callback has to forward the web requests to m_onUpload
    // itself, as the thumbnail test does.
    m_host.onGetFile = [this] {
      if (m_host.lastLimits.purpose == QSA_PURPOSE_WEB && m_onUpload) m_onUpload();
    };
  }
  ~RkQsaAlbumRoadTest() override {
    platform::SetMessageBoxResponder(std::move(m_previousBoxes));
    // This reference must be the last one, so Release returns 0. It comes before the host checks
    // because the component may hold host interfaces until it is destroyed.
    EXPECT_EQ(m_object->Release(), 0u);
    EXPECT_EQ(m_host.refs, 0) << "every interface asked is released";
    EXPECT_TRUE(m_host.outstanding.empty()) << "every buffer is given back";
  }

  static void CopyText(void* field, const char16_t* text) {
    // Copies the terminating zero as well: "RoadHost" has 8 characters, so 9 units or 18 bytes are
    // written. The field's size is not known here, so the caller must pick a text that fits.
    std::memcpy(field, text, (std::char_traits<char16_t>::length(text) + 1) * sizeof(char16_t));
  }

  // Starts the service with the road's options, and points the component at it.
  void StartService(RoadFault fault = RoadFault::kNone) {
    localservice::ServiceOptions options;
    options.dataFolder = m_root.Path() + "/service";
    std::filesystem::create_directories(options.dataFolder);
    options.road.thumbnailWidth = kThumbnailWidth;
    options.road.thumbnailHeight = kThumbnailHeight;
    options.road.pageWidth = kPageWidth;
    options.road.pageHeight = kPageHeight;
    options.road.fault = fault;
    m_service = std::make_unique<localservice::AlbumService>(options);
    m_service->Start();
    // The port is read after Start, and all three addresses below depend on it or on the started
    // service.
    const std::string base = "http://127.0.0.1:" + std::to_string(m_service->Port());
    // The connectivity probe, the start address and the service directory all stay on the loopback service; the
    // probe asks a document of its own, so the start document's requests are the road's alone.
    Set(u"Internet_Settings", u"ping_url", Utf8ToUtf16(base + localservice::ServiceApi::kRedirectPath).c_str());
    Set(u"qsa", u"starturl", Utf8ToUtf16(m_service->StartUrl()).c_str());
    Set(u"userdata", u"starturl", Utf8ToUtf16(m_service->ServiceUrl()).c_str());
  }
  // ASSERT_TRUE needs a function returning void and leaves just this helper. The test itself goes
  // on after a failed write, though it is marked as failed.
  void Set(LPCWSTR section, LPCWSTR key, LPCWSTR value) { ASSERT_TRUE(m_app.WriteProfileString(section, key, value)); }

  RoadRun Run(DWORD flags = 0) {
    // Watch fills m_run while the call below is still running, so the record has to be emptied
    // before it and not after.
    m_run = RoadRun();
    m_run.result = m_object->QSA_RunQSA(m_host.Unknown(), QSA_ACTION_DEFAULT, QSA_RUNFLAG_NO_MANDATOR_REGISTER | flags);
    return m_run;
  }
  // At every abort poll: the state and browser size, and the error page closed with the close box once shown.
  void Watch(CRkQsaDlg& dialog) {
    const DWORD state = dialog.GetState();
    // Comparing with the last entry folds repeats but keeps returns: polls in SHOW, SHOW, IDLE,
    // SHOW are recorded as SHOW, IDLE, SHOW.
    if (m_run.states.empty() || m_run.states.back() != state) m_run.states.push_back(state);
    RECT rect{};
    // Where the browser's rectangle cannot be had, the poll adds no size, so browserSizes may stay
    // empty.
    if (GetWindowRect(GetDlgItem(dialog.m_hWnd, IDC_QSADLG_BROWSER), &rect)) {
      const std::pair<LONG, LONG> size{rect.right - rect.left, rect.bottom - rect.top};
      if (m_run.browserSizes.empty() || m_run.browserSizes.back() != size) m_run.browserSizes.push_back(size);
    }
    if (m_onPoll) m_onPoll(dialog);
    // The error page waits for the user, so the test has to close it or the run would not end.
    // Once its text is stored, later polls skip this block and no second close is posted. Posting
    // lets the poll return to the dialog before the close is handled.
    if (state == QSADLG_ST_ERROR_SHOWN && m_run.errorPage.empty()) {
      m_run.errorPage = BodyOf(dialog);
      dialog.PostMessage(WM_CLOSE);
    }
  }

  // Returns a copy of the last session's record. More or fewer than one session fails the test,
  // and with none an empty record is returned so that the caller can carry on.
  EngageRecord Engaged() const {
    const auto ids = m_service->Engagements().SessionIds();
    EXPECT_EQ(ids.size(), 1u);
    return ids.empty() ? EngageRecord{} : *m_service->Engagements().Find(ids.back());
  }
  size_t FileCount() const {
    size_t count = 0;
    for (const auto& album : m_host.albums) count += album.files.size();
    return count;
  }
  // The Linux paths of the thumbnails the engage request named.
  static std::vector<std::string> Thumbnails(const Document& request) {
    std::vector<std::string> paths;
    for (int i = 1; i <= request.Count("//file/thumbnail"); ++i) {
      // XPath counts from 1. The parentheses make the index run over all thumbnails of the
      // document; without them it would count inside each file element, and [2] would find nothing
      // where every file has one thumbnail.
      const std::string url = request.Text("(//file/thumbnail)[" + std::to_string(i) + "]");
      paths.push_back(url.rfind("file://", 0) == 0 ? platform::MapToLinux(Utf8ToUtf16(url.substr(7))).path : url);
    }
    return paths;
  }
  std::string LastError() const { return Utf16ToUtf8(std::u16string(m_object->m_LastError.GetString())); }

  // Declared first, so it is built before the members below and destroyed after them, while the
  // service and the application may still use its folder.
  testsupport::TempRoot m_root;
  COrvekQsaApp m_app;
  RoadHost m_host;
  RoadProbe* m_object = new RoadProbe();
  std::unique_ptr<localservice::AlbumService> m_service;
  // Called at every abort poll while the dialog runs, and inside every upload's file request.
  std::function<void(CRkQsaDlg&)> m_onPoll;
  std::function<void()> m_onUpload;
  RoadRun m_run;
  std::vector<std::u16string> m_boxes;
  platform::MessageBoxResponder m_previousBoxes;
};

TEST_F(RkQsaAlbumRoadTest, TheDialogWalksTheRoadStateByStateAndThePagesCloseEndsTheRun) {
  StartService();
  const RoadRun run = Run();
  EXPECT_EQ(run.result, S_OK) << LastError();
  std::vector<DWORD> expected = {QSADLG_ST_HTTPGET, QSADLG_ST_DOWNLOAD, QSADLG_ST_ENGAGE, QSADLG_ST_ENGAGE_RESPONSE,
                                 QSADLG_ST_IDLE};
  // Each upload moves the dialog to SHOW and back to IDLE. With five files that is 5 + 10 + 3 = 18
  // states in all. Since states are sampled at abort polls, the comparison also needs at least one
  // poll in each of them.
  for (size_t i = 0; i < FileCount(); ++i) expected.insert(expected.end(), {QSADLG_ST_SHOW, QSADLG_ST_IDLE});
  expected.insert(expected.end(), {QSADLG_ST_WAIT, QSADLG_ST_IDLE, QSADLG_ST_CLOSE});
  EXPECT_EQ(run.states, expected);
  ASSERT_FALSE(run.browserSizes.empty());
  EXPECT_EQ(run.browserSizes.back(), std::make_pair(kPageWidth, kPageHeight)) << "the album page's resize";
  EXPECT_TRUE(run.errorPage.empty()) << run.errorPage;
  EXPECT_TRUE(m_boxes.empty());
  const EngageRecord record = Engaged();
  EXPECT_EQ(record.pagesServed, 1u);
  EXPECT_EQ(record.uploads.size(), FileCount());
}

TEST_F(RkQsaAlbumRoadTest, TheServiceReceivesTheHostsAlbumsAndFilesFieldByField) {
  // Just the reported size changes; the picture on disk stays small. The value is 5368709127, and
  // cut to 32 bits it would arrive as 1073741831, so a narrowed field anywhere on the way fails
  // the comparison.
  m_host.albums[1].files[1].size = kLargeSize;
  StartService();
  ASSERT_EQ(Run().result, S_OK) << LastError();
  const EngageRecord record = Engaged();
  EXPECT_EQ(record.clientId, "{5A4B3C2D-1E0F-4A1B-9C8D-7E6F5A4B3C2D}");
  EXPECT_EQ(record.productId, "RoadHost");
  const Document request(record.requestBody);
  ASSERT_TRUE(request.Loaded()) << record.requestBody;
  EXPECT_EQ(request.Text("/zem/request/action/@value"), "qsa");
  EXPECT_EQ(request.Text("/zem/request/qsainfo/version/@prodid"), "ORVEK QSA");
  EXPECT_EQ(request.Text("/zem/request/clientinfo/version/@value"), "9.0.0.12");
  ASSERT_EQ(record.albums.size(), m_host.albums.size());
  for (size_t a = 0; a < m_host.albums.size(); ++a) {
    const rkqsatest::FakeAlbum& album = m_host.albums[a];
    // The host's lists count from 0 and XPath from 1, so album 0 is read as album[1]. The files
    // below follow the same shift.
    const std::string path = "/zem/request/album[" + std::to_string(a + 1) + "]";
    EXPECT_EQ(record.albums[a].name, Utf16ToUtf8(album.name));
    EXPECT_EQ(record.albums[a].hostId, Utf16ToUtf8(album.id));
    // An album without an id must have no id attribute at all. Text would return the same empty
    // string for a missing and an empty attribute, so the nodes are counted.
    EXPECT_EQ(request.Count(path + "/@id"), album.id.empty() ? 0 : 1);
    ASSERT_EQ(record.albums[a].files.size(), album.files.size()) << path;
    for (size_t f = 0; f < album.files.size(); ++f) {
      const rkqsatest::FakeAlbumFile& file = album.files[f];
      const std::string at = path + "/file[" + std::to_string(f + 1) + "]";
      const INT64 size = file.size;
      EXPECT_EQ(record.albums[a].files[f].name, Utf16ToUtf8(file.path)) << at;
      EXPECT_EQ(record.albums[a].files[f].type, "jpg") << at;
      EXPECT_EQ(record.albums[a].files[f].size, size) << at;
      EXPECT_EQ(request.Text(at + "/size"), std::to_string(size)) << at;
      EXPECT_EQ(request.Text(at + "/pixel/@width"), std::to_string(file.width)) << at;
      EXPECT_EQ(request.Text(at + "/pixel/@height"), std::to_string(file.height)) << at;
      // Checks the date's length alone, not its value.
      EXPECT_EQ(request.Text(at + "/date").size(), 14u) << at;
    }
  }
  EXPECT_EQ(record.albums[1].files[1].size, kLargeSize) << "sizes past 32 bits arrive whole";
}

TEST_F(RkQsaAlbumRoadTest, ThumbnailsAreAskedWithinTheServicesLimitsAndLieInTheTemporaryFolderWhileTheRunGoes) {
  StartService();
  std::vector<_TCBUploadRestrict> asked;
  // This replaces the fixture's callback, so web requests are forwarded by hand. m_onUpload is
  // called without a test for empty because it is assigned below, before Run starts.
  m_host.onGetFile = [&] {
    if (m_host.lastLimits.purpose == QSA_PURPOSE_THUMBNAIL) asked.push_back(m_host.lastLimits);
    if (m_host.lastLimits.purpose == QSA_PURPOSE_WEB) m_onUpload();
  };
  // The thumbnails the engage request named and what they held, read at the first upload.
  std::vector<std::string> during;
  std::vector<std::string> held;
  m_onUpload = [&] {
    // One snapshot is enough, so later uploads leave at once. It is taken during the run because
    // the files are gone by the time Run returns.
    if (!during.empty()) return;
    during = Thumbnails(Document(Engaged().requestBody));
    // A missing file still adds an entry, which keeps held and during the same length and lets one
    // index serve both.
    for (const std::string& path : during) held.push_back(std::filesystem::exists(path) ? Contents(path) : "");
  };
  ASSERT_EQ(Run().result, S_OK) << LastError();
  ASSERT_EQ(during.size(), FileCount());
  WCHAR temp[MAX_PATH + 1] = {};
  ASSERT_GT(GetTempPathW(MAX_PATH + 1, temp), 0u);
  std::string folder = platform::MapToLinux(std::u16string(temp)).path;
  // With the closing slash the prefix test below respects folder borders: "/tmp/a" would otherwise
  // also accept "/tmp/ab/x.jpg".
  if (folder.back() != '/') folder += '/';
  // Runs on across albums, because the request names the thumbnails in the host's order of albums
  // and files.
  size_t index = 0;
  for (size_t a = 0; a < m_host.albums.size(); ++a) {
    for (size_t f = 0; f < m_host.albums[a].files.size(); ++f, ++index) {
      const std::string& path = during[index];
      EXPECT_TRUE(held[index] == m_host.Bytes(static_cast<DWORD>(a), static_cast<DWORD>(f)))
          << path << " holds the copy the host gave";
      EXPECT_EQ(path.rfind(folder, 0), 0u) << path << " lies in " << folder;
      // The name is taken from the ninth character on, so the folder part of the host's paths has
      // to stay 8 characters long. The check then uses the part before the first dot, which leaves
      // room for anything the temporary name adds behind it.
      const std::string name = Utf16ToUtf8(m_host.albums[a].files[f].path.substr(8));
      EXPECT_EQ(std::filesystem::path(path).filename().string().rfind(name.substr(0, name.find('.')), 0), 0u)
          << path << " is named after " << name;
      EXPECT_FALSE(std::filesystem::exists(path)) << path << " is removed after the run";
    }
  }
  EXPECT_TRUE(m_object->m_TempFiles.IsEmpty());
  ASSERT_EQ(asked.size(), FileCount());
  // The two maximum sizes have travelled from StartService through the service to the host. The
  // remaining limits must arrive as -1 or 0.0.
  for (const _TCBUploadRestrict& limits : asked) {
    const DWORD format = limits.format;
    const LONG maxWidth = limits.maxWidth, maxHeight = limits.maxHeight, minWidth = limits.minWidth,
               maxSize = limits.maxSize;
    const double aspect = limits.aspectRatio;
    EXPECT_EQ(format, QSA_FILETYPE_JPG);
    EXPECT_EQ(maxWidth, kThumbnailWidth);
    EXPECT_EQ(maxHeight, kThumbnailHeight);
    EXPECT_EQ(minWidth, -1);
    EXPECT_EQ(maxSize, -1);
    EXPECT_EQ(aspect, 0.0);
  }
}

// One row of the upload test. The flags and the host's kind of answer together decide the form:
// without the flag, or with a buffer, the service receives a stream, and with the flag and a file
// path a multipart form. hostCalls must match exactly, while progress may have other calls in
// between.
struct UploadVariant {
  const char* name;
  DWORD flags;
  bool offerAlbum2;
  bool answerWithPath;
  UploadForm form;
  // The host's calls for one upload, "%a/%f" standing for the file's indexes and "%n" for its size.
  std::vector<std::string> hostCalls;
  // Status calls of one upload, in order ("%s" standing for the file's name).
  std::vector<std::string> progress;
};

class RkQsaAlbumRoadUploadTest : public RkQsaAlbumRoadTest, public ::testing::WithParamInterface<UploadVariant> {};

std::string Filled(std::string text, const std::string& indexes, size_t size, const std::string& name) {
  for (const auto& [key, value] :
       {std::pair<std::string, std::string>{"%a/%f", indexes}, {"%n", std::to_string(size)}, {"%s", name}}) {
    // The search goes on behind the inserted value, so a value that contains its own key cannot
    // cause an endless loop. The name is filled in last, so a percent sign in it is not taken for
    // another key. For size 1234, "free %n" becomes "free 1234".
    for (size_t at = text.find(key); at != std::string::npos; at = text.find(key, at + value.size())) {
      text.replace(at, key.size(), value);
    }
  }
  return text;
}

TEST_P(RkQsaAlbumRoadUploadTest, EveryFileArrivesIntactWithTheHostsProgressAndTheAlbumIdsAreStored) {
  const UploadVariant& variant = GetParam();
  m_host.offerAlbum2 = variant.offerAlbum2;
  m_host.answerWithPath = variant.answerWithPath;
  StartService();
  // Where each upload's file request stands among the host's file and status calls.
  std::vector<size_t> fileMarks;
  std::vector<size_t> statusMarks;
  m_onUpload = [&] {
    // The request is already logged when this runs, so the last entry is the request itself. The
    // status mark below is different: it points to where the next status call will go.
    fileMarks.push_back(m_host.fileCalls.size() - 1);
    statusMarks.push_back(m_host.progress.size());
  };
  ASSERT_EQ(Run(variant.flags).result, S_OK) << LastError();
  const EngageRecord record = Engaged();
  ASSERT_EQ(record.uploads.size(), FileCount());
  // The loops below index both mark lists by upload, so a wrong number has to end the test here.
  ASSERT_EQ(fileMarks.size(), FileCount());
  size_t index = 0;
  for (size_t a = 0; a < m_host.albums.size(); ++a) {
    for (size_t f = 0; f < m_host.albums[a].files.size(); ++f, ++index) {
      const rkqsatest::FakeAlbumFile& file = m_host.albums[a].files[f];
      const std::string bytes = m_host.Bytes(static_cast<DWORD>(a), static_cast<DWORD>(f));
      const ReceivedUpload* upload = record.Upload(a, f);
      ASSERT_NE(upload, nullptr) << a << "/" << f;
      EXPECT_EQ(upload->form, variant.form);
      EXPECT_EQ(upload->bytes, static_cast<int64_t>(bytes.size()));
      EXPECT_EQ(upload->sha256, Sha256(bytes)) << "the bytes the service got are the file's";
      EXPECT_EQ(Sha256(Contents(upload->storedAt.string())), Sha256(bytes));
      EXPECT_EQ(upload->width, std::to_string(file.width)) << "the picture's size fills the upload address";
      EXPECT_EQ(upload->height, std::to_string(file.height));
      const std::string indexes = std::to_string(a) + "/" + std::to_string(f);
      const bool last = index + 1 == FileCount();
      std::vector<std::string> calls;
      for (const std::string& call : variant.hostCalls) calls.push_back(Filled(call, indexes, bytes.size(), ""));
      const auto callsFrom = m_host.fileCalls.begin() + static_cast<long>(fileMarks[index]);
      // The slice runs from this upload's request up to the next upload's request, or to the end
      // for the last one. The thumbnail requests lie before the first mark and stay out. Equality
      // here also rules out a second request or a second release.
      EXPECT_EQ(std::vector<std::string>(
                    callsFrom,
                    last ? m_host.fileCalls.end() : m_host.fileCalls.begin() + static_cast<long>(fileMarks[index + 1])),
                calls)
          << "the file is asked once and its buffer given back";
      std::vector<std::string> progress;
      for (const std::string& step : variant.progress) {
        progress.push_back(Filled(step, indexes, 0, Utf16ToUtf8(file.path)));
      }
      // This window is wider than the one for file calls: upload 2 is searched from mark 1 to mark
      // 3. Status calls on both sides of the file request are covered that way. Calls of
      // neighbouring uploads can fall into it too, which is why InOrder is used and not equality.
      const auto statusFrom = m_host.progress.begin() + static_cast<long>(index == 0 ? 0 : statusMarks[index - 1]);
      const auto statusTo =
          last ? m_host.progress.end() : m_host.progress.begin() + static_cast<long>(statusMarks[index + 1]);
      const std::vector<std::string> seen(statusFrom, statusTo);
      EXPECT_TRUE(InOrder(seen, progress)) << indexes << ": the host sees the upload's progress" << Lines(seen);
    }
  }
  // One entry per album, in album order, pairing the host's album index with the id the service
  // gave. A repeated or missing store fails the comparison.
  EXPECT_EQ(m_host.setIds,
            (std::vector<std::pair<DWORD, std::u16string>>{{0, Utf8ToUtf16(record.albums[0].serviceId)},
                                                           {1, Utf8ToUtf16(record.albums[1].serviceId)}}))
      << "the service's album ids are stored through the host";
}

// A file path leaves no buffer to give back, so that row expects no "free" call. With a buffer the
// status opens with 0 as its maximum, with a path it opens with 100.
INSTANTIATE_TEST_SUITE_P(
    Variants, RkQsaAlbumRoadUploadTest,
    ::testing::Values(UploadVariant{"XmlHttp",
                                    0,
                                    false,
                                    false,
                                    UploadForm::kStream,
                                    {"get %a/%f", "free %n"},
                                    {"info Datei-Übertragung (Ok:%s) ..."}},
                      UploadVariant{"HttpFileWithAFilePath",
                                    QSA_RUNFLAG_UPLOAD_HTTPFILE,
                                    true,
                                    true,
                                    UploadForm::kMultipart,
                                    {"get2 %a/%f"},
                                    {"open 100", "set 1", "close", "info Datei-Übertragung (Ok:%s) ..."}},
                      UploadVariant{"HttpFileWithABuffer",
                                    QSA_RUNFLAG_UPLOAD_HTTPFILE,
                                    true,
                                    false,
                                    UploadForm::kStream,
                                    {"get2 %a/%f", "free %n"},
                                    {"open 0", "info Datei-Übertragung (Sende Daten:%s) ...", "close",
                                     "info Datei-Übertragung (Ok:%s) ..."}}),
    [](const ::testing::TestParamInfo<UploadVariant>& info) { return std::string(info.param.name); });

TEST_F(RkQsaAlbumRoadTest, TheServiceSeesARefreshAtOnceAndEvery120SecondsWhileTheHostPreparesAFile) {
  StartService();
  size_t uploads = 0;
  // Results are gathered here because a fatal assertion inside the callback would leave just the
  // callback. After one failed wait the && skips the remaining ones, so a broken run does not sit
  // through each of them.
  bool seen = true;
  m_onUpload = [&] {
    const std::string session = m_service->Engagements().SessionIds().back();
    ++uploads;
    // Each upload's keep-alive refreshes at once; the first upload's host takes four minutes of the test clock.
    seen = seen && m_service->Engagements().WaitForRefreshes(session, uploads == 1 ? 1 : uploads + 2);
    // The first upload accounts for refreshes 1 to 3. Every later one adds its immediate refresh:
    // the second waits for 2 + 2 = 4 and the fifth for 5 + 2 = 7.
    if (uploads != 1) return;
    SYSTEMTIME now{};
    GetSystemTime(&now);
    // Taken where the real clock stands; it goes back there when this request ends.
    platform::TestClock clock(now, GetTickCount64());
    clock.Advance(kKeepAliveIntervalMs);
    // Waiting between the two steps lets the refresh for the first interval arrive before the
    // clock moves on, so the two intervals are told apart.
    seen = seen && m_service->Engagements().WaitForRefreshes(session, 2);
    clock.Advance(kKeepAliveIntervalMs);
    seen = seen && m_service->Engagements().WaitForRefreshes(session, 3);
  };
  ASSERT_EQ(Run().result, S_OK) << LastError();
  EXPECT_TRUE(seen);
  EXPECT_EQ(uploads, FileCount());
  // An exact count, 5 + 2 = 7, so a keep-alive that went on after its upload would be noticed.
  EXPECT_EQ(Engaged().refreshes, FileCount() + 2) << "one at each upload's start, one each 120 s, none after";
}

TEST_F(RkQsaAlbumRoadTest, TheHostAskingToStopEndsTheRunCancelledWithTheUploadsSoFar) {
  StartService();
  m_onPoll = [&](CRkQsaDlg&) {
    // There is no session until the service has engaged one, and the host is polled before that.
    // Once two of the five uploads are recorded, the same poll already answers with the stop.
    const auto ids = m_service->Engagements().SessionIds();
    if (!ids.empty() && m_service->Engagements().Find(ids.back())->uploads.size() == 2) m_host.stop = true;
  };
  const RoadRun run = Run();
  EXPECT_EQ(run.result, kCancelledRun);
  EXPECT_EQ(Engaged().uploads.size(), 2u) << "no upload after the stop";
  EXPECT_NE(LastError().find("Nutzerinteraktion"), std::string::npos) << LastError();
  EXPECT_TRUE(run.errorPage.empty()) << run.errorPage;
  EXPECT_TRUE(m_boxes.empty());
  EXPECT_TRUE(m_object->m_TempFiles.IsEmpty()) << "the thumbnails are removed";
}

// One row of the fault test: the fault to cause, the result Run must return, and how far the road
// got, told by the request and file counts.
struct FaultCase {
  const char* name;
  RoadFault fault;
  // The host's answer to every upload's file request, and whether it answers with a file path.
  HRESULT hostAnswer;
  bool answerWithPath;
  DWORD flags;
  HRESULT result;
  // The state the error page followed; 0: none is shown.
  DWORD failedIn;
  // A text of the error page.
  const char* page;
  // Requests of the start document (its download, then the redirect requests) and engage requests the service took.
  size_t starts;
  size_t engages;
  // Sessions the service engaged, the file requests of the uploads and the files the service stored.
  size_t sessions;
  size_t fileRequests;
  size_t stored;
  // The start of the one message box shown; empty: none.
  const char* box = "";
};

class RkQsaAlbumRoadFaultTest : public RkQsaAlbumRoadTest, public ::testing::WithParamInterface<FaultCase> {};

TEST_P(RkQsaAlbumRoadFaultTest, EachStepsFailureReachesTheHost) {
  const FaultCase& row = GetParam();
  // The newer album interface is offered exactly when the row asks for the HTTP file upload, as in
  // the upload variants.
  m_host.offerAlbum2 = (row.flags & QSA_RUNFLAG_UPLOAD_HTTPFILE) != 0;
  m_host.answerWithPath = row.answerWithPath;
  m_host.getFailure = row.hostAnswer;
  size_t fileRequests = 0;
  m_onUpload = [&] { ++fileRequests; };
  StartService(row.fault);
  const RoadRun run = Run(row.flags);
  EXPECT_EQ(run.result, row.result) << LastError();
  // Guards the look at the last but one state below.
  ASSERT_GE(run.states.size(), 2u);
  if (row.failedIn == 0) {
    EXPECT_EQ(run.states.back(), QSADLG_ST_CLOSE);
    EXPECT_TRUE(run.errorPage.empty()) << run.errorPage;
  } else {
    EXPECT_EQ(run.states.back(), QSADLG_ST_ERROR_SHOWN);
    // Watch folds repeats, so the last but one entry is the state the dialog left for the error
    // page, however many polls each state had.
    EXPECT_EQ(run.states[run.states.size() - 2], row.failedIn);
    EXPECT_NE(run.errorPage.find(row.page), std::string::npos) << run.errorPage;
  }
  EXPECT_EQ(m_service->StartRequests(), row.starts);
  EXPECT_EQ(m_service->EngageRequestsTaken(), row.engages);
  EXPECT_EQ(m_service->Engagements().SessionIds().size(), row.sessions);
  // Engaged expects exactly one session and would fail the rows that stop before one exists.
  if (row.sessions > 0) {
    EXPECT_EQ(Engaged().uploads.size(), row.stored);
  }
  EXPECT_EQ(fileRequests, row.fileRequests);
  if (std::string(row.box).empty()) {
    // The message is evaluated just when the check fails, and then the list holds a box, so
    // front() is valid.
    EXPECT_TRUE(m_boxes.empty()) << "the run flags ask for no box at the end: " << Utf16ToUtf8(m_boxes.front());
  } else {
    ASSERT_EQ(m_boxes.size(), 1u);
    EXPECT_EQ(Utf16ToUtf8(m_boxes.front()).rfind(row.box, 0), 0u) << Utf16ToUtf8(m_boxes.front());
  }
  EXPECT_TRUE(m_object->m_TempFiles.IsEmpty());
}

// The no-connection page's heading, and its status row when no answer could be read.
constexpr const char* kNoConnection = "Keine Serververbindung!";
constexpr const char* kNoAnswer = "<th>HTTP-Status:</th><td>Keine Verbindung</td>";

// A start that works takes 2 requests of the start document; the two rows that fail before
// engaging take 4. A failed stream upload without flags lets all five files be asked for and the
// run succeed, while the HTTP file upload stops at the first. The page shows the result in hex:
// 80004005 is E_FAIL and 80070005 is E_ACCESSDENIED. When the host refuses the file, the dialog is
// still in IDLE, not yet in SHOW.
INSTANTIATE_TEST_SUITE_P(
    Steps, RkQsaAlbumRoadFaultTest,
    ::testing::Values(
        FaultCase{"StartDocumentMissing", RoadFault::kNoStartDocument, S_OK, false, 0, E_FAIL, QSADLG_ST_ENGAGE,
                  kNoAnswer, 4, 0, 0, 0, 0},
        FaultCase{"RedirectBroken", RoadFault::kBrokenRedirect, S_OK, false, 0, E_FAIL, QSADLG_ST_ENGAGE, kNoConnection,
                  4, 0, 0, 0, 0},
        FaultCase{"EngageRefused", RoadFault::kEngageRefused, S_OK, false, 0, E_FAIL, QSADLG_ST_ENGAGE_RESPONSE,
                  kNoAnswer, 2, 2, 0, 0, 0},
        // The answer's status 1 only marks the upload failed: no repeat, and the page's own commands go on.
        FaultCase{"UploadFailsXmlHttp", RoadFault::kUploadFails, S_OK, false, 0, S_OK, 0, "", 2, 1, 1, 5, 0},
        FaultCase{"UploadFailsHttpFileWithABuffer", RoadFault::kUploadFails, S_OK, false, QSA_RUNFLAG_UPLOAD_HTTPFILE,
                  E_FAIL, QSADLG_ST_SHOW, "<th>Nummer:</th><td>80004005</td>", 2, 1, 1, 1, 0},
        // The multipart upload runs interactively: the HTTP client tells the user of the failed request itself.
        FaultCase{"UploadFailsHttpFileWithAPath", RoadFault::kUploadFails, S_OK, true, QSA_RUNFLAG_UPLOAD_HTTPFILE,
                  E_FAIL, QSADLG_ST_SHOW, "<th>Nummer:</th><td>80004005</td>", 2, 1, 1, 1, 0,
                  "Beim Absenden einer Serveranforderung ist ein Fehler aufgetreten."},
        FaultCase{"HostFailsTheFile", RoadFault::kNone, E_ACCESSDENIED, false, 0, E_ACCESSDENIED, QSADLG_ST_IDLE,
                  "<th>Nummer:</th><td>80070005</td>", 2, 1, 1, 1, 0}),
    [](const ::testing::TestParamInfo<FaultCase>& info) { return std::string(info.param.name); });

}  // namespace
