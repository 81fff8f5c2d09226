// Sending album service requests to a real peer: the session URL, the status rule with the last error it leaves,
// answers that are no documents, the error table, and the last error written from two threads at once.
#include <atomic>
#include <thread>

#include "qsa/album/AlbumAccessRequests.h"
#include "qsa/album/AlbumServiceErrors.h"
#include "qsa/album/AlbumTestSupport.h"

namespace {

using albumtest::Answer;
using albumtest::AlbumServiceTest;
using requesttest::Text;

struct UrlCase {
  const char16_t* url;
  const char16_t* session;
  const char16_t* expected;
};

// The query is cut only when a session is there to append: "/xml?lang=de" with "4711" becomes
// "/xml;4711", but with an empty session the URL keeps its query. An empty URL stays empty and
// gets no session either.
class AlbumServiceUrlTest : public ::testing::TestWithParam<UrlCase> {};

TEST_P(AlbumServiceUrlTest, DropsTheQueryAndAppendsTheSession) {
  EXPECT_EQ(Text(CRkAlbumTransport::BuildServiceUrl(GetParam().url, GetParam().session)), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Urls, AlbumServiceUrlTest,
                         ::testing::Values(UrlCase{u"http://a.example/xml?lang=de", u"4711", u"http://a.example/xml;4711"},
                                           UrlCase{u"http://a.example/xml?lang=de", u"", u"http://a.example/xml?lang=de"},
                                           UrlCase{u"http://a.example/xml", u"4711", u"http://a.example/xml;4711"},
                                           UrlCase{u"", u"4711", u""}));

struct StatusCase {
  // Becomes the last part of the test's name through the lambda at the end of the instantiation,
  // so it must be unique and made of letters and digits.
  const char* name;
  std::string answer;
  HRESULT result;
  // 0 together with an empty text means the answer left no last error.
  DWORD errorId;
  std::u16string errorText;
};

// The fixture already brings the GoogleTest base class, so the parameter comes through
// WithParamInterface; TestWithParam would add that base a second time.
class AlbumStatusTest : public AlbumServiceTest, public ::testing::WithParamInterface<StatusCase> {};

TEST_P(AlbumStatusTest, GivesTheResultAndLastError) {
  // 1001 is the id the logout request carries. The service looks answers up by that id, so one
  // queued under another id would be passed over for the default status 0.
  m_service.Queue(1001, GetParam().answer);
  CComPtr<IXMLDOMDocument> request;
  ASSERT_EQ(BuildLogoutRequest(&request.p), S_OK);
  CComPtr<IXMLDOMDocument> response;
  EXPECT_EQ(m_transport.SendRequest(request, &response.p), GetParam().result);
  // The document is handed out even when the result is an error.
  EXPECT_TRUE(response);
  // Starts at 1 so that the cases expecting 0 prove that GetLastError writes the id.
  DWORD id = 1;
  CString text;
  m_transport.GetLastError(id, text);
  EXPECT_EQ(id, GetParam().errorId);
  EXPECT_EQ(Text(text), GetParam().errorText);
}

// An error id comes back negated as the result: 10006 gives -10006, which is 0xFFFFD8EA as 32
// bits. Without a usable id, 10000 stands in and the text stays empty, even where the element has
// one. 4294977296 is 2^32 + 10000; it also ends as 10000 but keeps its text. An error element
// counts only under an error status: with 0 or the unknown 5 it leaves no last error.
INSTANTIATE_TEST_SUITE_P(
    Answers, AlbumStatusTest,
    ::testing::Values(
        StatusCase{"ServiceError", Answer("1", "<error id=\"10006\">x</error>"), static_cast<HRESULT>(0xFFFFD8EA),
                   10006, u"x"},
        StatusCase{"ServiceErrorWithoutText", Answer("1", "<error id=\"10006\"/>"), -10006, 10006, u""},
        StatusCase{"NoStatusNoError",
                   "<?xml version=\"1.0\"?><zem><response/></zem>", -10000, 10000, u""},
        StatusCase{"SuccessWithErrorElement", Answer("0", "<error id=\"10006\">x</error>"), S_OK, 0, u""},
        StatusCase{"UnknownStatus", Answer("5", "<error id=\"10006\">x</error>"), E_FAIL, 0, u""},
        // An error answer whose id is unusable is an error all the same.
        StatusCase{"ErrorIdWithoutDigits", Answer("1", "<error id=\"abc\">kaputt</error>"), -10000, 10000, u""},
        StatusCase{"ErrorIdZero", Answer("2", "<error id=\"0\">kaputt</error>"), -10000, 10000, u""},
        StatusCase{"ErrorIdBeyondRange", Answer("1", "<error id=\"4294977296\">gross</error>"), -10000, 10000,
                   u"gross"}),
    [](const ::testing::TestParamInfo<StatusCase>& info) { return info.param.name; });

// Nothing is queued for this request, so the service's default answer with status 0 makes the send
// succeed.
TEST_F(AlbumServiceTest, PostsTheRequestToTheSessionUrl) {
  CComPtr<IXMLDOMDocument> request;
  ASSERT_EQ(BuildRefreshSessionRequest(&request.p), S_OK);
  CComPtr<IXMLDOMDocument> response;
  ASSERT_EQ(m_transport.SendRequest(request, &response.p), S_OK);
  const std::vector<testsupport::RecordedRequest> seen = m_service.Requests();
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].method, "POST");
  EXPECT_EQ(seen[0].target, "/xml;4711");
  EXPECT_NE(seen[0].body.find("<client_type>retail</client_type>"), std::string::npos);
}

