// The text and XML exchange of the HTTP client against real servers on 127.0.0.1: what each request kind puts on
// the wire, how answers become text and documents, failures, time-outs, the online check and TLS.
#include <gtest/gtest.h>

#include <string>

#include "platform/com/ComPtr.h"
#include "platform/ui/MessageLoop.h"
#include "platform/ui/MessagePost.h"
#include "platform/ui/Window.h"
#include "platform/ui/WindowClass.h"
#include "platform/ui/WindowMessages.h"
#include "platform/ui/WindowProcedure.h"
#include "platform/ui/WindowStyles.h"
#include "qsa/base/InternetErrorText.h"
#include "qsa/transport/HttpExchange.h"
#include "qsa/transport/HttpFileRequestTestSupport.h"
#include "qsa/transport/HttpResponseText.h"

namespace {

using requesttest::Text;
using requesttest::Utf8;
using requesttest::Wide;
using testsupport::HttpTestServer;

// Mixes characters of one, two and three UTF-8 bytes: 17 UTF-16 units become 25 bytes. A
// Content-Length that counted characters would therefore be wrong.
const std::string kUtf8Text = "<a>Grüße € 日本</a>";

// Counts in an int, as an eight-bit counter could never reach 256 and the loop would not end. The
// result begins with a zero byte.
std::string AllBytes() {
  std::string bytes;
  for (int value = 0; value < 256; ++value) bytes += static_cast<char>(value);
  return bytes;
}

class HttpFileRequestTest : public requesttest::RequestTest {
 protected:
  // Two header lines go onto m_file before each test, so the requests can be checked for both.
  // EXPECT is used because ASSERT cannot return from a constructor.
  HttpFileRequestTest() {
    EXPECT_EQ(m_file.AddHeaderLine(u"X-Extra: eins"), S_OK);
    EXPECT_EQ(m_file.AddHeaderLine(u"X-Second: zwei"), S_OK);
  }
  CString Url(const std::string& path) const { return Wide(m_server.Url(path)); }

