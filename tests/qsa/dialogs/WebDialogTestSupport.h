// Support of the web dialog tests: a test clock that runs fast on a thread of its own, so the dialog's four-second
// close timer fires in a few milliseconds, an application with the settings store whose profile lives below a
// temporary ORVEK_ROOT, and the web dialog registered as the HTTP client's server visit.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <optional>
#include <string>
#include <thread>

#include "platform/kernel/Clock.h"
#include "qsa/dialogs/ServerVisitDialog.h"
#include "support/ScopedEnvironment.h"

namespace webdialogtest {

// Moves the platform clock on by kStepMs every real millisecond while it lives: the four seconds pass in about a
// fifth of a second, while the Internet layer's 30-second waits still last more than a real second.
class FastClock {
 public:
  static constexpr ULONGLONG kStepMs = 20;

  FastClock() : m_clock(SYSTEMTIME{2026, 12, 6, 26, 8, 0, 0, 0}, 1000) {
    m_thread = std::thread([this] {
      while (!m_stop.load()) {
        m_clock.Advance(kStepMs);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
    });
  }
  ~FastClock() {
    m_stop.store(true);
    m_thread.join();
  }
  FastClock(const FastClock&) = delete;
  FastClock& operator=(const FastClock&) = delete;

 private:
  platform::TestClock m_clock;
  std::atomic<bool> m_stop{false};
  std::thread m_thread;
};

// The HTTP client shows servers in the web dialog while it lives, as in the running application.
class ScopedServerVisitDialog {
 public:
  ScopedServerVisitDialog() { RegisterServerVisitDialog(); }
  ~ScopedServerVisitDialog() { SetServerVisit(nullptr); }
  ScopedServerVisitDialog(const ScopedServerVisitDialog&) = delete;
  ScopedServerVisitDialog& operator=(const ScopedServerVisitDialog&) = delete;
};

using testsupport::ScopedEnvironment;

}  // namespace webdialogtest
