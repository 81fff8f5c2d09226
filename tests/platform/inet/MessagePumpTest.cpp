// A call that waits for the network keeps the calling thread's windows alive: posted messages and timers are
// dispatched during the call, a quit request is left for the thread's own loop, and a window procedure that works
// on the waiting request from inside the call is answered sensibly.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include "InetTestSupport.h"
#include "platform/ui/MessageLoop.h"
#include "platform/ui/MessagePost.h"
#include "platform/ui/Timers.h"
#include "platform/ui/Window.h"
#include "platform/ui/WindowClass.h"
#include "platform/ui/WindowMessages.h"
#include "platform/ui/WindowProcedure.h"

namespace {

using inettest::Handle;

constexpr UINT kPing = WM_APP + 1;
constexpr UINT kReadInside = WM_APP + 2;
constexpr UINT kCloseInside = WM_APP + 3;

// What the window saw, and what the test lets it do.
struct WindowState {
  bool inCall = false;
  std::shared_ptr<std::atomic<bool>> answered;
  std::vector<bool> pingsDuringCall;
  int timersDuringCall = 0;
  HINTERNET request = nullptr;
  DWORD readError = 0;
  DWORD queryError = 0;
};

WindowState g_window;

LRESULT CALLBACK WindowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case kPing:
      g_window.pingsDuringCall.push_back(g_window.inCall && !*g_window.answered);
      return 0;
    case WM_TIMER:
      if (g_window.inCall) ++g_window.timersDuringCall;
      return 0;
    case kReadInside: {
      char buffer[8];
      DWORD read = 0;
      if (!InternetReadFile(g_window.request, buffer, sizeof buffer, &read)) g_window.readError = GetLastError();
      DWORD length = sizeof buffer;
      if (!HttpQueryInfoW(g_window.request, HTTP_QUERY_STATUS_CODE, buffer, &length, nullptr)) {
        g_window.queryError = GetLastError();
      }
      return 0;
    }
    case kCloseInside:
      InternetCloseHandle(g_window.request);
      return 0;
    default:
      return DefWindowProcW(window, message, wParam, lParam);
  }
}

class MessagePumpTest : public inettest::InetTest {
 protected:
  void SetUp() override {
    InetTest::SetUp();
    g_window = WindowState{};
    g_window.answered = answered_;
    const auto answered = answered_;
    server_.Get("/slow", [answered](const httplib::Request&, httplib::Response& response) {
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
      *answered = true;
      response.set_content("late", "text/plain");
    });
    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = WindowProcedure;
    windowClass.lpszClassName = u"InetPumpTestWindow";
    RegisterClassW(&windowClass);
    window_ = CreateWindowExW(0, u"InetPumpTestWindow", u"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
    ASSERT_NE(window_, nullptr);
  }
  void TearDown() override {
    DestroyWindow(window_);
    UnregisterClassW(u"InetPumpTestWindow", nullptr);
  }

  // Sends the slow request with the window's call flag set around it; the send's result.
  BOOL SendSlow(HINTERNET request) {
    g_window.inCall = true;
    const BOOL sent = HttpSendRequestW(request, nullptr, 0, nullptr, 0);
    g_window.inCall = false;
    return sent;
  }

  std::shared_ptr<std::atomic<bool>> answered_ = std::make_shared<std::atomic<bool>>(false);
  HWND window_ = nullptr;
};

TEST_F(MessagePumpTest, PostedMessagesAndTimersAreDispatchedWhileTheRequestWaits) {
  ASSERT_TRUE(PostMessageW(window_, kPing, 0, 0));
  ASSERT_NE(SetTimer(window_, 1, 20, nullptr), 0u);
  Handle request = inettest::OpenRequest(connection_.get(), u"GET", u"/slow");
  ASSERT_TRUE(SendSlow(request.get())) << GetLastError();
  KillTimer(window_, 1);
  EXPECT_EQ(inettest::ReadAll(request.get()), "late");
  EXPECT_EQ(g_window.pingsDuringCall, std::vector<bool>{true});
  EXPECT_GE(g_window.timersDuringCall, 2);
}

TEST_F(MessagePumpTest, AQuitRequestIsLeftForTheThreadsOwnLoop) {
  ASSERT_TRUE(PostMessageW(window_, kPing, 0, 0));
  PostQuitMessage(3);
  Handle request = inettest::OpenRequest(connection_.get(), u"GET", u"/slow");
  ASSERT_TRUE(SendSlow(request.get())) << GetLastError();
  EXPECT_EQ(g_window.pingsDuringCall, std::vector<bool>{true});
  MSG message{};
  ASSERT_TRUE(PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(message.message, static_cast<UINT>(WM_QUIT));
  EXPECT_EQ(message.wParam, 3u);
}

TEST_F(MessagePumpTest, AWindowWorkingOnTheWaitingRequestIsAnswered) {
  Handle request = inettest::OpenRequest(connection_.get(), u"GET", u"/slow");
  g_window.request = request.get();
  ASSERT_TRUE(PostMessageW(window_, kReadInside, 0, 0));
  ASSERT_TRUE(SendSlow(request.get())) << GetLastError();
  EXPECT_EQ(g_window.readError, static_cast<DWORD>(ERROR_INTERNET_INCORRECT_HANDLE_STATE));
  EXPECT_EQ(g_window.queryError, static_cast<DWORD>(ERROR_INTERNET_INCORRECT_HANDLE_STATE));
  EXPECT_EQ(inettest::ReadAll(request.get()), "late");
}

TEST_F(MessagePumpTest, AWindowClosingTheWaitingRequestEndsTheCall) {
  HINTERNET request = HttpOpenRequestW(connection_.get(), u"GET", u"/slow", nullptr, nullptr, nullptr, 0, 0);
  g_window.request = request;
  ASSERT_TRUE(PostMessageW(window_, kCloseInside, 0, 0));
  EXPECT_FALSE(SendSlow(request));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INTERNET_OPERATION_CANCELLED));
  EXPECT_FALSE(*answered_);
}

}  // namespace