  HttpTestServer m_server;
};

struct VerbCase {
  DWORD mode;
  const char* verb;
};

class HttpFileRequestVerb : public HttpFileRequestTest, public testing::WithParamInterface<VerbCase> {};

TEST_P(HttpFileRequestVerb, SendsTheTextAsUtf8WithTheObjectsHeaders) {
  const auto answer = [](const httplib::Request&, httplib::Response& response) {
    response.set_header("X-Answer", "yes");
    response.set_content("Antwort: \xc3\xa4", "text/plain");
  };
  // The same answer is registered for all three verbs, so a wrong verb is caught by the comparison
  // with the recorded method.
  m_server.Post("/text", answer);
  m_server.Put("/text", answer);
  m_server.Patch("/text", answer);
  CString response;
  CStringArray headerLines;
  // A line left over from an earlier call. It must be gone afterwards, which shows that the array
  // is refilled and not appended to.
  headerLines.Add(u"X-Stale: from before");
  ASSERT_EQ(m_file.WriteString(Url("/text"), Wide(kUtf8Text), response, FALSE, &headerLines, GetParam().mode), S_OK);

  ASSERT_EQ(m_server.RequestCount(), 1u);
  const testsupport::RecordedRequest request = m_server.LastRequest();
  EXPECT_EQ(request.method, GetParam().verb);
  EXPECT_EQ(request.target, "/text");
  EXPECT_EQ(request.body, kUtf8Text);
  // The header counts the 25 encoded bytes, not the 17 characters of the text.
  EXPECT_EQ(request.Header("Content-Length"), std::to_string(kUtf8Text.size()));
  EXPECT_EQ(request.Header("X-Extra"), "eins");
  EXPECT_EQ(request.Header("X-Second"), "zwei");
  EXPECT_EQ(request.Header("User-Agent"), Utf8(m_file.GetUserAgent()));
  // The answer's bytes, one character each.
  EXPECT_EQ(Text(response), u"Antwort: \u00c3\u00a4");
  // Asked for in lower case, while the server sends "X-Answer": names are matched without regard
  // to case.
  EXPECT_EQ(Text(CRkHttpFile::GetHeaderValue(headerLines, u"x-answer")), u"yes");
  EXPECT_TRUE(CRkHttpFile::GetHeaderValue(headerLines, u"x-stale").IsEmpty());
  // Guards the access to element 0 below, which must be the status line. Only its start is
  // compared, so the minor version and the reason text are left open.
  ASSERT_GT(headerLines.GetSize(), 0);
  EXPECT_EQ(Text(headerLines[0]).rfind(u"HTTP/1.", 0), 0u) << Utf8(headerLines[0]);
  EXPECT_EQ(Text(m_file.GetTransferStatus().m_url), Text(Url("/text")));
  EXPECT_EQ(Text(m_file.GetTransferStatus().m_fileName), u"text");
}

// With both verb bits set PUT wins over PATCH, and the online check alone leaves the verb at POST.
INSTANTIATE_TEST_SUITE_P(Modes, HttpFileRequestVerb,
                         testing::Values(VerbCase{0, "POST"}, VerbCase{HTTPFILE_MODE_PUT, "PUT"},
                                         VerbCase{HTTPFILE_MODE_PATCH, "PATCH"},
                                         VerbCase{HTTPFILE_MODE_PUT | HTTPFILE_MODE_PATCH, "PUT"},
                                         VerbCase{HTTPFILE_MODE_CHECK_ONLINE, "POST"}));

// The text calls answer an empty address with E_FAIL, the XML calls with E_INVALIDARG. For SendXML
// the address, the document and the out pointer are left out in turn, and none of the calls may
// reach the server.
TEST_F(HttpFileRequestTest, AnEmptyAddressFailsAndLogsNothing) {
  CString response;
  TakeLog();
  EXPECT_EQ(m_file.WriteString(CString(), u"x", response, TRUE, nullptr, 3), E_FAIL);
  TakeLog();
  EXPECT_TRUE(m_logText.empty()) << Utf16ToUtf8(m_logText);
  CString text;
  EXPECT_EQ(m_file.LoadString(CString(), text, FALSE, 2), E_FAIL);
  CComPtr<IXMLDOMDocument> document;
  EXPECT_EQ(m_file.LoadXML(CString(), &document, 2), E_INVALIDARG);
  EXPECT_EQ(m_file.SendXML(CString(), Parse(u"<q/>"), &document), E_INVALIDARG);
  EXPECT_EQ(m_file.SendXML(Url("/x"), nullptr, &document), E_INVALIDARG);
  EXPECT_EQ(m_file.SendXML(Url("/x"), Parse(u"<q/>"), nullptr), E_INVALIDARG);
  EXPECT_EQ(m_file.LoadXML(Url("/x"), nullptr, 0), E_INVALIDARG);
  EXPECT_EQ(m_server.RequestCount(), 0u);
}

// Addresses with other schemes fail for sending and loading alike, so a file address cannot be
// used to read from the local disk.
TEST_F(HttpFileRequestTest, AnAddressThatIsNotHttpIsRefused) {
  CString response;
  EXPECT_EQ(m_file.WriteString(u"ftp://127.0.0.1/x", u"x", response, FALSE, nullptr, 0), E_FAIL);
  EXPECT_EQ(m_file.LoadString(u"file:///etc/passwd", response, FALSE, 0), E_FAIL);
  EXPECT_TRUE(response.IsEmpty());
}

// Four marked values sit in four places: behind the semicolon of the path, in the request's
// password element, in the answer's password element and in a cookie. None may appear in the log,
// while the call and the header's name still must.
TEST_F(HttpFileRequestTest, SecretsNeverReachTheLog) {
  m_server.Post("/login;S3SS10N", [](const httplib::Request&, httplib::Response& response) {
    response.set_header("Set-Cookie", "sid=C00K1E; Path=/");
    response.set_content("<zem><password>ANTW0RT</password></zem>", "text/xml");
  });
  CString response;
  CStringArray headerLines;
  TakeLog();
  ASSERT_EQ(m_file.WriteString(Url("/login;S3SS10N"), u"<zem><password>GEH31M</password></zem>", response, FALSE,
                               &headerLines, 0),
            S_OK);
  // Masking concerns the log alone; the caller gets the answer unchanged.
  EXPECT_NE(Text(response).find(u"ANTW0RT"), std::u16string::npos);
  TakeLog();
  EXPECT_TRUE(LogHas(u"WriteString:")) << Utf16ToUtf8(m_logText);
  EXPECT_TRUE(LogHas(u"Set-Cookie")) << Utf16ToUtf8(m_logText);
  for (const char16_t* secret : {u"GEH31M", u"ANTW0RT", u"C00K1E", u"S3SS10N"}) {
    EXPECT_FALSE(LogHas(secret)) << Utf16ToUtf8(secret) << " in\n" << Utf16ToUtf8(m_logText);
  }
}

// The old text must be replaced by an empty one, and although messages are switched on none
// appears, since a 204 is a success.
TEST_F(HttpFileRequestTest, NoContentIsSuccessWithAnEmptyText) {
  m_server.Post("/empty", [](const httplib::Request&, httplib::Response& response) { response.status = 204; });
  CString response = u"old";
  EXPECT_EQ(m_file.WriteString(Url("/empty"), u"x", response, TRUE, nullptr, 0), S_OK);
  EXPECT_TRUE(response.IsEmpty());
  EXPECT_TRUE(m_boxes.boxes.empty());
}

// An error status fails the call but still hands the body to the caller, who may need the server's
// explanation.
TEST_F(HttpFileRequestTest, AServerErrorFailsWithTheBodyKeptLoggedAndShown) {
  m_server.Post("/broken", [](const httplib::Request&, httplib::Response& response) {
    response.status = 500;
    response.set_content("kaputt", "text/plain");
  });
  CString response;
  TakeLog();
  // showErrors decides only about the box: with FALSE the failure is logged and nothing is shown.
  EXPECT_EQ(m_file.WriteString(Url("/broken"), u"x", response, FALSE, nullptr, 0), E_FAIL);
  EXPECT_EQ(Text(response), u"kaputt");
  TakeLog();
  EXPECT_TRUE(LogHas(u"HTTP_STATUS: 500")) << Utf16ToUtf8(m_logText);
  EXPECT_TRUE(LogHas(u"kaputt")) << Utf16ToUtf8(m_logText);
  EXPECT_TRUE(m_boxes.boxes.empty());

  // The same failure with messages on gives exactly one box, which names the address.
  EXPECT_EQ(m_file.WriteString(Url("/broken"), u"x", response, TRUE, nullptr, 0), E_FAIL);
  ASSERT_EQ(m_boxes.boxes.size(), 1u);
  const std::u16string& box = m_boxes.boxes[0].text;
  EXPECT_NE(box.find(u"Beim Absenden einer Serveranforderung ist ein Fehler aufgetreten."), std::u16string::npos);
  EXPECT_NE(box.find(u"URL: " + Text(Url("/broken"))), std::u16string::npos) << Utf16ToUtf8(box);
}

TEST_F(HttpFileRequestTest, EveryByteOfTheAnswerIsKept) {
  // The length 5 is given because a string built from the bare literal would end at its leading
  // zero. Together with all byte values this makes 261 bytes with a zero at the start and another
  // inside.
  const std::string bytes = AllBytes() + std::string("\0tail", 5);
  m_server.Post("/bytes", [&](const httplib::Request&, httplib::Response& response) {
    response.set_content(bytes, "application/octet-stream");
  });
  m_server.Get("/bytes", [&](const httplib::Request&, httplib::Response& response) {
    response.set_content(bytes, "application/octet-stream");
  });
  CString response;
  ASSERT_EQ(m_file.WriteString(Url("/bytes"), u"x", response, FALSE, nullptr, 0), S_OK);
  // One character for each byte, so 261 here; an answer cut at a zero byte would be shorter.
  EXPECT_EQ(response.GetLength(), static_cast<int>(bytes.size()));
  EXPECT_EQ(ResponseTextToBytes(response), bytes);
  CString text;
  ASSERT_EQ(m_file.LoadString(Url("/bytes"), text, FALSE, 0), S_OK);
  EXPECT_EQ(ResponseTextToBytes(text), bytes);
}

TEST_F(HttpFileRequestTest, AnAnswerPastTheCapFailsInsteadOfBeingCut) {
  // One byte more than the cap allows, the smallest answer that must fail.
  const size_t total = static_cast<size_t>(kMaxResponseBodyBytes) + 1;
  const auto huge = [total](const httplib::Request&, httplib::Response& response) {
    response.set_content_provider(total, "application/octet-stream",
                                  [total](size_t offset, size_t, httplib::DataSink& sink) {
                                    // The body is streamed from one shared piece of 1 MiB, so the
                                    // server never holds all of it in memory. The last write is
                                    // trimmed to the bytes that remain, which keeps the announced
                                    // length exact.
                                    static const std::string chunk(1 << 20, 'z');
                                    return sink.write(chunk.data(), std::min(chunk.size(), total - offset));
                                  });
  };
  m_server.Post("/huge", huge);
  m_server.Get("/huge", huge);
  CString response = u"old";
  EXPECT_TRUE(FAILED(m_file.WriteString(Url("/huge"), u"x", response, FALSE, nullptr, 0)));
  // The old text survives, in contrast to an error status, where the body that came back replaces
  // it.
  EXPECT_EQ(Text(response), u"old");
  CString text;
  EXPECT_TRUE(FAILED(m_file.LoadString(Url("/huge"), text, FALSE, 0)));
  EXPECT_TRUE(text.IsEmpty());
}

TEST_F(HttpFileRequestTest, LoadStringGetsTheBodyWithTheHeadersAndTheNewline) {
  m_server.Get("/page", [](const httplib::Request&, httplib::Response& response) {
    response.set_content("Seite", "text/plain");
  });
  CString text;
  ASSERT_EQ(m_file.LoadString(Url("/page"), text, FALSE, 2), S_OK);
  EXPECT_EQ(Text(text), u"Seite");
  // The third argument adds a newline behind the body, giving "Seite\n". The earlier text is
  // replaced, not extended.
  ASSERT_EQ(m_file.LoadString(Url("/page"), text, TRUE, 2), S_OK);
  EXPECT_EQ(Text(text), u"Seite\n");
  const testsupport::RecordedRequest request = m_server.LastRequest();
  EXPECT_EQ(request.method, "GET");
  EXPECT_EQ(request.Header("X-Extra"), "eins");
  EXPECT_EQ(request.Header("X-Second"), "zwei");
  EXPECT_EQ(request.Header("User-Agent"), Utf8(m_file.GetUserAgent()));
  EXPECT_EQ(Text(m_file.GetTransferStatus().m_url), Text(Url("/page")));
  // Counts the five bytes that were received; the added newline is not one of them. The percentage
  // stays at zero because LoadString works without a total.
  EXPECT_EQ(m_file.GetTransferStatus().m_bytesDone, 5);
  EXPECT_EQ(m_file.GetTransferStatus().m_percent, 0u);
}

// An owner that counts the progress calls it gets.
class CountingOwner : public IRkNotifyStatus {
 public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
    *object = nullptr;
    // Refuses the extended interface, so progress could reach this owner only through the two
    // plain calls below.
    if (!IsEqualIID(iid, IID_IUnknown) && !IsEqualIID(iid, IID_IRkNotifyStatus)) return E_NOINTERFACE;
    *object = static_cast<IRkNotifyStatus*>(this);
    // Each pointer handed out is counted, so the test can see whether the file gives all of them
    // back.
    AddRef();
    return S_OK;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return static_cast<ULONG>(++m_refs); }
  // Only counts and never deletes, because the object lives on the test's stack.
  ULONG STDMETHODCALLTYPE Release() override { return static_cast<ULONG>(--m_refs); }
  // Both progress calls also answer E_ABORT, so an unexpected call would ask for a stop besides
  // raising the count.
  HRESULT STDMETHODCALLTYPE OnDownloadProgress(CRkHttpFile*, BYTE, BYTE) override {
    ++m_calls;
    return E_ABORT;
  }
  HRESULT STDMETHODCALLTYPE OnUploadProgress(CRkHttpFile*, BYTE, BYTE) override {
    ++m_calls;
    return E_ABORT;
  }

