// Status notifications: their order for a new and a kept connection, their handles, contexts and information, the
// closing of handles below a closed one, handles without a context, inheritance of the callback, and completions
// of failed sends and of InternetOpenUrlW.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "InetTestSupport.h"

namespace {

using inettest::Handle;

struct Notification {
  HINTERNET handle;
  DWORD_PTR context;
  DWORD status;
  std::vector<unsigned char> information;

  INTERNET_ASYNC_RESULT Result() const {
    INTERNET_ASYNC_RESULT result{};
    if (information.size() == sizeof result) std::memcpy(&result, information.data(), sizeof result);
    return result;
  }
  DWORD Number() const {
    DWORD number = 0;
    if (information.size() == sizeof number) std::memcpy(&number, information.data(), sizeof number);
    return number;
  }
};

std::vector<Notification> g_notifications;

void CALLBACK Record(HINTERNET handle, DWORD_PTR context, DWORD status, LPVOID information, DWORD length) {
  const unsigned char* bytes = static_cast<const unsigned char*>(information);
  g_notifications.push_back(
      Notification{handle, context, status, std::vector<unsigned char>(bytes, bytes == nullptr ? bytes : bytes + length)});
}

std::vector<DWORD> Statuses(HINTERNET handle) {
  std::vector<DWORD> statuses;
  for (const Notification& notification : g_notifications) {
    if (notification.handle == handle) statuses.push_back(notification.status);
  }
  return statuses;
}

const Notification* First(DWORD status) {
  for (const Notification& notification : g_notifications) {
    if (notification.status == status) return &notification;
  }
  return nullptr;
}

class StatusCallbackTest : public inettest::InetTest {
 protected:
  void SetUp() override {
    InetTest::SetUp();
    server_.Get("/s", [](const httplib::Request&, httplib::Response& response) { response.set_content("s", "text/plain"); });
    g_notifications.clear();
    EXPECT_EQ(InternetSetStatusCallbackW(session_.get(), Record), nullptr);
  }
};

TEST_F(StatusCallbackTest, ANewConnectionIsReportedStepByStepAndAKeptOneIsNot) {
  Handle connection = inettest::Connect(session_.get(), server_.Port(), 11);
  Handle first = inettest::OpenRequest(connection.get(), u"GET", u"/s", 0, 22);
  ASSERT_TRUE(HttpSendRequestW(first.get(), nullptr, 0, nullptr, 0));
  inettest::ReadAll(first.get());

  EXPECT_EQ(Statuses(connection.get()), std::vector<DWORD>{INTERNET_STATUS_HANDLE_CREATED});
  const std::vector<DWORD> fresh{INTERNET_STATUS_HANDLE_CREATED,      INTERNET_STATUS_RESOLVING_NAME,
                                 INTERNET_STATUS_NAME_RESOLVED,       INTERNET_STATUS_CONNECTING_TO_SERVER,
                                 INTERNET_STATUS_CONNECTED_TO_SERVER, INTERNET_STATUS_SENDING_REQUEST,
                                 INTERNET_STATUS_REQUEST_SENT,        INTERNET_STATUS_RECEIVING_RESPONSE,
                                 INTERNET_STATUS_RESPONSE_RECEIVED,   INTERNET_STATUS_REQUEST_COMPLETE};
  EXPECT_EQ(Statuses(first.get()), fresh);
  for (const Notification& notification : g_notifications) {
    EXPECT_EQ(notification.context, notification.handle == connection.get() ? 11u : 22u);
  }
  const Notification* created = First(INTERNET_STATUS_HANDLE_CREATED);
  ASSERT_NE(created, nullptr);
  EXPECT_EQ(created->Result().dwResult, reinterpret_cast<DWORD_PTR>(connection.get()));
  const Notification* resolving = First(INTERNET_STATUS_RESOLVING_NAME);
  EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(resolving->information.data())), u"127.0.0.1");
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(First(INTERNET_STATUS_NAME_RESOLVED)->information.data())),
            "127.0.0.1");
  // Readers take the address as text two bytes into the socket address.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(First(INTERNET_STATUS_CONNECTING_TO_SERVER)->information.data() + 2)),
            "127.0.0.1");
  EXPECT_GT(First(INTERNET_STATUS_REQUEST_SENT)->Number(), 0u);
  EXPECT_GT(First(INTERNET_STATUS_RESPONSE_RECEIVED)->Number(), 0u);
  const INTERNET_ASYNC_RESULT complete = First(INTERNET_STATUS_REQUEST_COMPLETE)->Result();
  EXPECT_EQ(complete.dwResult, static_cast<DWORD_PTR>(TRUE));
  EXPECT_EQ(complete.dwError, 0u);

  g_notifications.clear();
  Handle second = inettest::OpenRequest(connection.get(), u"GET", u"/s", 0, 33);
  ASSERT_TRUE(HttpSendRequestW(second.get(), nullptr, 0, nullptr, 0));
  EXPECT_EQ(Statuses(second.get()),
            (std::vector<DWORD>{INTERNET_STATUS_HANDLE_CREATED, INTERNET_STATUS_SENDING_REQUEST,
                                INTERNET_STATUS_REQUEST_SENT, INTERNET_STATUS_RECEIVING_RESPONSE,
                                INTERNET_STATUS_RESPONSE_RECEIVED, INTERNET_STATUS_REQUEST_COMPLETE}));
}

