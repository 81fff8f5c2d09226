/*
 * Collects a response body through a memory stream into a byte string and converts such bytes to
 * text and back. The stream is filled by the shared chunk loop, then measured, rewound and copied
 * out in one read. Both conversions pass explicit lengths, so a NUL is converted like other
 * characters and no terminator is added.
 */
#include "qsa/transport/HttpResponseText.h"

#include <vector>

#include "platform/com/ComPtr.h"
#include "platform/types/CodePage.h"

namespace {

// The stream's bytes from its start.
HRESULT ReadWholeStream(IStream* stream, std::string& bytes) {
  LARGE_INTEGER origin{};
  ULARGE_INTEGER end{};
  HRESULT result = stream->Seek(origin, STREAM_SEEK_END, &end);
  if (FAILED(result)) return result;
  // The cap also keeps the length within the ULONG that Read takes below.
  if (end.QuadPart > kMaxResponseBodyBytes) return HRESULT_FROM_WIN32(ERROR_INSUFFICIENT_BUFFER);
  // Measuring left the position at the end, where a read would return nothing.
  result = stream->Seek(origin, STREAM_SEEK_SET, nullptr);
  if (FAILED(result)) return result;
  bytes.assign(static_cast<size_t>(end.QuadPart), '\0');
  ULONG read = 0;
  result = bytes.empty() ? S_OK : stream->Read(bytes.data(), static_cast<ULONG>(bytes.size()), &read);
  if (FAILED(result)) return result;
  // A short read can still count as success, and the rest of the string would then be zero filler.
  if (read != bytes.size()) return E_FAIL;
  return S_OK;
}

}  // namespace

HRESULT CollectResponseBody(HINTERNET request, DWORD bufferSize, const ChunkCallback& onChunk, std::string& body) {
  // Emptied first, so a failure while the body is being received doesn't leave the caller an
  // earlier answer.
  body.clear();
  CComPtr<IStream> stream;
  // TRUE makes the stream free its memory on the last release, which the smart pointer also
  // performs when the read raises an exception.
  const HRESULT created = CreateStreamOnHGlobal(nullptr, TRUE, &stream);
  if (FAILED(created)) return created;
  if (!stream) return E_POINTER;
  const HRESULT read = ReadBodyIntoStream(request, stream, bufferSize, onChunk);
  if (FAILED(read)) return read;
  return ReadWholeStream(stream, body);
}

CString ResponseBytesToText(std::string_view bytes) {
  if (bytes.empty()) return CString();
  const int length = static_cast<int>(bytes.size());
  std::vector<WCHAR> text(bytes.size(), u'\0');
  const int converted = MultiByteToWideChar(CP_ACP, 0, bytes.data(), length, text.data(), length);
  // A failed conversion returns 0 and gives an empty text, not one of NULs.
  return CString(text.data(), converted > 0 ? converted : 0);
}

std::string ResponseTextToBytes(const CString& text) {
  if (text.IsEmpty()) return std::string();
  std::string bytes(static_cast<size_t>(text.GetLength()), '\0');
  const int converted = WideCharToMultiByte(CP_ACP, 0, text.GetString(), text.GetLength(), bytes.data(),
                                            static_cast<int>(bytes.size()), nullptr, nullptr);
  // Cuts the string to the bytes really written; a failed conversion leaves it empty.
  bytes.resize(converted > 0 ? static_cast<size_t>(converted) : 0);
  return bytes;
}