  // The starting count of 1 stands for the test itself.
  int m_refs = 1;
  int m_calls = 0;
};

TEST_F(HttpFileRequestTest, LoadStringCountsItsBytesButReportsNoProgressOfAnUnknownTotal) {
  const std::string body(200000, 'b');
  m_server.Get("/big", [&](const httplib::Request&, httplib::Response& response) {
    response.set_content(body, "application/octet-stream");
  });
  CountingOwner owner;
  {
    // The file lives in an inner block, so it has been destroyed and has let go of the owner
    // before the count is checked.
    CRkHttpFile file(&owner, u"", u"");
    CString text;
    ASSERT_EQ(file.LoadString(Url("/big"), text, FALSE, 0), S_OK);
    EXPECT_EQ(text.GetLength(), static_cast<int>(body.size()));
    EXPECT_EQ(file.GetTransferStatus().m_bytesDone, static_cast<INT64>(body.size()));
    // The total stays zero although the answer carries a Content-Length, so there is nothing to
    // work out a percentage from and the owner must not be called.
    EXPECT_EQ(file.GetTransferStatus().m_bytesTotal, 0);
  }
  EXPECT_EQ(owner.m_calls, 0);
  // Back at the starting value: the file took and released the same number of references.
  EXPECT_EQ(owner.m_refs, 1);
}

