// A WinINet handle (session, connection or request) that is closed when its holder goes.
#pragma once

#include <utility>

#include "platform/inet/WinInet.h"

class CRkInternetHandle {
 public:
  CRkInternetHandle() = default;
  explicit CRkInternetHandle(HINTERNET handle) : m_handle(handle) {}
  CRkInternetHandle(const CRkInternetHandle&) = delete;
  CRkInternetHandle& operator=(const CRkInternetHandle&) = delete;
  CRkInternetHandle(CRkInternetHandle&& other) noexcept : m_handle(std::exchange(other.m_handle, nullptr)) {}
  CRkInternetHandle& operator=(CRkInternetHandle&& other) noexcept {
    if (this != &other) Reset(std::exchange(other.m_handle, nullptr));
    return *this;
  }
  ~CRkInternetHandle() { Close(); }

  HINTERNET Get() const { return m_handle; }
  operator HINTERNET() const { return m_handle; }
  explicit operator bool() const { return m_handle != nullptr; }

  // Closes the handle held and takes the new one.
  void Reset(HINTERNET handle = nullptr) {
    Close();
    m_handle = handle;
  }
  void Close() {
    if (m_handle != nullptr) InternetCloseHandle(std::exchange(m_handle, nullptr));
  }

 private:
  HINTERNET m_handle = nullptr;
};
