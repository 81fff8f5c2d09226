// Block management of RkString: allocation from the pools, sharing, copy on write and buffer access.
#include "rkosal/RkString.h"

#include <algorithm>
#include <cassert>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/mfc/CException.h"
#include "platform/types/Interlocked.h"
#include "platform/types/WideCrt.h"
#include "rkosal/RkStringPool.h"

namespace RkOSAL {

namespace {

// The block every empty string points at. It stays in writable memory, as other modules expect, but is never
// counted, freed or written to here.
struct EmptyBlock {
  RkStringData header;
  WCHAR text[1];
};
EmptyBlock g_emptyBlock = {{-1, 0, 0}, {0}};
static_assert(offsetof(EmptyBlock, text) == sizeof(RkStringData), "the text follows the header directly");

RkStringData* EmptyData() { return &g_emptyBlock.header; }

// A heap block keeps its real capacity in front of its header, where no caller looks: allocLength stays the length
// the block was asked for, while appends grow into the spare room behind it instead of taking a new block each time.
struct alignas(8) HeapPrefix {
  int capacity;
};

HeapPrefix* PrefixOf(RkStringData* data) { return reinterpret_cast<HeapPrefix*>(data) - 1; }

bool IsHeapBlock(const RkStringData* data) { return data->allocLength > RkStringPool::kLargestCapacity; }

// Characters a block can hold without moving.
int RoomOf(RkStringData* data) { return IsHeapBlock(data) ? PrefixOf(data)->capacity : data->allocLength; }

// A heap block showing allocLength length, with room for capacity characters (not less than length).
RkStringData* AllocHeapBlock(int length, int capacity) {
  auto* prefix = static_cast<HeapPrefix*>(std::malloc(sizeof(HeapPrefix) + sizeof(RkStringData) +
                                                      (static_cast<size_t>(capacity) + 1) * sizeof(WCHAR)));
  if (prefix == nullptr) AfxThrowMemoryException();
  prefix->capacity = capacity;
  auto* data = reinterpret_cast<RkStringData*>(prefix + 1);
  data->allocLength = length;
  return data;
}

// Room for a heap block that an append outgrew: twice the old length, so a string built by appends is copied a
// bounded number of times per character.
int GrownRoom(int oldLength, int newLength) {
  return static_cast<int>(std::max<long long>(newLength, std::min<long long>(2LL * oldLength, INT_MAX / 2)));
}

// Reference counts change under interlocked operations on other threads; reads go through atomic loads too.
LONG RefsOf(const RkStringData* data) { return __atomic_load_n(&data->refs, __ATOMIC_ACQUIRE); }

void CopyChars(WCHAR* dest, const WCHAR* src, int count) {
  if (count > 0) std::memmove(dest, src, static_cast<size_t>(count) * sizeof(WCHAR));
}

// A length asked of a buffer, cut to what the buffer holds (a debug build stops on such a call).
int ClampToCapacity(int length, int capacity) {
  assert(length >= 0 && length <= capacity);
  if (length < 0) return 0;
  return length > capacity ? capacity : length;
}

}  // namespace

RkString::RkString() { Init(); }

RkString::RkString(const RkString& other) {
  RkStringData* source = other.GetData();
  if (RefsOf(source) >= 0) {
    m_pText = other.m_pText;
    InterlockedIncrement(&source->refs);
    return;
  }
  Init();
  AssignCopy(SafeStrlen(other.m_pText), other.m_pText);
}

RkString::~RkString() { Release(GetData()); }

const RkString& RkString::operator=(const RkString& other) {
  if (m_pText == other.m_pText) return *this;
  RkStringData* mine = GetData();
  RkStringData* theirs = other.GetData();
  if ((RefsOf(mine) < 0 && mine != EmptyData()) || RefsOf(theirs) < 0) {
    AssignCopy(theirs->length, other.m_pText);
    return *this;
  }
  Release();
  m_pText = other.m_pText;
  InterlockedIncrement(&theirs->refs);
  return *this;
}

void RkString::Empty() {
  RkStringData* data = GetData();
  if (data->length == 0) return;
  if (RefsOf(data) < 0) {
    data->length = 0;
    m_pText[0] = 0;
    return;
  }
  Release();
}

int RkString::GetLength() const { return GetData()->length; }

int RkString::GetAllocLength() const { return GetData()->allocLength; }

int RkString::IsEmpty() const { return GetData()->length == 0; }

RkString::operator const WCHAR*() const { return m_pText; }

const WCHAR* RkString::c_str() const { return m_pText; }

WCHAR* RkString::GetBuffer(int minLength) {
  RkStringData* old = GetData();
  if (RefsOf(old) > 1 || minLength > old->allocLength) {
    const int length = old->length;
    AllocBuffer(minLength > length ? minLength : length);
    CopyChars(m_pText, old->data(), length + 1);
    GetData()->length = length;
    Release(old);
  }
  return m_pText;
}

void RkString::ReleaseBuffer(int newLength) {
  CopyBeforeWrite();
  RkStringData* data = GetData();
  if (data == EmptyData()) return;
  if (newLength == -1) newLength = static_cast<int>(wcsnlen(m_pText, static_cast<size_t>(data->allocLength)));
  newLength = ClampToCapacity(newLength, data->allocLength);
  data->length = newLength;
  m_pText[newLength] = 0;
}

WCHAR* RkString::GetBufferSetLength(int length) {
  GetBuffer(length);
  RkStringData* data = GetData();
  if (data == EmptyData()) return m_pText;
  length = ClampToCapacity(length, data->allocLength);
  data->length = length;
  m_pText[length] = 0;
  return m_pText;
}

void RkString::FreeExtra() {
  RkStringData* old = GetData();
  if (old->length == RoomOf(old)) return;
  AllocBuffer(old->length);
  CopyChars(m_pText, old->data(), old->length);
  Release(old);
}

WCHAR* RkString::LockBuffer() {
  WCHAR* text = GetBuffer(0);
  RkStringData* data = GetData();
  if (data != EmptyData()) __atomic_store_n(&data->refs, -1, __ATOMIC_RELEASE);
  return text;
}

void RkString::UnlockBuffer() {
  RkStringData* data = GetData();
  if (data != EmptyData()) __atomic_store_n(&data->refs, 1, __ATOMIC_RELEASE);
}

void RkString::Init() { m_pText = g_emptyBlock.text; }

RkStringData* RkString::GetData() const { return reinterpret_cast<RkStringData*>(m_pText) - 1; }

void RkString::AllocBuffer(int length) { AllocBlock(length, length); }

void RkString::AllocBlock(int length, int room) {
  assert(length >= 0);
  if (length <= 0) {
    Init();
    return;
  }
  RkStringData* data;
  const int capacity = RkStringPool::PoolCapacityFor(length);
  if (capacity != 0) {
    data = static_cast<RkStringData*>(RkStringPool::ForCapacity(capacity)->Alloc());
    data->allocLength = capacity;
  } else {
    data = AllocHeapBlock(length, room);
  }
  data->refs = 1;
  data->length = length;
  data->data()[length] = 0;
  m_pText = data->data();
}

void RkString::FreeData(RkStringData* data) {
  RkStringPool* pool = RkStringPool::ForCapacity(data->allocLength);
  if (pool != nullptr)
    pool->Free(data);
  else
    std::free(PrefixOf(data));
}

void RkString::Release() {
  RkStringData* data = GetData();
  if (data == EmptyData()) return;
  Release(data);
  Init();
}

void RkString::Release(RkStringData* data) {
  if (data == EmptyData()) return;
  if (InterlockedDecrement(&data->refs) <= 0) FreeData(data);
}

void RkString::CopyBeforeWrite() {
  RkStringData* old = GetData();
  if (RefsOf(old) <= 1) return;
  // The characters are copied before the reference is dropped: once it is, another owner may free the block.
  AllocBuffer(old->length);
  CopyChars(m_pText, old->data(), old->length + 1);
  Release(old);
}

void RkString::AllocBeforeWrite(int length) {
  RkStringData* data = GetData();
  if (RefsOf(data) > 1 || length > data->allocLength) {
    Release();
    AllocBuffer(length);
  }
}

void RkString::AllocCopy(RkString& dest, int copyLength, int copyIndex, int extraLength) const {
  const int length = copyLength + extraLength;
  if (length == 0) {
    dest.Init();
    return;
  }
  dest.AllocBuffer(length);
  CopyChars(dest.m_pText, m_pText + copyIndex, copyLength);
}

void RkString::AssignCopy(int length, const WCHAR* text) {
  AllocBeforeWrite(length);
  RkStringData* data = GetData();
  if (data == EmptyData()) return;
  CopyChars(m_pText, text, length);
  data->length = length;
  m_pText[length] = 0;
}

void RkString::ConcatCopy(int lengthA, const WCHAR* textA, int lengthB, const WCHAR* textB) {
  const int length = lengthA + lengthB;
  if (length == 0) return;
  AllocBuffer(length);
  CopyChars(m_pText, textA, lengthA);
  CopyChars(m_pText + lengthA, textB, lengthB);
}

void RkString::ConcatInPlace(int length, const WCHAR* text) {
  if (length == 0) return;
  RkStringData* data = GetData();
  const LONG refs = RefsOf(data);
  const int newLength = data->length + length;
  // A private heap block grows into its spare room and shows the length it would have had as a new block; a locked
  // one moves, so that it ends unlocked as a new block would.
  const bool fits = newLength <= data->allocLength || (refs == 1 && newLength <= RoomOf(data));
  if (refs <= 1 && fits) {
    CopyChars(m_pText + data->length, text, length);
    data->length = newLength;
    if (newLength > data->allocLength) data->allocLength = newLength;
    m_pText[newLength] = 0;
    return;
  }
  // The appended text may lie inside the old block, which is therefore released only after the copy.
  RkStringData* old = data;
  AllocBlock(newLength, GrownRoom(old->length, newLength));
  CopyChars(m_pText, old->data(), old->length);
  CopyChars(m_pText + old->length, text, length);
  Release(old);
}

int RkString::SafeStrlen(const WCHAR* text) {
  return text == nullptr ? 0 : static_cast<int>(std::char_traits<WCHAR>::length(text));
}

}  // namespace RkOSAL