LRESULT CALLBACK PlainProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return DefWindowProcW(window, message, wParam, lParam);
}

// Looks at the calling thread's queue without removing anything, so the check cannot itself hide a
// waiting message.
bool MessageWaits() {
  MSG message{};
  return PeekMessageW(&message, nullptr, 0, 0, PM_NOREMOVE) != FALSE;
}

// The exchange must handle messages that arrive during its run. One still queued on return would
// mean that windows of the calling thread stood still meanwhile.
TEST_F(HttpFileRequestTest, NoMessageIsLeftWaitingWhenTheExchangeReturns) {
  WNDCLASSW windowClass{};
  windowClass.lpfnWndProc = PlainProcedure;
  windowClass.lpszClassName = u"OrvekRequestPumpTest";
  RegisterClassW(&windowClass);
  const HWND window = CreateWindowExW(0, u"OrvekRequestPumpTest", u"", WS_OVERLAPPEDWINDOW, 0, 0, 10, 10, nullptr,
                                      nullptr, nullptr, nullptr);
  // Also covers a failed class registration, as the window could not be created without it.
  ASSERT_NE(window, nullptr);
  // The server posts to the test thread's window just before it answers.
  const auto answer = [window](const httplib::Request&, httplib::Response& response) {
    // Runs on the server's side but lands in the queue of the test's thread, which created the
    // window. Posting before the answer is set puts the message there ahead of the end of the
    // exchange.
    PostMessageW(window, WM_APP + 7, 0, 0);
    response.set_content("ok", "text/plain");
  };
  m_server.Post("/page", answer);
  m_server.Get("/page", answer);
  CString text;
  ASSERT_EQ(m_file.WriteString(Url("/page"), u"x", text, FALSE, nullptr, 0), S_OK);
  EXPECT_FALSE(MessageWaits());
  ASSERT_EQ(m_file.LoadString(Url("/page"), text, FALSE, 0), S_OK);
  EXPECT_FALSE(MessageWaits());
  DestroyWindow(window);
}

