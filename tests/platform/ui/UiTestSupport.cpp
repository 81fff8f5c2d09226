#include "UiTestSupport.h"

#include <chrono>
#include <memory>

#include "platform/ui/MessageQueue.h"

namespace uitest {

namespace {

// Guards g_handler, the answers of the running test.
std::mutex g_handlerLock;
Handler g_handler;

// A thread message that carries a pointer to work for a LoopThread.
constexpr UINT kRunWork = WM_APP + 0x3F0;

struct Work {
  const std::function<void()>* body;
  std::promise<void> done;
};

}  // namespace

void CallLog::Add(const Call& call) {
  std::lock_guard<std::mutex> hold(lock_);
  calls_.push_back(call);
}

std::vector<Call> CallLog::Calls() const {
  std::lock_guard<std::mutex> hold(lock_);
  return calls_;
}

std::vector<UINT> CallLog::MessagesOf(HWND window, const std::vector<UINT>& only) const {
  std::vector<UINT> messages;
  for (const Call& call : Calls()) {
    if (call.window != window) continue;
    if (only.empty() || std::find(only.begin(), only.end(), call.message) != only.end()) {
      messages.push_back(call.message);
    }
  }
  return messages;
}

std::vector<std::pair<HWND, UINT>> CallLog::Sequence(const std::vector<UINT>& only) const {
  std::vector<std::pair<HWND, UINT>> sequence;
  for (const Call& call : Calls()) {
    if (std::find(only.begin(), only.end(), call.message) != only.end()) {
      sequence.emplace_back(call.window, call.message);
    }
  }
  return sequence;
}

size_t CallLog::Count(HWND window, UINT message) const {
  size_t count = 0;
  for (const Call& call : Calls()) count += call.window == window && call.message == message;
  return count;
}

void CallLog::Clear() {
  std::lock_guard<std::mutex> hold(lock_);
  calls_.clear();
}

CallLog& Log() {
  static CallLog log;
  return log;
}

void SetHandler(Handler handler) {
  std::lock_guard<std::mutex> hold(g_handlerLock);
  g_handler = std::move(handler);
}

LRESULT CALLBACK RecordingProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  Log().Add(Call{window, message, wParam, lParam, GetCurrentThreadId()});
  Handler handler;
  {
    std::lock_guard<std::mutex> hold(g_handlerLock);
    handler = g_handler;
  }
  LRESULT result = 0;
  if (handler && handler(window, message, wParam, lParam, &result)) return result;
  return DefWindowProcW(window, message, wParam, lParam);
}

void UiTest::SetUp() {
  Log().Clear();
  SetHandler({});
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = RecordingProc;
  wc.cbWndExtra = kExtraBytes;
  wc.lpszClassName = kRecordingClass;
  ASSERT_NE(RegisterClassExW(&wc), 0) << GetLastError();
}

void UiTest::TearDown() {
  SetHandler({});
  EXPECT_TRUE(UnregisterClassW(kRecordingClass, nullptr)) << "windows of the test class are left: " << GetLastError();
}

HWND MakeWindow(LPCWSTR title, DWORD style, HWND parent, int id, RECT place) {
  return CreateWindowExW(0, kRecordingClass, title, style, place.left, place.top, place.right - place.left,
                         place.bottom - place.top, parent, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), nullptr,
                         nullptr);
}

void OnFreshThread(const std::function<void()>& body) { std::thread(body).join(); }

LoopThread::LoopThread() {
  std::promise<DWORD> started;
  std::future<DWORD> id = started.get_future();
  thread_ = std::thread([&started] {
    MSG message{};
    PeekMessageW(&message, nullptr, 0, 0, PM_NOREMOVE);
    started.set_value(GetCurrentThreadId());
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
      if (message.hwnd == nullptr && message.message == kRunWork) {
        auto* work = reinterpret_cast<Work*>(message.lParam);
        (*work->body)();
        work->done.set_value();
        continue;
      }
      TranslateMessage(&message);
      DispatchMessageW(&message);
    }
  });
  threadId_ = id.get();
}

LoopThread::~LoopThread() {
  PostThreadMessageW(threadId_, WM_QUIT, 0, 0);
  thread_.join();
}

void LoopThread::Run(const std::function<void()>& body) {
  Work work{&body, {}};
  std::future<void> done = work.done.get_future();
  ASSERT_TRUE(PostThreadMessageW(threadId_, kRunWork, 0, reinterpret_cast<LPARAM>(&work)));
  done.get();
}

HWND LoopThread::MakeWindow(LPCWSTR title) {
  HWND window = nullptr;
  Run([&] { window = uitest::MakeWindow(title); });
  return window;
}

namespace {

SYSTEMTIME StartTime() {
  SYSTEMTIME st{};
  st.wYear = 2024;
  st.wMonth = 3;
  st.wDay = 1;
  st.wHour = 12;
  return st;
}

}  // namespace

ClockAtStart::ClockAtStart() : clock_(StartTime(), 1000000) {}

void AdvanceUntil(platform::TestClock& clock, const std::function<bool()>& done, ULONGLONG step) {
  while (!done()) {
    clock.Advance(step);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

bool AwaitQueueWait(DWORD threadId, const std::function<bool()>& stop) {
  const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (std::chrono::steady_clock::now() < limit) {
    if (stop && stop()) return false;
    // Only a thread inside a wait is never hung, however far ahead one looks.
    const std::shared_ptr<platform::MessageQueue> queue = platform::MessageQueue::OfThread(threadId);
    if (queue != nullptr && !queue->IsHung(GetTickCount64() + platform::MessageQueue::kHungAfterMs * 10)) return true;
    std::this_thread::yield();
  }
  return false;
}

std::vector<UINT> DrainMessages(HWND filter, UINT first, UINT last) {
  std::vector<UINT> messages;
  MSG message{};
  while (PeekMessageW(&message, filter, first, last, PM_REMOVE)) messages.push_back(message.message);
  return messages;
}

}  // namespace uitest
