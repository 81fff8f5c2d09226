#include "platform/com/Stream.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <vector>

#include "platform/kernel/GlobalMemory.h"

namespace {

using MemoryBlock = platform::GlobalBlock;

// The handle a stream and its clones stand on, freed with the last of them when the creator asked for that.
struct StreamHandle {
  StreamHandle(HGLOBAL handle, bool freeOnRelease) : handle(handle), freeOnRelease(freeOnRelease) {}
  ~StreamHandle() {
    if (freeOnRelease) GlobalFree(handle);
  }
  StreamHandle(const StreamHandle&) = delete;
  StreamHandle& operator=(const StreamHandle&) = delete;

  const HGLOBAL handle;
  const bool freeOnRelease;
};

// How a read that reaches the end of the data answers: the HGLOBAL stream says S_OK, SHCreateMemStream's S_FALSE.
enum class ShortReadResult { Ok, False };

// Bytes CopyTo moves per step; the block's lock is not held while the target writes.
constexpr size_t kCopyChunkBytes = 64 * 1024;

// Whether the block may take size bytes: a block that GlobalLock handed out may not move, so it grows only within
// the memory it has.
bool MayGrow(const MemoryBlock& block, ULONGLONG size) { return block.locks == 0 || size <= block.bytes.capacity(); }

class MemoryStream final : public IStream {
 public:
  MemoryStream(std::shared_ptr<MemoryBlock> block, std::shared_ptr<StreamHandle> handle, ShortReadResult shortRead,
               ULONGLONG position)
      : m_block(std::move(block)), m_handle(std::move(handle)), m_shortRead(shortRead), m_position(position) {}
  MemoryStream(const MemoryStream&) = delete;
  MemoryStream& operator=(const MemoryStream&) = delete;