TEST_F(HttpFileRequestTest, LoadStringFailsOnAnErrorStatus) {
  CString text;
  EXPECT_EQ(m_file.LoadString(Url("/missing"), text, TRUE, 0), E_FAIL);
  // No newline is added on failure, though the call asked for one.
  EXPECT_TRUE(text.IsEmpty());
}

TEST_F(HttpFileRequestTest, ARefusedConnectionIsNotConnected) {
  const CString url = Wide("http://127.0.0.1:" + std::to_string(testsupport::UnusedPort()) + "/x");
  CString text;
  // Sending and loading report a refused connection alike, with the result that the offline check
  // and a time-out also give.
  EXPECT_EQ(m_file.WriteString(url, u"x", text, FALSE, nullptr, 0), QSA_E_NOT_CONNECTED);
  EXPECT_EQ(m_file.LoadString(url, text, FALSE, 0), QSA_E_NOT_CONNECTED);
}

TEST_F(HttpFileRequestTest, ASilentServerEndsWithATimeout) {
  testsupport::SilentServer silent;
  // Cuts the time-outs to 300 for this test, since the server will not answer and the calls would
  // otherwise wait out the usual ones.
  requesttest::ShortTimeouts timeouts(300);
  const CString url = Wide("http://127.0.0.1:" + std::to_string(silent.Port()) + "/x");
  CString text;
  TakeLog();
  EXPECT_EQ(m_file.WriteString(url, u"x", text, FALSE, nullptr, 0), QSA_E_NOT_CONNECTED);
  TakeLog();
  // The result code is the same as for a refused connection, so only the logged error text shows
  // that it was a time-out.
  const std::u16string timeoutText = Text(GetWinInetErrorText(ERROR_INTERNET_TIMEOUT));
  EXPECT_TRUE(LogHas(timeoutText)) << Utf16ToUtf8(m_logText);
  EXPECT_EQ(m_file.LoadString(url, text, FALSE, 0), QSA_E_NOT_CONNECTED);
  TakeLog();
  EXPECT_TRUE(LogHas(timeoutText)) << Utf16ToUtf8(m_logText);
}

