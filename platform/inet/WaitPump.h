// Keeps the calling thread's windows alive while a call of the Internet functions waits for the network: between
// two waits it dispatches every window message waiting for the thread. A WM_QUIT it meets is posted again for the
// thread's own loop, and from then on this wait leaves the queue alone, so the quit is not taken over and over.
#pragma once

namespace platform::inet {

class WaitPump {
 public:
  void DispatchWaiting();

 private:
  bool quitSeen_ = false;
};

}  // namespace platform::inet
