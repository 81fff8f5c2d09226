#include "qsa_helper/BasicLogRingBuffer.h"

#include <new>
#include <vector>

#include "platform/mfc/CException.h"

namespace {

const WCHAR kLineBreak[] = {u'\r', u'\n'};

// The length of the line, four characters a step: the ring buffer is on the path of every log line.
size_t LineLength(LPCWSTR text) {
  const WCHAR* p = text;
  for (;; p += 4) {
    if (p[0] == 0) return static_cast<size_t>(p - text);
    if (p[1] == 0) return static_cast<size_t>(p + 1 - text);
    if (p[2] == 0) return static_cast<size_t>(p + 2 - text);
    if (p[3] == 0) return static_cast<size_t>(p + 3 - text);
  }
}

}  // namespace

C_BasicLog_LogOut_RingBuffer::C_BasicLog_LogOut_RingBuffer(UINT capacity) { m_queue.Init(capacity); }

void C_BasicLog_LogOut_RingBuffer::WriteLine(int level, LPCWSTR text) {
  if (GetLevel() < level || text == nullptr) {
    return;
  }
  const UINT textBytes = static_cast<UINT>(LineLength(text) * sizeof(WCHAR));
  const UINT lineBytes = textBytes + sizeof kLineBreak;
  CSingleLock hold(&m_lock, TRUE);
  if (static_cast<ULONGLONG>(m_queue.GetUsed()) + lineBytes > m_queue.GetCapacity()) {
    m_queue.Discard(lineBytes);
  }
  if (!m_queue.Reserve(lineBytes)) {
    return;
  }
  if (textBytes != 0) {
    m_queue.Push(text, textBytes);
  }
  m_queue.Push(kLineBreak, sizeof kLineBreak);
}

void C_BasicLog_LogOut_RingBuffer::ReadAll(ReadCallback callback, void* context) {
  if (callback == nullptr) {
    return;
  }
  std::vector<WCHAR> text;
  {
    CSingleLock hold(&m_lock, TRUE);
    try {
      text.resize(m_queue.GetUsed() / sizeof(WCHAR));
    } catch (const std::bad_alloc&) {
      AfxThrowMemoryException();
    }
    if (!text.empty()) {
      m_queue.Pop(text.data(), static_cast<UINT>(text.size() * sizeof(WCHAR)));
    }
  }
  callback(text.empty() ? u"" : text.data(), static_cast<UINT>(text.size()), context);
}

BOOL C_BasicLog_LogOut_RingBuffer::InitQueue(UINT size) {
  CSingleLock hold(&m_lock, TRUE);
  return m_queue.Init(size);
}
