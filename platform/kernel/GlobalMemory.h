// Global memory blocks: the movable memory handles (HGLOBAL) that streams are built on and that one module hands
// to another. A block is an object of the kernel handle table, so a handle this layer never gave out is refused.
#pragma once

#include <memory>
#include <mutex>
#include <vector>

#include "platform/types/BaseTypes.h"

#define GMEM_FIXED 0x0000u
#define GMEM_MOVEABLE 0x0002u
#define GMEM_ZEROINIT 0x0040u
#define GHND (GMEM_MOVEABLE | GMEM_ZEROINIT)

// The largest block GlobalAlloc and GlobalReAlloc make.
inline constexpr SIZE_T kMaxGlobalBlockBytes = 0xFFFFFFFFull;

// Only movable blocks: a fixed block is its own address on Windows, and this layer's blocks are table handles, so
// flags without GMEM_MOVEABLE fail with ERROR_INVALID_PARAMETER. New bytes are always zero.
HGLOBAL GlobalAlloc(UINT flags, SIZE_T bytes);
// Resizes an unlocked block (a locked one fails with ERROR_NOT_ENOUGH_MEMORY, as it may not move); returns handle.
HGLOBAL GlobalReAlloc(HGLOBAL handle, SIZE_T bytes, UINT flags);
// The block's bytes, valid until it is freed; while it is locked, neither GlobalReAlloc nor a stream moves it.
// Null for a block of 0 bytes or a handle that is none.
LPVOID GlobalLock(HGLOBAL handle);
// TRUE while the block stays locked; FALSE with NO_ERROR once unlocked, with ERROR_NOT_LOCKED if it was not locked.
BOOL GlobalUnlock(HGLOBAL handle);
// 0 for an empty block or a handle that is none.
SIZE_T GlobalSize(HGLOBAL handle);
// Null once freed; the handle itself (with ERROR_INVALID_HANDLE) when it names no block.
HGLOBAL GlobalFree(HGLOBAL handle);

namespace platform {

// The bytes behind one HGLOBAL, shared with the streams built on it.
struct GlobalBlock {
  // Guards bytes and locks, and the seek position of every stream over the block, so that threads see whole writes.
  std::mutex lock;
  std::vector<BYTE> bytes;
  UINT locks = 0;
};

// The block a handle names; null with ERROR_INVALID_HANDLE when it names none.
std::shared_ptr<GlobalBlock> GlobalBlockOf(HGLOBAL handle);

}  // namespace platform
