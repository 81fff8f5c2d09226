// The time the service reads for session and upload-ticket expiry: the system's by default, a settable one in tests.
#pragma once

#include <atomic>
#include <chrono>

namespace localservice {

class Clock {
 public:
  virtual ~Clock() = default;
  virtual std::chrono::seconds Now() const = 0;
};

class SystemClock : public Clock {
 public:
  std::chrono::seconds Now() const override;
};

// A clock that stands still until it is advanced.
class ManualClock : public Clock {
 public:
  std::chrono::seconds Now() const override { return std::chrono::seconds(m_seconds.load()); }
  void Advance(std::chrono::seconds by) { m_seconds += by.count(); }

 private:
  std::atomic<long long> m_seconds{1'000'000};
};

}  // namespace localservice
