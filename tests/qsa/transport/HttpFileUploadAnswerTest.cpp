// What an upload makes of the server's answer: the status rows with the answer stream, re-sends after redirects
// and where they may go, the failure message, progress and its stop, and time-outs while sending and after it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/inet/WinInet.h"
#include "qsa/base/OnlineState.h"
#include "qsa/dialogs/WebDialogTestSupport.h"
#include "qsa/transport/HttpExchange.h"
#include "qsa/transport/HttpFileTestSupport.h"
#include "qsa/transport/HttpFileUploadTestSupport.h"
#include "support/DefaultPortLock.h"
#include "support/HttpTestServer.h"

namespace {

using testsupport::RawHttpPeer;
using testsupport::RawRequest;
using uploadtest::DefaultMultipartBody;
using uploadtest::Text;
using uploadtest::Utf8;

class HttpFileUploadAnswer : public uploadtest::UploadTest {
 protected:
  HRESULT Upload(const std::string& path, IStream** answer, DWORD mode = 0) {
    return m_file.UploadFile(m_peer.WideUrl(path).c_str(), m_path, answer, TRUE, u"multipart/form-data", mode);
  }
  std::string B() { return Utf8(m_file.GetBoundary()); }

  RawHttpPeer m_peer;
  CRkHttpFile m_file;
  CString m_path = WriteLocalFile(u"answer.txt", "payload");
};

struct StatusRow {
  const char* name;
  int status;
  HRESULT result;
};

class HttpFileUploadStatus : public HttpFileUploadAnswer, public ::testing::WithParamInterface<StatusRow> {};

TEST_P(HttpFileUploadStatus, DecidesTheResultAndHandsTheAnswerOutAtItsEnd) {
  const StatusRow& row = GetParam();
  const std::string body = row.status == 204 ? "" : "answer of " + std::to_string(row.status);
  m_peer.Add(RawHttpPeer::Answering(row.status, body));
  CComPtr<IStream> answer;
  EXPECT_EQ(Upload("/", &answer.p), row.result);
  ASSERT_TRUE(answer);
  EXPECT_EQ(uploadtest::StreamBytes(answer), body);
  EXPECT_EQ(uploadtest::StreamPosition(answer), body.size());
  EXPECT_TRUE(m_boxes.boxes.empty());
}

INSTANTIATE_TEST_SUITE_P(Rows, HttpFileUploadStatus,
                         ::testing::Values(StatusRow{"Ok", 200, S_OK}, StatusRow{"Created", 201, S_OK},
                                           StatusRow{"NoContent", 204, E_FAIL},
                                           StatusRow{"ServerError", 500, E_FAIL},
                                           StatusRow{"NotFound", 404, E_FAIL}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(HttpFileUploadAnswer, AFailureStatusShowsMessage79WithTheAddressWhenInteractive) {
  m_peer.Add(RawHttpPeer::Answering(500, "broken"));
  EXPECT_EQ(Upload("/fail", nullptr, HTTPFILE_MODE_INTERACTIVE), E_FAIL);
  ASSERT_EQ(m_boxes.boxes.size(), 1u);
  CString message;
  message.Format(79, m_peer.WideUrl("/fail").c_str());
  EXPECT_NE(m_boxes.boxes[0].text.find(Text(message)), std::u16string::npos) << Utf16ToUtf8(m_boxes.boxes[0].text);
  EXPECT_NE(m_boxes.boxes[0].text.find(m_peer.WideUrl("/fail")), std::u16string::npos);
}

TEST_F(HttpFileUploadAnswer, ARedirectOnTheSameServerSendsTheFileAgainWithThePartsKept) {
  m_peer.Add(RawHttpPeer::Answering(302, "", "Location: " + m_peer.Url("/second") + "\r\n"));
  m_peer.Add(RawHttpPeer::Answering(303, "", "Location: /third\r\n"));
  m_peer.Add(RawHttpPeer::Answering(201, "stored"));
  CComPtr<IStream> answer;
  ASSERT_EQ(Upload("/first", &answer.p, HTTPFILE_MODE_SENT_IS_ENOUGH), S_OK);
  EXPECT_EQ(uploadtest::StreamBytes(answer), "stored");
  const std::vector<RawRequest> requests = m_peer.Requests();
  ASSERT_EQ(requests.size(), 3u);
  EXPECT_EQ(requests[1].target, "/second");
  EXPECT_EQ(requests[2].target, "/third");
  const std::string closing = "\r\n--" + B() + "--\r\n";
  EXPECT_EQ(requests[0].body, DefaultMultipartBody(B(), "answer.txt", "payload"));
  EXPECT_EQ(requests[1].body, requests[0].body + closing);
  EXPECT_EQ(requests[2].body, requests[1].body + closing);
  for (const RawRequest& request : requests) {
    EXPECT_EQ(request.method, "POST");
    EXPECT_EQ(request.Header("Content-Length"), std::to_string(request.body.size()));
  }
}

TEST_F(HttpFileUploadAnswer, AReSendKeepsTheCallersModeBits) {
  m_peer.Add(RawHttpPeer::Answering(301, "", "Location: /moved\r\n"));
  m_file.SetUploadStartOffset(3);
  ASSERT_EQ(m_file.UploadFile(m_peer.WideUrl("/put").c_str(), m_path, nullptr, FALSE, u"",
                              HTTPFILE_MODE_PUT | HTTPFILE_MODE_FROM_OFFSET),
            S_OK);
  const std::vector<RawRequest> requests = m_peer.Requests();
  ASSERT_EQ(requests.size(), 2u);
  for (const RawRequest& request : requests) {
    EXPECT_EQ(request.method, "PUT");
    EXPECT_EQ(request.body, "load");
  }
  EXPECT_EQ(requests[1].target, "/moved");
}

TEST_F(HttpFileUploadAnswer, ARedirectLoopEndsWithAFailureInsteadOfTheStack) {
  m_peer.SetDefault(RawHttpPeer::Answering(301, "", "Location: " + m_peer.Url("/again") + "\r\n"));
  const HRESULT hr = m_file.UploadFile(m_peer.WideUrl("/again").c_str(), m_path, nullptr, FALSE, u"", 0);
  EXPECT_EQ(hr, HRESULT_FROM_WIN32(ERROR_HTTP_REDIRECT_FAILED));
  EXPECT_EQ(m_peer.RequestCount(), static_cast<size_t>(kMaxResendHops + 1));
}

TEST_F(HttpFileUploadAnswer, ARedirectToAnotherHostIsNotFollowedWithTheFile) {
  RawHttpPeer other;
  m_peer.Add(RawHttpPeer::Answering(302, "", "Location: http://localhost:" + std::to_string(other.Port()) + "/\r\n"));
  EXPECT_EQ(Upload("/", nullptr), E_FAIL);
  EXPECT_EQ(m_peer.RequestCount(), 1u);
  EXPECT_EQ(other.RequestCount(), 0u);
}

TEST_F(HttpFileUploadAnswer, ARedirectFromHttpsToHttpIsNotFollowed) {
  setenv("ORVEK_CA_FILE", testsupport::HttpTestServer::CaFile().c_str(), 1);
  testsupport::HttpTestServer secure(testsupport::HttpTestServer::Transport::kTls);
  const std::string plain = m_peer.Url("/plain");
  secure.Post("/secure", [plain](const httplib::Request&, httplib::Response& response) {
    response.status = 302;
    response.set_header("Location", plain);
  });
  httpfiletest::CapturedLog log;
  EXPECT_EQ(m_file.UploadFile(secure.WideUrl("/secure").c_str(), m_path, nullptr, TRUE, u"multipart/form-data", 0),
            E_FAIL);
  const std::u16string text = log.TakeText();
  unsetenv("ORVEK_CA_FILE");
  size_t posts = 0;
  for (const testsupport::RecordedRequest& request : secure.Requests()) posts += request.method == "POST" ? 1 : 0;
  EXPECT_EQ(posts, 1u) << Utf16ToUtf8(text);
  EXPECT_EQ(m_peer.RequestCount(), 0u);
}

TEST_F(HttpFileUploadAnswer, WithoutAutoRedirectTheAnswerIsTheTargetAsWideText) {
  const std::string target = m_peer.Url("/target?id=7");
  m_peer.Add(RawHttpPeer::Answering(302, "moved", "Location: " + target + "\r\n"));
  CComPtr<IStream> answer;
  ASSERT_EQ(Upload("/", &answer.p, HTTPFILE_MODE_NO_AUTO_REDIRECT), S_OK);
  const std::u16string wide = m_peer.WideUrl("/target?id=7");
  const std::string bytes(reinterpret_cast<const char*>(wide.data()), wide.size() * sizeof(char16_t));
  EXPECT_EQ(uploadtest::StreamBytes(answer), bytes);
  EXPECT_EQ(uploadtest::StreamPosition(answer), bytes.size());
  EXPECT_EQ(m_peer.Requests()[0].method, "POST");
}

TEST_F(HttpFileUploadAnswer, ARedirectWithoutATargetFails) {
  m_peer.Add(RawHttpPeer::Answering(301, "no location"));
  EXPECT_EQ(Upload("/", nullptr), E_FAIL);
  EXPECT_EQ(m_peer.RequestCount(), 1u);
}

TEST_F(HttpFileUploadAnswer, AProxyThatKeepsAskingEndsTheUploadWithAFailure) {
  testsupport::DefaultPortLock ports;
  webdialogtest::ScopedServerVisitDialog visit;
  m_peer.SetDefault(RawHttpPeer::Answering(407, "proxy"));
  const HRESULT hr = Upload("/", nullptr);
  // Either the browser's log-in fails, or it reaches the page and the re-sends run into their limit.
  EXPECT_TRUE(hr == E_FAIL || hr == HRESULT_FROM_WIN32(ERROR_HTTP_REDIRECT_FAILED)) << std::hex << hr;
  size_t posts = 0;
  for (const RawRequest& request : m_peer.Requests()) posts += request.method == "POST" ? 1 : 0;
  EXPECT_GE(posts, 1u);
  EXPECT_LE(posts, static_cast<size_t>(kMaxResendHops + 1));
}

TEST_F(HttpFileUploadAnswer, AnAnswerPastItsCapFailsAndIsNotHandedOut) {
  m_peer.Add(RawHttpPeer::Answering(200, std::string(kMaxResponseBodyBytes + 1, 'a')));
  CComPtr<IStream> answer;
  EXPECT_EQ(Upload("/", &answer.p), HRESULT_FROM_WIN32(ERROR_INSUFFICIENT_BUFFER));
  EXPECT_FALSE(answer);
}

// The servers the online check's probe was asked about, and its answer.
struct ProbeRecord {
  bool reachable = true;
  std::vector<std::u16string> urls;
};
ProbeRecord g_probe;

bool RecordingProbe(const CString& url) {
  g_probe.urls.push_back(Text(url));
  return g_probe.reachable;
}

struct OnlineRow {
  const char* name;
  bool reachable;
  HRESULT result;
  size_t requests;
};

class HttpFileUploadOnline : public HttpFileUploadAnswer, public ::testing::WithParamInterface<OnlineRow> {
 protected:
  HttpFileUploadOnline() : m_previous(SetServerReachableProbe(RecordingProbe)) { g_probe = {}; }
  ~HttpFileUploadOnline() override {
    SetServerReachableProbe(m_previous);
    SetInternetOfflineMode(false, false);
  }

 private:
  ServerReachableProbe m_previous;
};

TEST_P(HttpFileUploadOnline, TheCheckAsksAboutTheAddressBeforeAnythingIsSent) {
  const OnlineRow& row = GetParam();
  g_probe.reachable = row.reachable;
  EXPECT_EQ(Upload("/checked", nullptr, HTTPFILE_MODE_CHECK_ONLINE), row.result);
  ASSERT_FALSE(g_probe.urls.empty());
  EXPECT_EQ(g_probe.urls[0], m_peer.WideUrl("/checked"));
  EXPECT_EQ(m_peer.RequestCount(), row.requests);
  EXPECT_TRUE(m_boxes.boxes.empty());
}

INSTANTIATE_TEST_SUITE_P(Rows, HttpFileUploadOnline,
                         ::testing::Values(OnlineRow{"Reachable", true, S_OK, 1},
                                           OnlineRow{"Offline", false, QSA_E_NOT_CONNECTED, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

class HttpFileUploadProgress : public uploadtest::UploadTest {
 protected:
  HttpFileUploadProgress() {
    SetInternetSetting(u"BufferSize", 1000);
    // Below every elapsed time, so each chunk reports.
    SetInternetSetting(u"CallbackTimeout", -1);
  }
  RawHttpPeer m_peer;
  uploadtest::ProgressOwner m_owner;
};

TEST_F(HttpFileUploadProgress, ReportsEachChunkInOrderEndingAt100) {
  CRkHttpFile file(&m_owner, u"", u"");
  ASSERT_EQ(file.UploadFile(m_peer.WideUrl().c_str(), WriteLocalFile(u"p.bin", std::string(10000, 'p')), nullptr,
                            FALSE, u"", 0),
            S_OK);
  EXPECT_EQ(m_owner.m_percents, (std::vector<int>{10, 20, 30, 40, 50, 60, 70, 80, 90, 100}));
  EXPECT_EQ(m_owner.m_downloadCalls, 0);
}

TEST_F(HttpFileUploadProgress, AFailingSlotStopsTheUploadWithItsResult) {
  m_owner.m_result = E_ABORT;
  CRkHttpFile file(&m_owner, u"", u"");
  EXPECT_EQ(file.UploadFile(m_peer.WideUrl().c_str(), WriteLocalFile(u"a.bin", std::string(10000, 'a')), nullptr,
                            FALSE, u"", 0),
            E_ABORT);
  EXPECT_EQ(m_owner.m_percents, std::vector<int>{10});
  const std::vector<RawRequest> requests = uploadtest::AwaitRequests(m_peer, 1);
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].Header("Content-Length"), "10000");
  EXPECT_LT(requests[0].bodyBytes, 10000u);
}

// The process-wide send time-out that new sessions start from, for the test's lifetime.
class ScopedSendTimeout {
 public:
  explicit ScopedSendTimeout(DWORD milliseconds) {
    DWORD size = sizeof m_saved;
    InternetQueryOptionW(nullptr, INTERNET_OPTION_SEND_TIMEOUT, &m_saved, &size);
    InternetSetOptionW(nullptr, INTERNET_OPTION_SEND_TIMEOUT, &milliseconds, sizeof milliseconds);
  }
  ~ScopedSendTimeout() { InternetSetOptionW(nullptr, INTERNET_OPTION_SEND_TIMEOUT, &m_saved, sizeof m_saved); }
  ScopedSendTimeout(const ScopedSendTimeout&) = delete;
  ScopedSendTimeout& operator=(const ScopedSendTimeout&) = delete;

 private:
  DWORD m_saved = 0;
};

struct TimeoutRow {
  const char* name;
  DWORD mode;
  HRESULT result;
};

class HttpFileUploadAnswerTimeout : public uploadtest::UploadTest, public ::testing::WithParamInterface<TimeoutRow> {};

TEST_P(HttpFileUploadAnswerTimeout, AfterTheWholeBodyIsAFailureOfItsOwn) {
  const TimeoutRow& row = GetParam();
  SetInternetSetting(u"TimeoutReceive", 300);
  RawHttpPeer peer;
  peer.SetDefault({RawHttpPeer::Behaviour::kSilentAfterBody, "", 0});
  CRkHttpFile file;
  const HRESULT hr =
      file.UploadFile(peer.WideUrl().c_str(), WriteLocalFile(u"t.bin", "timeout"), nullptr, TRUE, u"multipart/form-data",
                      row.mode);
  EXPECT_EQ(hr, row.result);
  EXPECT_TRUE(FAILED(hr));
  EXPECT_EQ(file.GetTransferStatus().m_bytesDone, file.GetTransferStatus().m_bytesTotal);
  const std::vector<RawRequest> requests = peer.Requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].Header("Content-Length"), std::to_string(requests[0].bodyBytes));
}

INSTANTIATE_TEST_SUITE_P(
    Rows, HttpFileUploadAnswerTimeout,
    ::testing::Values(TimeoutRow{"SentIsEnough", HTTPFILE_MODE_SENT_IS_ENOUGH, QSA_E_UPLOAD_ANSWER_TIMEOUT},
                      TimeoutRow{"Plain", 0, QSA_E_INTERNET_BASE | ERROR_INTERNET_TIMEOUT}),
    [](const auto& info) { return std::string(info.param.name); });

class HttpFileUploadSendTimeout : public uploadtest::UploadTest {};

TEST_F(HttpFileUploadSendTimeout, IsTheLayersTimeOutEvenWhenSentIsEnough) {
  SetInternetSetting(u"TimeoutReceive", 300);
  ScopedSendTimeout sendTimeout(300);
  RawHttpPeer peer(4096);
  peer.SetDefault({RawHttpPeer::Behaviour::kStopReading, "", 0});
  CRkHttpFile file;
  const HRESULT hr = file.UploadFile(peer.WideUrl().c_str(), WriteLocalFile(u"big.bin", std::string(16 << 20, 'b')),
                                     nullptr, FALSE, u"", HTTPFILE_MODE_SENT_IS_ENOUGH);
  EXPECT_EQ(hr, QSA_E_INTERNET_BASE | ERROR_INTERNET_TIMEOUT);
  EXPECT_LT(file.GetTransferStatus().m_bytesDone, file.GetTransferStatus().m_bytesTotal);
}

TEST(HttpFileUploadResults, TheAnswerTimeOutIsAFailureOfItsOwn) {
  EXPECT_TRUE(FAILED(QSA_E_UPLOAD_ANSWER_TIMEOUT));
  EXPECT_NE(QSA_E_UPLOAD_ANSWER_TIMEOUT, QSA_E_INTERNET_BASE | ERROR_INTERNET_TIMEOUT);
  EXPECT_NE(QSA_E_UPLOAD_ANSWER_TIMEOUT, QSA_E_NOT_CONNECTED);
}

}  // namespace
