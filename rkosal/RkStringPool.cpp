#include "rkosal/RkStringPool.h"

#include <cstdlib>

#include "platform/mfc/CException.h"
#include "rkosal/RkStringData.h"

namespace RkOSAL {

namespace {

// The library's four pools. They are built before every other static object of the component and therefore
// destroyed after all of them, so every string a static object holds is released before its pool goes.
RkStringPool g_pool64 __attribute__((init_priority(101))) (RkStringPool::BlockSizeFor(64));
RkStringPool g_pool128 __attribute__((init_priority(101))) (RkStringPool::BlockSizeFor(128));
RkStringPool g_pool256 __attribute__((init_priority(101))) (RkStringPool::BlockSizeFor(256));
RkStringPool g_pool512 __attribute__((init_priority(101))) (RkStringPool::BlockSizeFor(512));

}  // namespace

RkStringPool::RkStringPool(int allocSize)
    : m_nAllocSize(allocSize), m_nBlocksPerChunk(kBlocksPerChunk), m_pChunks(nullptr), m_pFreeList(nullptr) {}

RkStringPool::~RkStringPool() {
  RkCriticalSectionLock hold(m_lock, 1);
  while (m_pChunks != nullptr) {
    Link* next = m_pChunks->next;
    std::free(m_pChunks);
    m_pChunks = next;
  }
  m_pFreeList = nullptr;
}

void* RkStringPool::Alloc() {
  RkCriticalSectionLock hold(m_lock, 1);
  if (m_pFreeList == nullptr) AddChunk();
  Link* block = m_pFreeList;
  m_pFreeList = block->next;
  return block;
}

void RkStringPool::Free(void* block) {
  RkCriticalSectionLock hold(m_lock, 1);
  Link* link = static_cast<Link*>(block);
  link->next = m_pFreeList;
  m_pFreeList = link;
}

int RkStringPool::GetAllocSize() const { return m_nAllocSize; }

void RkStringPool::AddChunk() {
  const size_t blockBytes = static_cast<size_t>(m_nAllocSize);
  auto* chunk = static_cast<Link*>(std::malloc(sizeof(Link) + blockBytes * m_nBlocksPerChunk));
  if (chunk == nullptr) AfxThrowMemoryException();
  chunk->next = m_pChunks;
  m_pChunks = chunk;
  // Pushed from the last block to the first, so that they leave the free list in address order.
  BYTE* first = reinterpret_cast<BYTE*>(chunk + 1);
  for (int i = m_nBlocksPerChunk - 1; i >= 0; --i) {
    Link* block = reinterpret_cast<Link*>(first + blockBytes * i);
    block->next = m_pFreeList;
    m_pFreeList = block;
  }
}

int RkStringPool::BlockSizeFor(int capacity) {
  const int bytes = static_cast<int>(sizeof(RkStringData)) + (capacity + 1) * static_cast<int>(sizeof(WCHAR));
  return (bytes + 3) & ~3;
}

int RkStringPool::PoolCapacityFor(int length) {
  if (length <= 64) return 64;
  if (length <= 128) return 128;
  if (length <= 256) return 256;
  if (length <= 512) return 512;
  return 0;
}

RkStringPool* RkStringPool::ForCapacity(int capacity) {
  switch (capacity) {
    case 64:
      return &g_pool64;
    case 128:
      return &g_pool128;
    case 256:
      return &g_pool256;
    case 512:
      return &g_pool512;
    default:
      return nullptr;
  }
}

}  // namespace RkOSAL
