/*
 * Keeps movable memory blocks behind entries of the handle table. The functions that resize, lock
 * or measure a block first get a shared reference through GlobalBlockOf and then take the block's
 * own lock. That reference keeps the bytes alive to the end of the call even if another thread
 * frees the handle meanwhile.
 */
#include "platform/kernel/GlobalMemory.h"

#include <new>

#include "platform/kernel/Handle.h"
#include "platform/types/ErrorCodes.h"
#include "platform/types/LastError.h"

namespace {

// What the handle table keeps for one HGLOBAL: the block, which streams over it may share beyond GlobalFree.
class GlobalMemoryObject final : public platform::KernelObject {
 public:
  explicit GlobalMemoryObject(std::shared_ptr<platform::GlobalBlock> block) : block(std::move(block)) {}
  // Makes CloseHandle refuse these handles, which leaves GlobalFree to close them.
  bool ClosesWithCloseHandle() const override { return false; }

  const std::shared_ptr<platform::GlobalBlock> block;
};

// New bytes are zero, and a failed resize leaves the old ones as they were. Callers cap the size
// first: one beyond the vector's own limit would throw std::length_error, which is not caught
// here.
bool Resize(platform::GlobalBlock& block, SIZE_T bytes) {
  try {
    block.bytes.resize(bytes);
    return true;
  } catch (const std::bad_alloc&) {
    return false;
  }
}

}  // namespace

HGLOBAL GlobalAlloc(UINT flags, SIZE_T bytes) {
  if ((flags & GMEM_MOVEABLE) == 0 || (flags & ~GHND) != 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto block = std::make_shared<platform::GlobalBlock>();
  if (bytes > kMaxGlobalBlockBytes || !Resize(*block, bytes)) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  return platform::InsertHandle(std::make_shared<GlobalMemoryObject>(std::move(block)));
}

HGLOBAL GlobalReAlloc(HGLOBAL handle, SIZE_T bytes, UINT flags) {
  if ((flags & ~GHND) != 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  const std::shared_ptr<platform::GlobalBlock> block = platform::GlobalBlockOf(handle);
  if (block == nullptr) return nullptr;
  std::lock_guard<std::mutex> hold(block->lock);
  // Resizing may move the bytes, which would leave a pointer from GlobalLock dangling; hence no
  // lock may be open.
  if (block->locks > 0 || bytes > kMaxGlobalBlockBytes || !Resize(*block, bytes)) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  return handle;
}

LPVOID GlobalLock(HGLOBAL handle) {
  const std::shared_ptr<platform::GlobalBlock> block = platform::GlobalBlockOf(handle);
  if (block == nullptr) return nullptr;
  std::lock_guard<std::mutex> hold(block->lock);
  // Returns before the count goes up, so a null result needs no GlobalUnlock.
  if (block->bytes.empty()) return nullptr;
  ++block->locks;
  return block->bytes.data();
}

BOOL GlobalUnlock(HGLOBAL handle) {
  const std::shared_ptr<platform::GlobalBlock> block = platform::GlobalBlockOf(handle);
  if (block == nullptr) return FALSE;
  std::lock_guard<std::mutex> hold(block->lock);
  if (block->locks == 0) {
    SetLastError(ERROR_NOT_LOCKED);
    return FALSE;
  }
  --block->locks;
  // FALSE also means failure, so the error code has to tell them apart. After two locks, the first
  // unlock gives TRUE, the second FALSE with NO_ERROR, the third FALSE with ERROR_NOT_LOCKED.
  SetLastError(NO_ERROR);
  return block->locks > 0 ? TRUE : FALSE;
}

SIZE_T GlobalSize(HGLOBAL handle) {
  const std::shared_ptr<platform::GlobalBlock> block = platform::GlobalBlockOf(handle);
  if (block == nullptr) return 0;
  std::lock_guard<std::mutex> hold(block->lock);
  return block->bytes.size();
}

HGLOBAL GlobalFree(HGLOBAL handle) {
  // The lock count is not consulted. Only the table's reference goes; the bytes last as long as
  // someone else shares the block.
  if (platform::CloseHandleOf<GlobalMemoryObject>(handle)) return nullptr;
  return handle;
}

namespace platform {

std::shared_ptr<GlobalBlock> GlobalBlockOf(HGLOBAL handle) {
  const std::shared_ptr<GlobalMemoryObject> object = ObjectFromHandle<GlobalMemoryObject>(handle);
  return object == nullptr ? nullptr : object->block;
}

}  // namespace platform
