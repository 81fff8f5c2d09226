// Held while a test lets the component visit 127.0.0.1 on the default ports 80 and 443 (the web dialog's start
// address has no port), so test processes running side by side take turns on them.
#pragma once

namespace testsupport {

class DefaultPortLock {
 public:
  // Waits up to about a minute for another process to let go.
  DefaultPortLock();
  ~DefaultPortLock();
  DefaultPortLock(const DefaultPortLock&) = delete;
  DefaultPortLock& operator=(const DefaultPortLock&) = delete;

 private:
  int m_fd = -1;
};

}  // namespace testsupport
