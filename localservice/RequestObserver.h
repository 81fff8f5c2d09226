// Lets whoever runs the service see the request documents it answers, by kind: a hook that runs before one is
// answered, how many of each were answered, and a wait for a number of them. Tests use it as their handshake with
// the server's threads.
#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>

namespace localservice {

class RequestObserver {
 public:
  // Runs on the server's thread before the session check, with the number of requests of its kind taken so far,
  // this one included.
  using Hook = std::function<void(size_t taken)>;

  // Told by the dispatcher of every request document it could read, before and after answering it.
  void Taking(int requestId);
  void Answered(int requestId);

  // The requests of the kind answered so far, refusals included.
  size_t Count(int requestId) const;
  // Waits until count requests of the kind were answered; false when they were not within the limit.
  bool WaitFor(int requestId, size_t count, std::chrono::milliseconds limit = std::chrono::seconds(20)) const;
  // Replaces the kind's hook; an empty one removes it.
  void OnRequest(int requestId, Hook hook);

 private:
  // Guards the counts and hooks, which the server's threads change while the owner reads them; m_answeredChanged
  // tells of every answer.
  mutable std::mutex m_lock;
  mutable std::condition_variable m_answeredChanged;
  std::map<int, size_t> m_taken;
  std::map<int, size_t> m_answered;
  std::map<int, Hook> m_hooks;
};

}  // namespace localservice