// The HTTP client gives S_FALSE without a document for such an answer: a failure, not a success.
TEST_F(AlbumServiceTest, AnAnswerThatIsNoDocumentFailsAndLeavesTheLastError) {
  m_service.Queue(1001, Answer("1", "<error id=\"10007\">weg</error>"));
  // Breaks off inside a tag, so it can't be parsed. It is served second because answers of one id
  // go out in queue order.
  m_service.Queue(1001, "<zem><response status=");
  CComPtr<IXMLDOMDocument> request;
  ASSERT_EQ(BuildLogoutRequest(&request.p), S_OK);
  CComPtr<IXMLDOMDocument> first;
  ASSERT_EQ(m_transport.SendRequest(request, &first.p), -10007);
  CComPtr<IXMLDOMDocument> second;
  EXPECT_EQ(m_transport.SendRequest(request, &second.p), E_FAIL);
  EXPECT_FALSE(second);
  // Reading 10007 afterwards shows that the failed second send neither cleared nor replaced the
  // error of the first.
  DWORD id = 0;
  CString text;
  m_transport.GetLastError(id, text);
  EXPECT_EQ(id, 10007u);
}

// The empty request list shows that the null check comes before any network traffic.
TEST_F(AlbumServiceTest, NullRequestSendsNothing) {
  CComPtr<IXMLDOMDocument> response;
  EXPECT_EQ(m_transport.SendRequest(nullptr, &response.p), E_FAIL);
  EXPECT_EQ(m_service.Requests().size(), 0u);
}

TEST(AlbumServiceErrorsTest, HoldsTheServiceIdsAndOutlivesEveryClient) {
  { CRkAlbumTransport gone; }
  // 10000 to 10067 are 68 ids; without the gaps 10017, 10022 and 10060 tested below, 65 remain.
  // 9999 and 10068 are the neighbours just outside.
  EXPECT_EQ(AlbumServiceErrorCount(), 65);
  ASSERT_NE(FindAlbumServiceErrorText(10006), nullptr);
  EXPECT_EQ(std::u16string(FindAlbumServiceErrorText(10006)), u"Login fehlgeschlagen");
  EXPECT_EQ(std::u16string(FindAlbumServiceErrorText(10067)), u"Kein Gratis-Benutzer");
  EXPECT_EQ(std::u16string(FindAlbumServiceErrorText(10004)), u"Service/Aktion wird nicht unterstützt");
  for (DWORD missing : {9999u, 10017u, 10022u, 10060u, 10068u}) EXPECT_EQ(FindAlbumServiceErrorText(missing), nullptr);
}

// Two threads send at once, as the keep-alive worker and the host's thread do; a reader never sees the id of one
// answer with the text of the other.
TEST_F(AlbumServiceTest, LastErrorIsReadWholeWhileTwoThreadsWriteIt) {
  // One answer per id is enough for all twenty sends, since the service repeats the last one.
  m_service.Queue(1001, Answer("1", "<error id=\"10006\">eins</error>"));
  m_service.Queue(1002, Answer("1", "<error id=\"10015\">zwei</error>"));
  std::atomic<int> running{2};
  auto send = [this, &running](bool refresh) {
    // COM is initialised per thread, and each thread creates its own MSXML documents.
    CoInitialize(nullptr);
    for (int i = 0; i < 20; ++i) {
      CComPtr<IXMLDOMDocument> request;
      ASSERT_EQ(refresh ? BuildRefreshSessionRequest(&request.p) : BuildLogoutRequest(&request.p), S_OK);
      CComPtr<IXMLDOMDocument> response;
      // The result is ignored because both answers are errors by design; only the last error they
      // leave matters here.
      m_transport.SendRequest(request, &response.p);
    }
    // The documents are released at the end of each loop pass, so none outlives COM on this
    // thread.
    CoUninitialize();
    --running;
  };
  std::thread logout(send, false);
  std::thread refresh(send, true);
  int torn = 0;
  while (running > 0) {
    DWORD id = 0;
    CString text;
    m_transport.GetLastError(id, text);
    const std::u16string seen = Text(text);
    // Three pairs are whole: nothing yet, 10006 with "eins", 10015 with "zwei". A mix such as
    // 10006 with "zwei" counts as torn.
    if (!((id == 0 && seen.empty()) || (id == 10006 && seen == u"eins") || (id == 10015 && seen == u"zwei"))) ++torn;
  }
  // Both threads use the transport and the counter by reference, and destroying a thread that is
  // still joinable ends the process.
  logout.join();
  refresh.join();
  EXPECT_EQ(torn, 0);
}

}  // namespace