TEST_F(HttpFileRequestTest, OfflineEndsEveryOperationBeforeAnyRequest) {
  requesttest::OfflineNetwork offline;
  const CString url = Url("/any");
  CString text;
  EXPECT_EQ(m_file.WriteString(url, u"x", text, FALSE, nullptr, HTTPFILE_MODE_CHECK_ONLINE), QSA_E_NOT_CONNECTED);
  EXPECT_EQ(m_file.LoadString(url, text, FALSE, HTTPFILE_MODE_CHECK_ONLINE), QSA_E_NOT_CONNECTED);
  CComPtr<IXMLDOMDocument> document;
  // SendXML has no mode argument, yet it fails here as well: it asks for the online check by
  // itself.
  EXPECT_EQ(m_file.SendXML(url, Parse(u"<q/>"), &document), QSA_E_NOT_CONNECTED);
  EXPECT_EQ(m_file.LoadXML(url, &document, HTTPFILE_MODE_CHECK_ONLINE), QSA_E_NOT_CONNECTED);
  EXPECT_FALSE(document);
  // At least one probe for each of the four calls, so none of them relied on the answer given to
  // another.
  EXPECT_GE(requesttest::OfflineNetwork::Probes(), 4);
  EXPECT_EQ(m_server.RequestCount(), 0u);
  EXPECT_TRUE(m_boxes.boxes.empty());
}

TEST_F(HttpFileRequestTest, WithoutTheOnlineCheckTheRequestGoesOut) {
  m_server.Get("/page", [](const httplib::Request&, httplib::Response& response) {
    response.set_content("da", "text/plain");
  });
  requesttest::OfflineNetwork offline;
  // Put back online: only the probe still says no, and nobody asks it.
  SetInternetOfflineMode(false, false);
  CString text;
  // Succeeds although the probe would say no, because mode 0 does not ask for the online check.
  EXPECT_EQ(m_file.LoadString(Url("/page"), text, FALSE, 0), S_OK);
  EXPECT_EQ(requesttest::OfflineNetwork::Probes(), 0);
}

// SendXML and LoadXML: the answer's bytes go to the parser as they came.
struct XmlAnswer {
  const char* name;
  // Raw bytes in the encoding the row names, held in a std::string so that zero bytes can be part
  // of them.
  std::string bytes;
  std::u16string rootText;
};

class HttpFileRequestXml : public HttpFileRequestTest, public testing::WithParamInterface<XmlAnswer> {
 protected:
  void SetUp() override {
    const std::string bytes = GetParam().bytes;
    const auto answer = [bytes](const httplib::Request&, httplib::Response& response) {
      // The content type names no character set, so the parser has only the bytes themselves to
      // find the encoding: a declaration, a byte order mark or the UTF-8 default.
      response.set_content(bytes, "text/xml");
    };
    m_server.Post("/xml", answer);
    m_server.Get("/xml", answer);
  }
};

TEST_P(HttpFileRequestXml, SendXmlPostsTheDocumentAndParsesTheAnswersBytes) {
  CComPtr<IXMLDOMDocument> response;
  ASSERT_EQ(m_file.SendXML(Url("/xml"), Parse(u"<q>Ä€</q>"), &response), S_OK);
  ASSERT_TRUE(response);
  EXPECT_EQ(RootText(response), GetParam().rootText);
  const testsupport::RecordedRequest request = m_server.LastRequest();
  EXPECT_EQ(request.method, "POST");
  // Searched for inside the body, so that an XML declaration in front of the root would not
  // matter. It must arrive as UTF-8.
  EXPECT_NE(request.body.find("<q>Ä€</q>"), std::string::npos) << request.body;
  // The length must match the bytes after encoding, where the umlaut takes two and the euro sign
  // three.
  EXPECT_EQ(request.Header("Content-Length"), std::to_string(request.body.size()));
}

// The same answers fetched by GET must give the same document as the ones that come back to a
// POST.
TEST_P(HttpFileRequestXml, LoadXmlParsesTheAnswersBytes) {
  CComPtr<IXMLDOMDocument> document;
  ASSERT_EQ(m_file.LoadXML(Url("/xml"), &document, 2), S_OK);
  ASSERT_TRUE(document);
  EXPECT_EQ(RootText(document), GetParam().rootText);
  EXPECT_EQ(m_server.LastRequest().method, "GET");
}

// The Latin-1 literal is split before the "e", which would otherwise be read as a further digit of
// the hex escape. The UTF-16 row needs its length, as it is full of zero bytes: two for the byte
// order mark and two for each of the eight characters make 18.
INSTANTIATE_TEST_SUITE_P(
    Encodings, HttpFileRequestXml,
    testing::Values(XmlAnswer{"Utf8", "<?xml version=\"1.0\" encoding=\"UTF-8\"?><r>Grüße € 日本</r>", u"Grüße € 日本"},
                    XmlAnswer{"Utf8Undeclared", "<r>Grüße</r>", u"Grüße"},
                    XmlAnswer{"Latin1", "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><r>Gr\xfc\xdf" "e</r>",
                              u"Grüße"},
                    XmlAnswer{"Utf16", std::string("\xff\xfe<\0r\0>\0\xe4\0<\0/\0r\0>\0", 18), u"ä"}),
    [](const testing::TestParamInfo<XmlAnswer>& info) { return std::string(info.param.name); });

