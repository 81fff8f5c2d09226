// Memory whose end touches an inaccessible page, so a test fails with a crash when code reads past the end of text.
#pragma once

#include <sys/mman.h>
#include <unistd.h>

#include <cstring>

class GuardedMemory {
 public:
  GuardedMemory() : m_page(static_cast<size_t>(sysconf(_SC_PAGESIZE))) {
    void* p = mmap(nullptr, 2 * m_page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    m_base = p == MAP_FAILED ? nullptr : static_cast<char*>(p);
    if (m_base) mprotect(m_base + m_page, m_page, PROT_NONE);
  }
  ~GuardedMemory() {
    if (m_base) munmap(m_base, 2 * m_page);
  }
  GuardedMemory(const GuardedMemory&) = delete;
  GuardedMemory& operator=(const GuardedMemory&) = delete;

  bool Valid() const { return m_base != nullptr; }

  // Copies `count` elements so that the last one is the last accessible element; returns where they start.
  template <class T>
  const T* AtEnd(const T* data, size_t count) {
    T* start = reinterpret_cast<T*>(m_base + m_page) - count;
    std::memcpy(start, data, count * sizeof(T));
    return start;
  }

 private:
  size_t m_page;
  char* m_base;
};
