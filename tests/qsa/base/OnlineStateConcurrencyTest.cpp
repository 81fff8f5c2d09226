// The online check on many threads at once while the user answers its warning: the answer's flag is set by one
// thread and read by the others safely. The ThreadSanitizer build checks this test for races.
#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <latch>
#include <thread>
#include <vector>

#include "SettingsTestSupport.h"
#include "platform/mfc/AfxMessageBox.h"
#include "qsa/base/OnlineState.h"

namespace {

constexpr int kThreads = 8;

bool Unreachable(const CString&) { return false; }

// Every thread checks an unreachable server with the warning allowed; the user ignores each warning shown. TRUE when
// every check answered online, as the ignore answer makes it, and at least one warning was shown.
bool AllChecksIgnoredTogether() {
  testsupport::TempRoot root;
  settingstest::SettingsApp app;
  std::atomic<int> boxes{0};
  SetServerReachableProbe(Unreachable);
  platform::SetMessageBoxResponder([&boxes](HWND, std::u16string, std::u16string, UINT) {
    ++boxes;
    return IDIGNORE;
  });
  std::latch start(kThreads);
  std::vector<std::atomic<bool>> offline(kThreads);
  std::vector<std::thread> threads;
  for (int i = 0; i < kThreads; ++i) {
    threads.emplace_back([&, i] {
      start.arrive_and_wait();
      offline[i] = CheckOnlineState(CString(u"http://127.0.0.1:9/service"), true, false, nullptr);
    });
  }
  for (std::thread& thread : threads) thread.join();
  bool anyOffline = false;
  for (const std::atomic<bool>& answer : offline) anyOffline = anyOffline || answer;
  return !anyOffline && boxes > 0 && !CheckOnlineState(CString(u"http://127.0.0.1:9/service"), true, false, nullptr);
}

// In a child process, since the ignore answer holds for the rest of the process.
TEST(OnlineStateConcurrency, IgnoreAnsweredOnOneThreadIsSeenByAllOthers) {
  EXPECT_EXIT(_exit(AllChecksIgnoredTogether() ? 0 : 1), ::testing::ExitedWithCode(0), "");
}

}  // namespace
