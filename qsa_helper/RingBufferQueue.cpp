#include "qsa_helper/RingBufferQueue.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

CRingBufferQueue::~CRingBufferQueue() { std::free(m_storage); }

BOOL CRingBufferQueue::Init(UINT size) {
  if (size == 0) {
    return FALSE;
  }
  if (m_storage != nullptr) {
    m_used = 0;
    m_read = m_write = m_storage;
    return size > m_capacity ? Resize(size) : TRUE;
  }
  m_storage = static_cast<BYTE*>(std::malloc(size));
  if (m_storage == nullptr) {
    return FALSE;
  }
  m_capacity = size;
  m_used = 0;
  m_read = m_write = m_storage;
  return TRUE;
}

void CRingBufferQueue::Peek(BYTE* out, UINT count) const {
  const UINT toEnd = static_cast<UINT>(m_storage + m_capacity - m_read);
  const UINT first = std::min(count, toEnd);
  std::memcpy(out, m_read, first);
  std::memcpy(out + first, m_storage, count - first);
}

BOOL CRingBufferQueue::Resize(UINT newCapacity) {
  if (newCapacity == 0 || newCapacity < m_used) {
    return FALSE;
  }
  BYTE* storage = static_cast<BYTE*>(std::malloc(newCapacity));
  if (storage == nullptr) {
    return FALSE;
  }
  if (m_used != 0) {
    Peek(storage, m_used);
  }
  std::free(m_storage);
  m_storage = storage;
  m_capacity = newCapacity;
  m_read = m_storage;
  m_write = m_storage + (m_used == newCapacity ? 0 : m_used);
  return TRUE;
}

BOOL CRingBufferQueue::Reserve(UINT count) {
  if (m_capacity - m_used >= count) {
    return TRUE;
  }
  const ULONGLONG needed = static_cast<ULONGLONG>(m_used) + count;
  ULONGLONG capacity = m_capacity != 0 ? 2ull * m_capacity : count;
  while (capacity < needed) {
    capacity *= 2;
  }
  if (capacity > 0xFFFFFFFFull) {
    return FALSE;
  }
  return Resize(static_cast<UINT>(capacity));
}

BOOL CRingBufferQueue::Push(const void* bytes, UINT count) {
  if (bytes == nullptr || count == 0 || !Reserve(count)) {
    return FALSE;
  }
  const BYTE* source = static_cast<const BYTE*>(bytes);
  const UINT toEnd = static_cast<UINT>(m_storage + m_capacity - m_write);
  const UINT first = std::min(count, toEnd);
  std::memcpy(m_write, source, first);
  std::memcpy(m_storage, source + first, count - first);
  m_write = count < toEnd ? m_write + count : m_storage + (count - first);
  m_used += count;
  return TRUE;
}

void CRingBufferQueue::Discard(UINT count) {
  const UINT taken = std::min(m_used, count);
  const UINT toEnd = static_cast<UINT>(m_storage + m_capacity - m_read);
  m_read = taken < toEnd ? m_read + taken : m_storage + (taken - toEnd);
  m_used -= taken;
}

BOOL CRingBufferQueue::Pop(void* out, UINT count) {
  if (out == nullptr || count == 0) {
    return FALSE;
  }
  const UINT taken = std::min(m_used, count);
  if (taken != 0) {
    Peek(static_cast<BYTE*>(out), taken);
    Discard(taken);
  }
  return TRUE;
}
