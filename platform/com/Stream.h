// The COM stream interfaces with the Windows slot order, and the two memory streams the component creates: the one
// on a global memory block (CreateStreamOnHGlobal) and the one over a copy of a byte buffer (SHCreateMemStream).
#pragma once

#include "platform/com/Unknown.h"
#include "platform/types/BaseTypes.h"
#include "platform/types/ErrorCodes.h"

#define STREAM_SEEK_SET 0
#define STREAM_SEEK_CUR 1
#define STREAM_SEEK_END 2

#define STGTY_STORAGE 1
#define STGTY_STREAM 2

#define STATFLAG_DEFAULT 0
#define STATFLAG_NONAME 1
#define STATFLAG_NOOPEN 2

#define STGM_READ 0x00000000L
#define STGM_WRITE 0x00000001L
#define STGM_READWRITE 0x00000002L

#define STGC_DEFAULT 0

#define LOCK_WRITE 1
#define LOCK_EXCLUSIVE 2
#define LOCK_ONLYONCE 4

// What IStream::Stat reports; pwcsName, when not null, comes from CoTaskMemAlloc and belongs to the caller.
struct STATSTG {
  LPOLESTR pwcsName;
  DWORD type;
  ULARGE_INTEGER cbSize;
  FILETIME mtime;
  FILETIME ctime;
  FILETIME atime;
  DWORD grfMode;
  DWORD grfLocksSupported;
  CLSID clsid;
  DWORD grfStateBits;
  DWORD reserved;
};

struct ISequentialStream : public IUnknown {
  virtual HRESULT STDMETHODCALLTYPE Read(void* buffer, ULONG count, ULONG* read) = 0;
  virtual HRESULT STDMETHODCALLTYPE Write(const void* buffer, ULONG count, ULONG* written) = 0;
};

struct IStream : public ISequentialStream {
  virtual HRESULT STDMETHODCALLTYPE Seek(LARGE_INTEGER move, DWORD origin, ULARGE_INTEGER* newPosition) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetSize(ULARGE_INTEGER newSize) = 0;
  virtual HRESULT STDMETHODCALLTYPE CopyTo(IStream* target, ULARGE_INTEGER count, ULARGE_INTEGER* read,
                                           ULARGE_INTEGER* written) = 0;
  virtual HRESULT STDMETHODCALLTYPE Commit(DWORD commitFlags) = 0;
  virtual HRESULT STDMETHODCALLTYPE Revert() = 0;
  virtual HRESULT STDMETHODCALLTYPE LockRegion(ULARGE_INTEGER offset, ULARGE_INTEGER count, DWORD lockType) = 0;
  virtual HRESULT STDMETHODCALLTYPE UnlockRegion(ULARGE_INTEGER offset, ULARGE_INTEGER count, DWORD lockType) = 0;
  virtual HRESULT STDMETHODCALLTYPE Stat(STATSTG* stat, DWORD statFlag) = 0;
  virtual HRESULT STDMETHODCALLTYPE Clone(IStream** clone) = 0;
};
typedef IStream* LPSTREAM;

// {0C733A30-2A1C-11CE-ADE5-00AA0044773D}
inline constexpr IID IID_ISequentialStream = {
    0x0C733A30, 0x2A1C, 0x11CE, {0xAD, 0xE5, 0x00, 0xAA, 0x00, 0x44, 0x77, 0x3D}};
// {0000000C-0000-0000-C000-000000000046}
inline constexpr IID IID_IStream = {0x0000000C, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};

// The most bytes a memory stream holds; a write or SetSize beyond it fails with STG_E_MEDIUMFULL.
inline constexpr ULONGLONG kMaxMemoryStreamBytes = 0xFFFFFFFFull;

// A stream over the global memory block memory (its size is the stream's, its bytes the stream's), or over a new
// empty block when memory is null; a handle that names no block gives E_INVALIDARG. With deleteOnRelease the block
// is freed with the last Release of the stream and its clones; without it, it outlives them and the caller frees it
// (GetHGlobalFromStream tells a new block's handle). A read at the end gives S_OK with 0 bytes read. The stream and
// its clones are thread-safe.
HRESULT CreateStreamOnHGlobal(HGLOBAL memory, BOOL deleteOnRelease, LPSTREAM* stream);

// The global memory block under a stream of CreateStreamOnHGlobal; E_INVALIDARG for any other stream.
HRESULT GetHGlobalFromStream(IStream* stream, HGLOBAL* memory);

// A memory stream holding a copy of the count bytes at initial (null initial needs count 0); null when it cannot
// be made. A read that returns fewer bytes than asked answers S_FALSE.
IStream* SHCreateMemStream(const BYTE* initial, UINT count);
