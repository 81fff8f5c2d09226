#include "platform/com/FileStream.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "platform/kernel/Memory.h"
#include "platform/fs/FileAttributes.h"
#include "platform/fs/FileHandle.h"
#include "platform/kernel/Handle.h"
#include "platform/types/Interlocked.h"
#include "platform/types/LastError.h"

namespace {

// Bytes CopyTo moves per step.
constexpr DWORD kCopyChunkBytes = 64 * 1024;
constexpr DWORD kAccessMask = 0x3;
constexpr DWORD kShareMask = 0x70;

HRESULT LastErrorResult() {
  const DWORD error = GetLastError();
  return error == ERROR_SUCCESS ? E_FAIL : HRESULT_FROM_WIN32(error);
}

DWORD DesiredAccess(DWORD mode) {
  switch (mode & kAccessMask) {
    case STGM_WRITE:
      return GENERIC_WRITE;
    case STGM_READWRITE:
      return GENERIC_READ | GENERIC_WRITE;
    default:
      return GENERIC_READ;
  }
}

DWORD ShareMode(DWORD mode) {
  switch (mode & kShareMask) {
    case STGM_SHARE_EXCLUSIVE:
      return 0;
    case STGM_SHARE_DENY_WRITE:
      return FILE_SHARE_READ;
    case STGM_SHARE_DENY_READ:
      return FILE_SHARE_WRITE;
    default:
      return FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
  }
}

DWORD Disposition(DWORD mode, BOOL create) {
  if ((mode & STGM_CREATE) != 0) return CREATE_ALWAYS;
  return create ? CREATE_NEW : OPEN_EXISTING;
}

class FileStream final : public IStream {
 public:
  FileStream(HANDLE file, DWORD mode, std::u16string name) : m_file(file), m_mode(mode), m_name(std::move(name)) {}
  FileStream(const FileStream&) = delete;
  FileStream& operator=(const FileStream&) = delete;

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
    if (object == nullptr) return E_POINTER;
    if (iid == IID_IUnknown || iid == IID_ISequentialStream || iid == IID_IStream) {
      *object = static_cast<IStream*>(this);
      AddRef();
      return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return static_cast<ULONG>(InterlockedIncrement(&m_references)); }
  ULONG STDMETHODCALLTYPE Release() override {
    const LONG left = InterlockedDecrement(&m_references);
    if (left == 0) delete this;
    return static_cast<ULONG>(left);
  }

