#include "qsa/transport/InternetSession.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/kernel/Process.h"
#include "platform/types/WideString.h"
#include "platform/ui/MessageLoop.h"
#include "platform/ui/MessagePost.h"
#include "platform/ui/WindowMessages.h"
#include "support/HttpTestServer.h"
#include "qsa/transport/HttpFileTestSupport.h"

namespace {

std::u16string Text(const CString& text) { return std::u16string(text.GetString(), text.GetLength()); }

bool Contains(const std::u16string& text, const std::u16string& part) { return text.find(part) != std::u16string::npos; }

bool ThreadMessageWaiting() {
  MSG message = {};
  return PeekMessageW(&message, nullptr, 0, 0, PM_NOREMOVE) != FALSE;
}

struct StatusCase {
  const char* name;
  DWORD status;
  std::vector<BYTE> information;
  const char16_t* text;
  BOOL logged;
};

std::vector<BYTE> WideBytes(const std::u16string& text) {
  const auto* bytes = reinterpret_cast<const BYTE*>(text.c_str());
  return std::vector<BYTE>(bytes, bytes + (text.size() + 1) * sizeof(char16_t));
}

std::vector<BYTE> NarrowBytes(const std::string& text, size_t skip = 0) {
  std::vector<BYTE> bytes(skip, 0x02);
  bytes.insert(bytes.end(), text.begin(), text.end());
  bytes.push_back(0);
  return bytes;
}

std::vector<BYTE> NumberBytes(DWORD value) {
  const auto* bytes = reinterpret_cast<const BYTE*>(&value);
  return std::vector<BYTE>(bytes, bytes + sizeof value);
}

std::vector<BYTE> AsyncResultBytes(DWORD_PTR result, DWORD error) {
  INTERNET_ASYNC_RESULT record = {};
  record.dwResult = result;
  record.dwError = error;
  const auto* bytes = reinterpret_cast<const BYTE*>(&record);
  return std::vector<BYTE>(bytes, bytes + sizeof record);
}

class StatusText : public ::testing::TestWithParam<StatusCase> {};

TEST_P(StatusText, IsMadeFromCodeAndInformation) {
  const StatusCase& row = GetParam();
  CRkInternetSession session(u"StatusText");
  std::vector<BYTE> information = row.information;
  BOOL logged = !row.logged;
  const CString text = session.FormatStatus(row.status, information.empty() ? nullptr : information.data(),
                                            static_cast<DWORD>(information.size()), &logged);
  EXPECT_EQ(Text(text), row.text);
  EXPECT_EQ(logged, row.logged);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, StatusText,
    ::testing::Values(
        StatusCase{"ResolvingName", 10, WideBytes(u"example.test"), u"Resolving name 'example.test'", TRUE},
        StatusCase{"NameResolved", 11, NarrowBytes("127.0.0.1"), u"Name resolved '127.0.0.1'", TRUE},
        StatusCase{"Connecting", 20, NarrowBytes("10.0.0.7", 2), u"Connecting to socket address '10.0.0.7'", TRUE},
        StatusCase{"ConnectingWithout", 20, {}, u"Connecting to socket address ''", TRUE},
        StatusCase{"Connected", 21, NarrowBytes("10.0.0.7", 2), u"Connected to socket address", TRUE},
        StatusCase{"Sending", 30, {}, u"Sending request", FALSE},
        StatusCase{"Sent", 31, NumberBytes(512), u"Request sent 512", FALSE},
        StatusCase{"SentWithout", 31, {}, u"Request sent 0", FALSE},
        StatusCase{"Receiving", 40, {}, u"Receiving response", FALSE},
        StatusCase{"Received", 41, NumberBytes(9), u"Response received", FALSE},
        StatusCase{"Closing", 50, {}, u"Closing the connection to the server", TRUE},
        StatusCase{"Closed", 51, {}, u"Connection to the server closed", TRUE},
        StatusCase{"Proxy", 80, {}, u"Proxy detected", TRUE},
        StatusCase{"CompleteWithRecord", 100, AsyncResultBytes(0x1234ABCD, 12002),
                   u"Request complete, dwResult = 1234ABCD, dwError = 00002EE2", TRUE},
        StatusCase{"CompleteWithout", 100, NumberBytes(1), u"Request complete", TRUE},
        StatusCase{"Redirect", 110, WideBytes(u"http://127.0.0.1/"), u"Being redirected", TRUE},
        StatusCase{"Unknown", 4711, {}, u"Unknown status: 4711", TRUE}),
    [](const ::testing::TestParamInfo<StatusCase>& info) { return std::string(info.param.name); });

TEST(InternetSessionStatus, HandleTextsNameTheSessionsOwnHandle) {
  CRkInternetSession session(u"HandleTexts");
  ASSERT_NE(session.GetHandle(), nullptr);
  CString expected;
  expected.Format(u"%8.8X", static_cast<DWORD>(reinterpret_cast<DWORD_PTR>(session.GetHandle())));
  BOOL logged = FALSE;
  EXPECT_EQ(Text(session.FormatStatus(INTERNET_STATUS_HANDLE_CREATED, nullptr, 0, &logged)),
            u"Handle created " + Text(expected));
  EXPECT_EQ(Text(session.FormatStatus(INTERNET_STATUS_HANDLE_CLOSING, nullptr, 0, &logged)),
            u"Handle closed " + Text(expected));
}

TEST(InternetSessionStatus, LoggedStatusIsOneNotifyStatusBlockAndPumpsMessages) {
  httpfiletest::CapturedLog log;
  CRkInternetSession session(u"Logged");
  log.Take();
  ASSERT_TRUE(PostThreadMessageW(GetCurrentThreadId(), WM_APP + 1, 0, 0));
  session.OnStatusCallback(session.GetHandle(), session.GetContext(), INTERNET_STATUS_REDIRECT, nullptr, 0);
  EXPECT_FALSE(ThreadMessageWaiting());
  const std::vector<std::u16string> lines = log.Take();
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(lines[0].rfind(u"\tLOG_WRITE[File: ", 0), 0u) << Utf16ToUtf8(lines[0]);
  EXPECT_EQ(lines[1], u"\tNotifyStatus(Being redirected)");
}

TEST(InternetSessionStatus, SendingNotificationsWriteNothingButPumpMessages) {
  httpfiletest::CapturedLog log;
  CRkInternetSession session(u"Silent");
  log.Take();
  for (DWORD status : {INTERNET_STATUS_SENDING_REQUEST, INTERNET_STATUS_REQUEST_SENT,
                       INTERNET_STATUS_RECEIVING_RESPONSE, INTERNET_STATUS_RESPONSE_RECEIVED}) {
    ASSERT_TRUE(PostThreadMessageW(GetCurrentThreadId(), WM_APP + 2, 0, 0));
    session.OnStatusCallback(session.GetHandle(), session.GetContext(), status, nullptr, 0);
    EXPECT_FALSE(ThreadMessageWaiting()) << status;
  }
  EXPECT_TRUE(log.Take().empty());
}

TEST(InternetSessionStatus, RequestCompleteIsRemembered) {
  CRkInternetSession session(u"Complete");
  EXPECT_FALSE(session.IsRequestComplete());
  session.OnStatusCallback(session.GetHandle(), session.GetContext(), INTERNET_STATUS_REQUEST_COMPLETE, nullptr, 0);
  EXPECT_TRUE(session.IsRequestComplete());
}

TEST(InternetSessionOptions, ConnectTimeoutAndRetriesComeFromTheSettings) {
  CRkInternetSession session(u"Options");
  DWORD value = 0;
  DWORD size = sizeof value;
  ASSERT_TRUE(InternetQueryOptionW(session, INTERNET_OPTION_CONNECT_TIMEOUT, &value, &size));
  EXPECT_EQ(value, 20000u);
  size = sizeof value;
  ASSERT_TRUE(InternetQueryOptionW(session, INTERNET_OPTION_CONNECT_RETRIES, &value, &size));
  EXPECT_EQ(value, 3u);
}

TEST(InternetSessionRequest, NotificationsOfARealRequestReachTheLog) {
  testsupport::HttpTestServer server;
  server.Get("/page", [](const httplib::Request&, httplib::Response& response) {
    response.set_content("hello", "text/plain");
  });
  httpfiletest::CapturedLog log;
  std::u16string all;
  {
    CRkInternetSession session(u"RealRequest");
    const std::u16string url = server.WideUrl("/page");
    HINTERNET request = InternetOpenUrlW(session, url.c_str(), nullptr, 0, 0, session.GetContext());
    ASSERT_NE(request, nullptr);
    char body[16] = {};
    DWORD read = 0;
    ASSERT_TRUE(InternetReadFile(request, body, sizeof body, &read));
    EXPECT_EQ(std::string(body, read), "hello");
    InternetCloseHandle(request);
  }
  all = log.TakeText();
  EXPECT_TRUE(Contains(all, u"NotifyStatus(Connecting to socket address '127.0.0.1')")) << Utf16ToUtf8(all);
  EXPECT_TRUE(Contains(all, u"NotifyStatus(Connected to socket address)")) << Utf16ToUtf8(all);
  EXPECT_FALSE(Contains(all, u"Sending request"));
}

TEST(InternetSessionRequest, NotificationWithAForeignContextIsDropped) {
  httpfiletest::CapturedLog log;
  CRkInternetSession session(u"Foreign");
  const INTERNET_STATUS_CALLBACK callback = InternetSetStatusCallbackW(session, nullptr);
  ASSERT_NE(callback, nullptr);
  ASSERT_NE(callback, INTERNET_INVALID_STATUS_CALLBACK);
  log.Take();
  int stranger = 0;
  callback(session, reinterpret_cast<DWORD_PTR>(&stranger), INTERNET_STATUS_REDIRECT, nullptr, 0);
  EXPECT_TRUE(log.Take().empty());
  callback(session, session.GetContext(), INTERNET_STATUS_REDIRECT, nullptr, 0);
  EXPECT_FALSE(log.Take().empty());
}

// Writes into memory what a request object would send.
struct ByteSink {
  std::string bytes;
  int writes = 0;
  void Write(const void* data, UINT count) {
    bytes.append(static_cast<const char*>(data), count);
    ++writes;
  }
};

TEST(Utf8Text, WriteUtf8StringWritesTheBytesWithoutTerminator) {
  ByteSink sink;
  WriteUtf8String(&sink, CString(u"\u00e4b"));
  EXPECT_EQ(sink.bytes, "\xC3\xA4" "b");
  EXPECT_EQ(GetUtf8Length(CString(u"\u00e4b")), 3u);
}

TEST(Utf8Text, NothingForEmptyTextOrNullFile) {
  ByteSink sink;
  WriteUtf8String(&sink, CString());
  EXPECT_EQ(sink.writes, 0);
  WriteUtf8String(static_cast<ByteSink*>(nullptr), CString(u"x"));
  EXPECT_EQ(GetUtf8Length(CString()), 0u);
  EXPECT_EQ(GetUtf8Length(CString(u"\U0001F600")), 4u);
}

}  // namespace

namespace {

TEST(InternetSessionStatus, StatusTextsPassTheRedactionBeforeTheLog) {
  httpfiletest::CapturedLog log;
  CRkInternetSession session(u"Redacted");
  log.Take();
  session.NotifyStatus(u"Resolving name 'http://user:topsecret@127.0.0.1/'");
  const std::u16string text = log.TakeText();
  EXPECT_NE(text.find(u"NotifyStatus(Resolving name"), std::u16string::npos) << Utf16ToUtf8(text);
  EXPECT_EQ(text.find(u"topsecret"), std::u16string::npos) << Utf16ToUtf8(text);
}

}  // namespace