TEST_F(StatusCallbackTest, ClosingAHandleClosesWhatHangsBelowItFirst) {
  HINTERNET connection = InternetConnectW(session_.get(), u"127.0.0.1", static_cast<INTERNET_PORT>(server_.Port()),
                                          nullptr, nullptr, INTERNET_SERVICE_HTTP, 0, 11);
  HINTERNET request = HttpOpenRequestW(connection, u"GET", u"/s", nullptr, nullptr, nullptr, 0, 22);
  g_notifications.clear();
  ASSERT_TRUE(InternetCloseHandle(connection));
  ASSERT_EQ(g_notifications.size(), 2u);
  EXPECT_EQ(g_notifications[0].handle, request);
  EXPECT_EQ(g_notifications[0].context, 22u);
  EXPECT_EQ(g_notifications[1].handle, connection);
  EXPECT_EQ(g_notifications[1].context, 11u);
  for (const Notification& notification : g_notifications) {
    EXPECT_EQ(notification.status, static_cast<DWORD>(INTERNET_STATUS_HANDLE_CLOSING));
    HINTERNET closed = nullptr;
    ASSERT_EQ(notification.information.size(), sizeof closed);
    std::memcpy(&closed, notification.information.data(), sizeof closed);
    EXPECT_EQ(closed, notification.handle);
  }
  EXPECT_FALSE(InternetCloseHandle(request));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
}

TEST_F(StatusCallbackTest, HandlesWithoutContextAndHandlesMadeBeforeTheCallbackAreSilent) {
  Handle quiet = inettest::OpenRequest(connection_.get(), u"GET", u"/s", 0, 0);
  ASSERT_TRUE(HttpSendRequestW(quiet.get(), nullptr, 0, nullptr, 0));
  EXPECT_TRUE(Statuses(quiet.get()).empty());

  Handle connection = inettest::Connect(session_.get(), server_.Port(), 5);
  EXPECT_EQ(InternetSetStatusCallbackW(session_.get(), nullptr), Record);
  Handle later = inettest::Connect(session_.get(), server_.Port(), 6);
  Handle heard = inettest::OpenRequest(connection.get(), u"GET", u"/s", 0, 7);
  Handle unheard = inettest::OpenRequest(later.get(), u"GET", u"/s", 0, 8);
  EXPECT_FALSE(Statuses(heard.get()).empty());
  EXPECT_TRUE(Statuses(unheard.get()).empty());
  EXPECT_EQ(InternetSetStatusCallbackW(reinterpret_cast<HINTERNET>(0x77), Record), INTERNET_INVALID_STATUS_CALLBACK);
}

TEST_F(StatusCallbackTest, CompletionsCarryTheResult) {
  Handle refused = inettest::Connect(session_.get(), testsupport::UnusedPort(), 1);
  Handle failing = inettest::OpenRequest(refused.get(), u"GET", u"/", 0, 2);
  EXPECT_FALSE(HttpSendRequestW(failing.get(), nullptr, 0, nullptr, 0));
  const Notification* failed = First(INTERNET_STATUS_REQUEST_COMPLETE);
  ASSERT_NE(failed, nullptr);
  EXPECT_EQ(failed->Result().dwResult, static_cast<DWORD_PTR>(FALSE));
  EXPECT_EQ(failed->Result().dwError, static_cast<DWORD>(ERROR_INTERNET_CANNOT_CONNECT));

  g_notifications.clear();
  const std::u16string url = server_.WideUrl("/s");
  Handle opened(InternetOpenUrlW(session_.get(), url.c_str(), nullptr, 0, 0, 44));
  ASSERT_NE(opened, nullptr);
  const std::vector<DWORD> statuses = Statuses(opened.get());
  ASSERT_FALSE(statuses.empty());
  EXPECT_EQ(statuses.front(), static_cast<DWORD>(INTERNET_STATUS_HANDLE_CREATED));
  EXPECT_EQ(statuses.back(), static_cast<DWORD>(INTERNET_STATUS_REQUEST_COMPLETE));
  EXPECT_EQ(First(INTERNET_STATUS_REQUEST_COMPLETE)->Result().dwResult, reinterpret_cast<DWORD_PTR>(opened.get()));
  EXPECT_EQ(First(INTERNET_STATUS_REQUEST_COMPLETE)->context, 44u);
}

TEST_F(StatusCallbackTest, AnAsynchronousSessionCompletesEveryCallAtOnce) {
  Handle async = inettest::OpenSession(INTERNET_FLAG_ASYNC);
  ASSERT_NE(async, nullptr);
  InternetSetStatusCallbackW(async.get(), Record);
  g_notifications.clear();
  const std::u16string url = server_.WideUrl("/s");
  Handle opened(InternetOpenUrlW(async.get(), url.c_str(), nullptr, 0,
                                 INTERNET_FLAG_RELOAD | INTERNET_FLAG_ASYNC | INTERNET_FLAG_PASSIVE, 9));
  ASSERT_NE(opened, nullptr) << GetLastError();
  const Notification* created = First(INTERNET_STATUS_HANDLE_CREATED);
  ASSERT_NE(created, nullptr);
  EXPECT_EQ(created->Result().dwResult, reinterpret_cast<DWORD_PTR>(opened.get()));
  ASSERT_NE(First(INTERNET_STATUS_REQUEST_COMPLETE), nullptr);
  char buffer[16];
  DWORD read = 0;
  ASSERT_TRUE(InternetReadFile(opened.get(), buffer, sizeof buffer, &read)) << GetLastError();
  EXPECT_EQ(std::string(buffer, read), "s");
}

}  // namespace
