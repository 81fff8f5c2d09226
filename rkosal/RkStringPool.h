// Fixed-size block pools for the blocks of RkString: one pool per capacity of 64, 128, 256 and 512 characters, each
// handing out blocks from chunks of 64 so that short strings do not reach the heap one by one.
#pragma once

#include "rkosal/RkCriticalSection.h"
#include "rkosal/RkOsalExport.h"

namespace RkOSAL {

class RKOSAL_API RkStringPool {
 public:
  static constexpr int kBlocksPerChunk = 64;
  // Blocks of a larger capacity come from the heap.
  static constexpr int kLargestCapacity = 512;

  // allocSize: bytes per block.
  explicit RkStringPool(int allocSize);
  RkStringPool(const RkStringPool&) = delete;
  RkStringPool& operator=(const RkStringPool&) = delete;
  ~RkStringPool();

  // A block of GetAllocSize() bytes; blocks of a new chunk leave in address order. Raises CMemoryException when no
  // chunk can be allocated.
  void* Alloc();
  // Puts the block at the head of the free list: the last freed block is the next one handed out.
  void Free(void* block);
  int GetAllocSize() const;

  // Bytes of a block for capacity characters: the header, the characters and their NUL, rounded up to 4.
  static int BlockSizeFor(int capacity);
  // The pool capacity (64, 128, 256, 512) a length of 1 to 512 is rounded up to; 0 above 512.
  static int PoolCapacityFor(int length);
  // The library's pool for a block of that capacity, or null for a heap block.
  static RkStringPool* ForCapacity(int capacity);

 private:
  // The first 8 bytes of a chunk, and of a free block, link it into its list.
  struct Link {
    Link* next;
  };

  void AddChunk();

  int m_nAllocSize;
  int m_nBlocksPerChunk;
  Link* m_pChunks;
  Link* m_pFreeList;
  // Guards both lists.
  RkCriticalSection m_lock;
};

}  // namespace RkOSAL
