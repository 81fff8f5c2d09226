// Owner of one Linux file descriptor, closed when the owner goes.
#pragma once

#include <unistd.h>

#include <cerrno>
#include <utility>

namespace platform {

class UniqueFd {
 public:
  UniqueFd() = default;
  explicit UniqueFd(int fd) : m_fd(fd) {}
  ~UniqueFd() {
    if (m_fd >= 0) close(m_fd);
  }
  UniqueFd(UniqueFd&& other) noexcept : m_fd(std::exchange(other.m_fd, -1)) {}
  UniqueFd& operator=(UniqueFd&& other) noexcept {
    std::swap(m_fd, other.m_fd);
    return *this;
  }
  UniqueFd(const UniqueFd&) = delete;
  UniqueFd& operator=(const UniqueFd&) = delete;

  int get() const { return m_fd; }
  // Hands the descriptor to a new owner.
  int Release() { return std::exchange(m_fd, -1); }
  explicit operator bool() const { return m_fd >= 0; }
  // Closes now and reports close's own failure as its errno (0 on success).
  int Close() {
    const int fd = std::exchange(m_fd, -1);
    return fd >= 0 && close(fd) != 0 ? errno : 0;
  }

 private:
  int m_fd = -1;
};

}  // namespace platform
