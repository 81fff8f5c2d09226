#include "qsa/base/Utf8Text.h"

#include <memory>
#include <new>

#include "platform/types/CodePage.h"

CString Utf8ToString(const CStringA& bytes) {
  const int length = bytes.GetLength();
  if (length == 0) return CString();
  const int needed = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, bytes, length, nullptr, 0);
  if (needed <= 0) return CString();
  CString text;
  const int written =
      MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, bytes, length, text.GetBufferSetLength(needed), needed);
  text.ReleaseBuffer(written > 0 ? written : 0);
  return text;
}

namespace {

HRESULT SeekTo(IStream* stream, LONGLONG offset, DWORD origin, ULARGE_INTEGER* position = nullptr) {
  LARGE_INTEGER move;
  move.QuadPart = offset;
  return stream->Seek(move, origin, position);
}

}  // namespace

BYTE* ReadStreamBytes(IStream* stream) {
  if (stream == nullptr || FAILED(SeekTo(stream, 0, STREAM_SEEK_SET))) return nullptr;
  ULONGLONG size = 0;
  ULARGE_INTEGER end{};
  if (SUCCEEDED(SeekTo(stream, 0, STREAM_SEEK_SET)) && SUCCEEDED(SeekTo(stream, 0, STREAM_SEEK_END, &end))) {
    size = end.QuadPart;
    SeekTo(stream, 0, STREAM_SEEK_SET);
  }
  if (size > kMaxStreamBytes) return nullptr;
  std::unique_ptr<BYTE[]> block(new (std::nothrow) BYTE[size + 2]());
  if (block == nullptr) return nullptr;
  // Only the data is read, so the two zero bytes behind it stay whatever the stream holds.
  ULONG read = 0;
  if (SUCCEEDED(stream->Read(block.get(), static_cast<ULONG>(size), &read)) && read != 0) {
    SeekTo(stream, 0, STREAM_SEEK_SET);
  }
  return block.release();
}

CString ReadStreamText(IStream* stream) {
  const std::unique_ptr<BYTE[]> bytes(ReadStreamBytes(stream));
  if (bytes == nullptr) return CString();
  return Utf8ToString(CStringA(reinterpret_cast<const char*>(bytes.get())));
}