struct NotXmlAnswer {
  const char* name;
  std::string bytes;
};

class HttpFileRequestNotXml : public HttpFileRequestTest, public testing::WithParamInterface<NotXmlAnswer> {
 protected:
  void SetUp() override {
    const std::string bytes = GetParam().bytes;
    const auto answer = [bytes](const httplib::Request&, httplib::Response& response) {
      response.set_content(bytes, "text/html");
    };
    m_server.Post("/page", answer);
    m_server.Get("/page", answer);
  }
};

// S_FALSE is a success code, so SUCCEEDED alone does not show that a document came back; a caller
// has to compare the result with S_OK or look at the pointer.
TEST_P(HttpFileRequestNotXml, GivesFalseAndNoDocumentAndLogsTheParseError) {
  CComPtr<IXMLDOMDocument> response;
  TakeLog();
  EXPECT_EQ(m_file.SendXML(Url("/page"), Parse(u"<q/>"), &response), S_FALSE);
  EXPECT_FALSE(response);
  TakeLog();
  // The parser's message and position go to the log, which is the only place where the reason for
  // S_FALSE can be found.
  EXPECT_TRUE(LogHas(u"LOG_WRITE_ERROR_2[File: ")) << Utf16ToUtf8(m_logText);
  EXPECT_TRUE(LogHas(u"Source = Line : ")) << Utf16ToUtf8(m_logText);
  EXPECT_EQ(m_file.LoadXML(Url("/page"), &response, 0), S_FALSE);
  EXPECT_FALSE(response);
}

// The HTML row fails because its meta and br elements are never closed, the broken row because of
// its open <a>. An empty body counts as unparsable too, not as an empty document.
INSTANTIATE_TEST_SUITE_P(
    Answers, HttpFileRequestNotXml,
    testing::Values(NotXmlAnswer{"Html", "<!DOCTYPE html><html><head><meta charset=\"utf-8\"></head>"
                                         "<body><p>Fehler<br></body></html>"},
                    NotXmlAnswer{"Broken", "<r><a></r>"}, NotXmlAnswer{"Plain", "just text"},
                    NotXmlAnswer{"Empty", ""}),
    [](const testing::TestParamInfo<NotXmlAnswer>& info) { return std::string(info.param.name); });

// The body would parse, but the status decides first: a 500 gives E_FAIL and no document.
TEST_F(HttpFileRequestTest, SendXmlReturnsTheExchangesFailure) {
  m_server.Post("/broken", [](const httplib::Request&, httplib::Response& response) {
    response.status = 500;
    response.set_content("<r/>", "text/xml");
  });
  CComPtr<IXMLDOMDocument> response;
  EXPECT_EQ(m_file.SendXML(Url("/broken"), Parse(u"<q/>"), &response), E_FAIL);
  EXPECT_FALSE(response);
  // SendXML asks for no messages.
  EXPECT_TRUE(m_boxes.boxes.empty());
}

// TLS: a server the test CA signed for 127.0.0.1 is spoken to; one made out for another name, or one whose CA is
// not known, is refused before anything is sent.
TEST_F(HttpFileRequestTest, TrustedTlsIsSpokenTo) {
  HttpTestServer tls(HttpTestServer::Transport::kTls);
  tls.Post("/secure", [](const httplib::Request& request, httplib::Response& response) {
    response.set_content("sicher:" + request.body, "text/plain");
  });
  CString response;
  // The umlaut is sent as two UTF-8 bytes and echoed, so the comparison below covers the encoding
  // over TLS as well.
  ASSERT_EQ(m_file.WriteString(Wide(tls.Url("/secure")), u"ä", response, FALSE, nullptr, 0), S_OK);
  EXPECT_EQ(ResponseTextToBytes(response), "sicher:ä");
}

