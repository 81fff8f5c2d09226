// A byte FIFO on the process heap that wraps around the end of its storage and grows by doubling when a push
// does not fit.
#pragma once

#include "platform/types/BaseTypes.h"

class CRingBufferQueue {
 public:
  CRingBufferQueue() = default;
  CRingBufferQueue(const CRingBufferQueue&) = delete;
  CRingBufferQueue& operator=(const CRingBufferQueue&) = delete;
  virtual ~CRingBufferQueue();

  // Empties the queue and makes room for at least size bytes; FALSE for size 0 or when memory is short.
  BOOL Init(UINT size);
  // Appends count bytes, growing the storage when they do not fit; FALSE (queue unchanged) when it cannot grow.
  BOOL Push(const void* bytes, UINT count);
  // Takes up to count of the oldest bytes out into out.
  BOOL Pop(void* out, UINT count);
  // Drops up to count of the oldest bytes.
  void Discard(UINT count);
  // Makes sure count more bytes fit, growing the storage by Push's rule; FALSE when it cannot grow.
  BOOL Reserve(UINT count);
  // Moves the held bytes into storage of the new capacity (at least the held size); FALSE, unchanged, on failure.
  BOOL Resize(UINT newCapacity);

  UINT GetCapacity() const { return m_capacity; }
  UINT GetUsed() const { return m_used; }

 private:
  // Copies count bytes out from the read position without taking them.
  void Peek(BYTE* out, UINT count) const;

  UINT m_capacity = 0;
  UINT m_used = 0;
  BYTE* m_storage = nullptr;
  BYTE* m_read = nullptr;
  BYTE* m_write = nullptr;
};
