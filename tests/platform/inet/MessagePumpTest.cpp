// A call that waits for the network keeps the calling thread's windows alive: posted messages and timers are
// dispatched during the call, a quit request is left for the thread's own loop, and a window procedure that works
// on the waiting request from inside the call is answered sensibly.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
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

// Holds the server's answer back until the test opens it, so the request is still waiting while the window works.
class AnswerGate {
 public:
  void Open() {
    std::lock_guard<std::mutex> hold(lock_);
    open_ = true;
    opened_.notify_all();
  }
  // Waits until opened, or for a limit long past any test's need so a broken pump ends in failures, not a hang.
  void Await() {
    std::unique_lock<std::mutex> hold(lock_);
    opened_.wait_for(hold, std::chrono::seconds(30), [this] { return open_; });
  }

 private:
  std::mutex lock_;  // guards open_
  std::condition_variable opened_;
  bool open_ = false;
};

// What the window saw, and what the test lets it do.
struct WindowState {
  bool inCall = false;
  std::shared_ptr<std::atomic<bool>> answered;
  std::shared_ptr<AnswerGate> gate;
  // When it holds after a message, the server may answer.
  std::function<bool()> answerWhen;
  std::vector<bool> pingsDuringCall;
  int timersDuringCall = 0;
  HINTERNET request = nullptr;
  bool workedInside = false;
  DWORD readError = 0;
  DWORD queryError = 0;
};

WindowState g_window;

LRESULT HandleMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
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
      g_window.workedInside = true;
      return 0;
    }
    case kCloseInside:
      InternetCloseHandle(g_window.request);
      return 0;
    default:
      return DefWindowProcW(window, message, wParam, lParam);
  }
}

LRESULT CALLBACK WindowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  const LRESULT result = HandleMessage(window, message, wParam, lParam);
  if (g_window.answerWhen && g_window.answerWhen()) g_window.gate->Open();
  return result;
}

class MessagePumpTest : public inettest::InetTest {
 protected:
  void SetUp() override {
    InetTest::SetUp();
    g_window = WindowState{};
    g_window.answered = answered_;
    g_window.gate = gate_;
    const auto answered = answered_;
    const auto gate = gate_;
    server_.Get("/slow", [answered, gate](const httplib::Request&, httplib::Response& response) {
      gate->Await();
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
    gate_->Open();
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
  std::shared_ptr<AnswerGate> gate_ = std::make_shared<AnswerGate>();
  HWND window_ = nullptr;
};

TEST_F(MessagePumpTest, PostedMessagesAndTimersAreDispatchedWhileTheRequestWaits) {
  ASSERT_TRUE(PostMessageW(window_, kPing, 0, 0));
  ASSERT_NE(SetTimer(window_, 1, 20, nullptr), 0u);
  g_window.answerWhen = [] { return !g_window.pingsDuringCall.empty() && g_window.timersDuringCall >= 2; };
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
  g_window.answerWhen = [] { return !g_window.pingsDuringCall.empty(); };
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
  g_window.answerWhen = [] { return g_window.workedInside; };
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