// The certificate is made out for another name than the address uses, so both calls must end in
// the handshake.
TEST_F(HttpFileRequestTest, TlsForAnotherNameIsRefused) {
  HttpTestServer tls(HttpTestServer::Transport::kTlsOtherName);
  tls.Post("/secure", [](const httplib::Request&, httplib::Response& response) { response.set_content("x", "a/b"); });
  tls.Get("/secure", [](const httplib::Request&, httplib::Response& response) { response.set_content("x", "a/b"); });
  CString response;
  EXPECT_EQ(m_file.WriteString(Wide(tls.Url("/secure")), u"geheim", response, FALSE, nullptr, 0),
            QSA_E_NOT_CONNECTED);
  EXPECT_EQ(m_file.LoadString(Wide(tls.Url("/secure")), response, FALSE, 0), QSA_E_NOT_CONNECTED);
  EXPECT_TRUE(response.IsEmpty());
  // No request arrived, so the text to be sent never left the client.
  EXPECT_EQ(tls.RequestCount(), 0u);
}

TEST_F(HttpFileRequestTest, TlsWithAnUnknownCaIsRefused) {
  // Takes the CA setting away before the connection is made, so the certificate has the right name
  // but an issuer the client does not know.
  requesttest::ScopedEnvironment noCa("ORVEK_CA_FILE", nullptr);
  HttpTestServer tls(HttpTestServer::Transport::kTls);
  tls.Post("/secure", [](const httplib::Request&, httplib::Response& response) { response.set_content("x", "a/b"); });
  CString response;
  EXPECT_EQ(m_file.WriteString(Wide(tls.Url("/secure")), u"geheim", response, FALSE, nullptr, 0),
            QSA_E_NOT_CONNECTED);
  EXPECT_EQ(tls.RequestCount(), 0u);
}

// Header lookups.
struct HeaderCase {
  const char* name;
  std::u16string wanted;
  std::u16string value;
};

class HttpFileRequestHeaderValue : public testing::TestWithParam<HeaderCase> {};

TEST_P(HttpFileRequestHeaderValue, FindsTheFirstLineOfTheName) {
  CStringArray lines;
  for (const char16_t* line : {u"HTTP/1.1 302 Found", u"Content-Type: text/xml", u"Location : http://blank/",
                               u"X-Empty:", u"location:: \t http://first/ ", u"LOCATION: http://second/",
                               u"no colon here", u"X-Colons: a:b:c"}) {
    lines.Add(line);
  }
  EXPECT_EQ(Text(CRkHttpFile::GetHeaderValue(lines, GetParam().wanted.c_str())), GetParam().value);
}

// The wanted name is trimmed as well: "  Content-Type:: " finds Content-Type. An empty value and
// an absent header both give an empty text, so a caller cannot tell them apart by the result.
INSTANTIATE_TEST_SUITE_P(
    Cases, HttpFileRequestHeaderValue,
    testing::Values(HeaderCase{"FirstOfSeveralWithLeadingColonsAndBlanksDropped", u"location", u"http://first/"},
                    HeaderCase{"NameInAnyCase", u"LoCaTiOn", u"http://first/"},
                    HeaderCase{"NameWithTrailingColonAndBlanks", u"  Content-Type:: ", u"text/xml"},
                    HeaderCase{"ColonsInsideTheValueStay", u"x-colons", u"a:b:c"},
                    HeaderCase{"EmptyValue", u"x-empty", u""}, HeaderCase{"Missing", u"x-missing", u""},
                    HeaderCase{"LineWithoutColonNeverMatches", u"no colon here", u""},
                    HeaderCase{"BlankBeforeTheColonNeverMatches", u"Location", u"http://first/"}),
    [](const testing::TestParamInfo<HeaderCase>& info) { return std::string(info.param.name); });

// Content-Location is used only as long as there is no Location. It comes first in the array and
// still loses, so the choice does not depend on the order of the lines.
TEST(HttpFileRequestLocation, PrefersLocationOverContentLocation) {
  CStringArray lines;
  lines.Add(u"Content-Location: http://content/");
  EXPECT_EQ(Text(CRkHttpFile::FindLocationHeader(lines)), u"http://content/");
  lines.Add(u"Location: http://moved/");
  EXPECT_EQ(Text(CRkHttpFile::FindLocationHeader(lines)), u"http://moved/");
  EXPECT_TRUE(CRkHttpFile::FindLocationHeader(CStringArray()).IsEmpty());
}

// Each byte maps to one character and back, zero included, so 256 bytes give a length of 256. The
// other tests rely on this when they turn an answer back into bytes to compare it.
TEST(HttpFileRequestResponseText, EveryByteSurvivesTheRoundTrip) {
  const std::string bytes = AllBytes();
  const CString text = ResponseBytesToText(bytes);
  EXPECT_EQ(text.GetLength(), 256);
  EXPECT_EQ(ResponseTextToBytes(text), bytes);
  EXPECT_TRUE(ResponseBytesToText("").IsEmpty());
}

}  // namespace