  HRESULT STDMETHODCALLTYPE Read(void* buffer, ULONG count, ULONG* read) override {
    if (buffer == nullptr && count > 0) return STG_E_INVALIDPOINTER;
    DWORD got = 0;
    const BOOL ok = ReadFile(m_file, buffer, count, &got, nullptr);
    if (read != nullptr) *read = got;
    if (!ok) return LastErrorResult();
    return got < count ? S_FALSE : S_OK;
  }
  HRESULT STDMETHODCALLTYPE Write(const void* buffer, ULONG count, ULONG* written) override {
    if (buffer == nullptr && count > 0) return STG_E_INVALIDPOINTER;
    DWORD put = 0;
    const BOOL ok = WriteFile(m_file, buffer, count, &put, nullptr);
    if (written != nullptr) *written = put;
    return ok ? S_OK : LastErrorResult();
  }
  HRESULT STDMETHODCALLTYPE Seek(LARGE_INTEGER move, DWORD origin, ULARGE_INTEGER* newPosition) override {
    if (origin > STREAM_SEEK_END) return STG_E_INVALIDFUNCTION;
    LARGE_INTEGER position{};
    if (!SetFilePointerEx(m_file, move, &position, origin)) return LastErrorResult();
    if (newPosition != nullptr) newPosition->QuadPart = static_cast<ULONGLONG>(position.QuadPart);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE SetSize(ULARGE_INTEGER newSize) override {
    LARGE_INTEGER here{};
    LARGE_INTEGER zero{};
    LARGE_INTEGER size{};
    size.QuadPart = static_cast<LONGLONG>(newSize.QuadPart);
    if (size.QuadPart < 0) return STG_E_INVALIDFUNCTION;
    if (!SetFilePointerEx(m_file, zero, &here, FILE_CURRENT) || !SetFilePointerEx(m_file, size, nullptr, FILE_BEGIN) ||
        !SetEndOfFile(m_file)) {
      return LastErrorResult();
    }
    return SetFilePointerEx(m_file, here, nullptr, FILE_BEGIN) ? S_OK : LastErrorResult();
  }
  HRESULT STDMETHODCALLTYPE CopyTo(IStream* target, ULARGE_INTEGER count, ULARGE_INTEGER* read,
                                   ULARGE_INTEGER* written) override;
  HRESULT STDMETHODCALLTYPE Commit(DWORD) override { return FlushFileBuffers(m_file) ? S_OK : LastErrorResult(); }
  HRESULT STDMETHODCALLTYPE Revert() override { return STG_E_INVALIDFUNCTION; }
  HRESULT STDMETHODCALLTYPE LockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override {
    return STG_E_INVALIDFUNCTION;
  }
  HRESULT STDMETHODCALLTYPE UnlockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override {
    return STG_E_INVALIDFUNCTION;
  }
  HRESULT STDMETHODCALLTYPE Stat(STATSTG* stat, DWORD statFlag) override;
  HRESULT STDMETHODCALLTYPE Clone(IStream** clone) override {
    if (clone != nullptr) *clone = nullptr;
    return STG_E_INVALIDFUNCTION;
  }

 private:
  ~FileStream() { CloseHandle(m_file); }

  HANDLE m_file;
  const DWORD m_mode;
  const std::u16string m_name;
  LONG m_references = 1;
};

HRESULT FileStream::CopyTo(IStream* target, ULARGE_INTEGER count, ULARGE_INTEGER* read, ULARGE_INTEGER* written) {
  if (target == nullptr) return STG_E_INVALIDPOINTER;
  std::vector<BYTE> chunk(kCopyChunkBytes);
  ULONGLONG left = count.QuadPart;
  ULONGLONG totalRead = 0;
  ULONGLONG totalWritten = 0;
  HRESULT hr = S_OK;
  while (left > 0) {
    const ULONG step = static_cast<ULONG>(std::min<ULONGLONG>(left, kCopyChunkBytes));
    ULONG got = 0;
    hr = Read(chunk.data(), step, &got);
    if (FAILED(hr) || got == 0) break;
    totalRead += got;
    ULONG put = 0;
    hr = target->Write(chunk.data(), got, &put);
    totalWritten += put;
    if (FAILED(hr)) break;
    left -= got;
    if (got < step) break;
  }
  if (read != nullptr) read->QuadPart = totalRead;
  if (written != nullptr) written->QuadPart = totalWritten;
  return FAILED(hr) ? hr : S_OK;
}

HRESULT FileStream::Stat(STATSTG* stat, DWORD statFlag) {
  if (stat == nullptr) return STG_E_INVALIDPOINTER;
  if ((statFlag & ~static_cast<DWORD>(STATFLAG_NONAME | STATFLAG_NOOPEN)) != 0) return STG_E_INVALIDFLAG;
  std::memset(stat, 0, sizeof *stat);
  LARGE_INTEGER size{};
  if (!GetFileSizeEx(m_file, &size) || !GetFileTime(m_file, &stat->ctime, &stat->atime, &stat->mtime)) {
    return LastErrorResult();
  }
  stat->type = STGTY_STREAM;
  stat->cbSize.QuadPart = static_cast<ULONGLONG>(size.QuadPart);
  stat->grfMode = m_mode;
  if ((statFlag & STATFLAG_NONAME) == 0) {
    const size_t bytes = (m_name.size() + 1) * sizeof(WCHAR);
    stat->pwcsName = static_cast<LPOLESTR>(CoTaskMemAlloc(bytes));
    if (stat->pwcsName == nullptr) return STG_E_INSUFFICIENTMEMORY;
    std::memcpy(stat->pwcsName, m_name.c_str(), bytes);
  }
  return S_OK;
}

}  // namespace

HRESULT SHCreateStreamOnFileEx(LPCWSTR file, DWORD mode, DWORD attributes, BOOL create, IStream* streamTemplate,
                               IStream** stream) {
  if (stream == nullptr) return E_INVALIDARG;
  *stream = nullptr;
  if (file == nullptr || streamTemplate != nullptr) return E_INVALIDARG;
  const HANDLE handle = CreateFileW(file, DesiredAccess(mode), ShareMode(mode), nullptr, Disposition(mode, create),
                                    attributes != 0 ? attributes : FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return LastErrorResult();
  const WCHAR* slash = file;
  for (const WCHAR* at = file; *at != u'\0'; ++at) {
    if (*at == u'\\' || *at == u'/') slash = at + 1;
  }
  FileStream* opened = new (std::nothrow) FileStream(handle, mode, std::u16string(slash));
  if (opened == nullptr) {
    CloseHandle(handle);
    return E_OUTOFMEMORY;
  }
  *stream = opened;
  return S_OK;
}

HRESULT SHCreateStreamOnFileW(LPCWSTR file, DWORD mode, IStream** stream) {
  return SHCreateStreamOnFileEx(file, mode, FILE_ATTRIBUTE_NORMAL, FALSE, nullptr, stream);
}
