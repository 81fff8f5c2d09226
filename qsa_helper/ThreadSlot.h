// One value per thread, made on a thread's first use and destroyed when that thread ends. A thread_local object
// with a destructor would keep the library loaded for as long as a thread that used it lives, so a host could never
// unload it on its own thread; the values hang on a key instead, which goes, with the calling thread's value, when
// the slot does.
#pragma once

#include <pthread.h>

template <class T>
class CThreadSlot {
 public:
  CThreadSlot() : m_created(pthread_key_create(&m_key, &Free) == 0) {}
  ~CThreadSlot() {
    if (!m_created) return;
    m_created = false;
    Free(pthread_getspecific(m_key));
    pthread_key_delete(m_key);
  }
  CThreadSlot(const CThreadSlot&) = delete;
  CThreadSlot& operator=(const CThreadSlot&) = delete;

  // The calling thread's value; null when the slot has no key or the value cannot be kept.
  T* Get() {
    if (!m_created) return nullptr;
    T* value = static_cast<T*>(pthread_getspecific(m_key));
    if (value == nullptr && pthread_setspecific(m_key, value = new T()) != 0) {
      delete value;
      return nullptr;
    }
    return value;
  }

 private:
  static void Free(void* value) { delete static_cast<T*>(value); }

  pthread_key_t m_key{};
  bool m_created;
};
