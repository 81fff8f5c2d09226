#include "support/DefaultPortLock.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <thread>

namespace testsupport {

namespace {

// The holder owns this abstract local socket name, which the kernel frees when the holder goes, crashed or not.
constexpr char kName[] = "orvek-test-default-ports";
constexpr int kMaxAttempts = 6000;
constexpr auto kRetryPause = std::chrono::milliseconds(10);

}  // namespace

DefaultPortLock::DefaultPortLock() {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::copy(kName, kName + sizeof(kName) - 1, address.sun_path + 1);
  const auto length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + sizeof(kName));
  for (int attempt = 0; attempt < kMaxAttempts; ++attempt) {
    m_fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (m_fd >= 0 && bind(m_fd, reinterpret_cast<sockaddr*>(&address), length) == 0) return;
    if (m_fd >= 0) close(m_fd);
    m_fd = -1;
    std::this_thread::sleep_for(kRetryPause);
  }
}

DefaultPortLock::~DefaultPortLock() {
  if (m_fd >= 0) close(m_fd);
}

}  // namespace testsupport