  HRESULT QueryInterface(REFIID iid, void** object) override {
    if (object == nullptr) return E_POINTER;
    if (iid == IID_IUnknown || iid == IID_ISequentialStream || iid == IID_IStream) {
      *object = static_cast<IStream*>(this);
      AddRef();
      return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
  }
  ULONG AddRef() override { return ++m_references; }
  ULONG Release() override {
    const ULONG left = --m_references;
    if (left == 0) delete this;
    return left;
  }

  HRESULT Read(void* buffer, ULONG count, ULONG* read) override;
  HRESULT Write(const void* buffer, ULONG count, ULONG* written) override;
  HRESULT Seek(LARGE_INTEGER move, DWORD origin, ULARGE_INTEGER* newPosition) override;
  HRESULT SetSize(ULARGE_INTEGER newSize) override;
  HRESULT CopyTo(IStream* target, ULARGE_INTEGER count, ULARGE_INTEGER* read, ULARGE_INTEGER* written) override;
  HRESULT Commit(DWORD) override { return S_OK; }
  HRESULT Revert() override { return S_OK; }
  HRESULT LockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override { return STG_E_INVALIDFUNCTION; }
  HRESULT UnlockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override { return STG_E_INVALIDFUNCTION; }
  HRESULT Stat(STATSTG* stat, DWORD statFlag) override;
  HRESULT Clone(IStream** clone) override;

  // The HGLOBAL under the stream, or null for a stream of SHCreateMemStream.
  HGLOBAL Handle() const { return m_handle == nullptr ? nullptr : m_handle->handle; }

 private:
  ~MemoryStream() = default;

  std::shared_ptr<MemoryBlock> m_block;
  const std::shared_ptr<StreamHandle> m_handle;
  const ShortReadResult m_shortRead;
  ULONGLONG m_position;  // guarded by m_block->lock
  std::atomic<ULONG> m_references{1};
};

HRESULT MemoryStream::Read(void* buffer, ULONG count, ULONG* read) {
  if (read != nullptr) *read = 0;
  if (buffer == nullptr) return STG_E_INVALIDPOINTER;
  ULONG done = 0;
  {
    std::lock_guard<std::mutex> hold(m_block->lock);
    const ULONGLONG size = m_block->bytes.size();
    if (m_position < size) {
      done = static_cast<ULONG>(std::min<ULONGLONG>(count, size - m_position));
      std::memcpy(buffer, m_block->bytes.data() + m_position, done);
      m_position += done;
    }
  }
  if (read != nullptr) *read = done;
  return done < count && m_shortRead == ShortReadResult::False ? S_FALSE : S_OK;
}

HRESULT MemoryStream::Write(const void* buffer, ULONG count, ULONG* written) {
  if (written != nullptr) *written = 0;
  if (buffer == nullptr) return STG_E_INVALIDPOINTER;
  if (count == 0) return S_OK;
  std::lock_guard<std::mutex> hold(m_block->lock);
  const ULONGLONG end = m_position + count;
  if (end > kMaxMemoryStreamBytes) return STG_E_MEDIUMFULL;
  if (end > m_block->bytes.size() && !MayGrow(*m_block, end)) return STG_E_MEDIUMFULL;
  try {
    if (end > m_block->bytes.size()) m_block->bytes.resize(end);
  } catch (const std::bad_alloc&) {
    return STG_E_MEDIUMFULL;
  }
  std::memcpy(m_block->bytes.data() + m_position, buffer, count);
  m_position = end;
  if (written != nullptr) *written = count;
  return S_OK;
}

HRESULT MemoryStream::Seek(LARGE_INTEGER move, DWORD origin, ULARGE_INTEGER* newPosition) {
  std::lock_guard<std::mutex> hold(m_block->lock);
  LONGLONG base = 0;
  switch (origin) {
    case STREAM_SEEK_SET:
      base = 0;
      break;
    case STREAM_SEEK_CUR:
      base = static_cast<LONGLONG>(m_position);
      break;
    case STREAM_SEEK_END:
      base = static_cast<LONGLONG>(m_block->bytes.size());
      break;
    default:
      return STG_E_INVALIDFUNCTION;
  }
  const LONGLONG delta = move.QuadPart;
  // base lies within 0..kMaxMemoryStreamBytes, so these bounds keep the sum from overflowing.
  if (delta < -base || delta > static_cast<LONGLONG>(kMaxMemoryStreamBytes) - base) return STG_E_INVALIDFUNCTION;
  m_position = static_cast<ULONGLONG>(base + delta);
  if (newPosition != nullptr) newPosition->QuadPart = m_position;
  return S_OK;
}

HRESULT MemoryStream::SetSize(ULARGE_INTEGER newSize) {
  if (newSize.QuadPart > kMaxMemoryStreamBytes) return STG_E_MEDIUMFULL;
  std::lock_guard<std::mutex> hold(m_block->lock);
  if (!MayGrow(*m_block, newSize.QuadPart)) return STG_E_MEDIUMFULL;
  try {
    m_block->bytes.resize(newSize.QuadPart);
  } catch (const std::bad_alloc&) {
    return STG_E_MEDIUMFULL;
  }
  return S_OK;
}

HRESULT MemoryStream::CopyTo(IStream* target, ULARGE_INTEGER count, ULARGE_INTEGER* read, ULARGE_INTEGER* written) {
  if (read != nullptr) read->QuadPart = 0;
  if (written != nullptr) written->QuadPart = 0;
  if (target == nullptr) return STG_E_INVALIDPOINTER;
  std::vector<BYTE> chunk(kCopyChunkBytes);
  ULONGLONG left = count.QuadPart;
  while (left > 0) {
    ULONG got = 0;
    Read(chunk.data(), static_cast<ULONG>(std::min<ULONGLONG>(left, chunk.size())), &got);
    if (got == 0) break;
    if (read != nullptr) read->QuadPart += got;
    ULONG put = 0;
    const HRESULT hr = target->Write(chunk.data(), got, &put);
    if (written != nullptr) written->QuadPart += put;
    if (FAILED(hr)) return hr;
    left -= got;
  }
  return S_OK;
}

HRESULT MemoryStream::Stat(STATSTG* stat, DWORD statFlag) {
  if (stat == nullptr) return STG_E_INVALIDPOINTER;
  if ((statFlag & ~static_cast<DWORD>(STATFLAG_NONAME | STATFLAG_NOOPEN)) != 0) return STG_E_INVALIDFLAG;
  std::memset(stat, 0, sizeof *stat);
  stat->type = STGTY_STREAM;
  stat->grfMode = STGM_READWRITE;
  std::lock_guard<std::mutex> hold(m_block->lock);
  stat->cbSize.QuadPart = m_block->bytes.size();
  return S_OK;
}

HRESULT MemoryStream::Clone(IStream** clone) {
  if (clone == nullptr) return STG_E_INVALIDPOINTER;
  *clone = nullptr;
  ULONGLONG position = 0;
  {
    std::lock_guard<std::mutex> hold(m_block->lock);
    position = m_position;
  }
  *clone = new (std::nothrow) MemoryStream(m_block, m_handle, m_shortRead, position);
  return *clone == nullptr ? STG_E_INSUFFICIENTMEMORY : S_OK;
}

// A new stream over its own block holding a copy of the count bytes at initial; null when memory runs out.
MemoryStream* NewMemoryStream(const BYTE* initial, size_t count, ShortReadResult shortRead) {
  try {
    auto block = std::make_shared<MemoryBlock>();
    block->bytes.assign(initial, initial + count);
    return new MemoryStream(std::move(block), nullptr, shortRead, 0);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

}  // namespace

HRESULT CreateStreamOnHGlobal(HGLOBAL memory, BOOL deleteOnRelease, LPSTREAM* stream) {
  if (stream == nullptr) return E_INVALIDARG;
  *stream = nullptr;
  const bool ownHandle = memory == nullptr;
  if (ownHandle) memory = GlobalAlloc(GMEM_MOVEABLE, 0);
  std::shared_ptr<MemoryBlock> block = platform::GlobalBlockOf(memory);
  if (block == nullptr) return ownHandle ? E_OUTOFMEMORY : E_INVALIDARG;
  try {
    auto handle = std::make_shared<StreamHandle>(memory, deleteOnRelease != FALSE);
    *stream = new MemoryStream(std::move(block), std::move(handle), ShortReadResult::Ok, 0);
    return S_OK;
  } catch (const std::bad_alloc&) {
    if (ownHandle) GlobalFree(memory);
    return E_OUTOFMEMORY;
  }
}

HRESULT GetHGlobalFromStream(IStream* stream, HGLOBAL* memory) {
  if (memory == nullptr) return E_INVALIDARG;
  *memory = nullptr;
  const auto* own = dynamic_cast<const MemoryStream*>(stream);
  if (own == nullptr || own->Handle() == nullptr) return E_INVALIDARG;
  *memory = own->Handle();
  return S_OK;
}

IStream* SHCreateMemStream(const BYTE* initial, UINT count) {
  if (initial == nullptr && count != 0) return nullptr;
  return NewMemoryStream(initial, count, ShortReadResult::False);
}
