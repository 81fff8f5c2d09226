/*
 * Carries one HTTP exchange from address to collected body. An address is first split into a
 * target, from which a connection and then a request are opened; once the caller has sent that
 * request, the query functions read its status and headers, and the body loop moves the answer
 * into a stream chunk by chunk. The loop takes its buffer from a slot kept per thread, the one
 * state that outlives a call. The redirect check parses both of its addresses with the same
 * splitter as the opening step.
 */
#include "qsa/transport/HttpExchange.h"

#include <algorithm>
#include <vector>

#include "platform/mfc/CInternetException.h"
#include "platform/types/LastError.h"
#include "qsa/base/InternetSettings.h"
#include "qsa/base/StringSplit.h"
#include "qsa_helper/ThreadSlot.h"

namespace {

// A zero-filled read buffer. The thread keeps one, cleared again, for its next exchange, so that a small answer does
// not cost clearing the whole buffer each time; a read buffer taken while the kept one is in use (an exchange run by
// a window procedure while the thread's messages are dispatched) is a new one.
class CZeroedReadBuffer {
 public:
  explicit CZeroedReadBuffer(DWORD size) {
    // The swap leaves the slot's vector empty, so a nested buffer on this thread finds size 0 and
    // allocates its own. A changed chunk size also fails the comparison.
    std::vector<BYTE>* kept = s_kept.Get();
    if (kept != nullptr && kept->size() == size) {
      m_bytes.swap(*kept);
    } else {
      m_bytes.assign(size, 0);
    }
  }
  ~CZeroedReadBuffer() {
    // Clearing comes before the swap because the next owner takes the bytes as zero without
    // checking. The vector swapped out of the slot is freed with this object.
    Clear();
    if (std::vector<BYTE>* kept = s_kept.Get()) kept->swap(m_bytes);
  }
  CZeroedReadBuffer(const CZeroedReadBuffer&) = delete;
  CZeroedReadBuffer& operator=(const CZeroedReadBuffer&) = delete;

  BYTE* Data() { return m_bytes.data(); }
  // The first count bytes hold a chunk now.
  void Filled(DWORD count) { m_dirty = std::max(m_dirty, static_cast<size_t>(count)); }
  void Clear() {
    std::fill_n(m_bytes.begin(), m_dirty, 0);
    m_dirty = 0;
  }

 private:
  // Each thread's kept buffer.
  static inline CThreadSlot<std::vector<BYTE>> s_kept;

  std::vector<BYTE> m_bytes;
  // Bytes from this index on are zero, so after a 300-byte chunk Clear writes 300 bytes, however
  // large the buffer is.
  size_t m_dirty = 0;
};

}  // namespace

DWORD GetTransferChunkBytes() {
  const int setting = GetInternetBufferSize();
  // The sign is tested before the cast: -1 would turn into 4294967295 and give the upper limit
  // instead of the default.
  if (setting <= 0) return static_cast<DWORD>(kDefaultInternetBufferSize);
  return std::min(static_cast<DWORD>(setting), kMaxTransferChunkBytes);
}

BOOL ParseHttpTarget(const CString& url, THttpTarget& target) {
  target = THttpTarget();
  // Parsing goes into a local, so fields filled for an address that is then refused, such as an
  // ftp one, don't reach the caller.
  THttpTarget parsed;
  if (!AfxParseURL(url.GetString(), parsed.serviceType, parsed.server, parsed.object, parsed.port)) return FALSE;
  if ((!parsed.IsHttp() && !parsed.IsHttps()) || parsed.server.IsEmpty()) return FALSE;
  target = parsed;
  return TRUE;
}

HRESULT OpenHttpRequest(CRkInternetSession& session, const THttpTarget& target, LPCWSTR verb, DWORD flags,
                        CRkInternetHandle& connection, CRkInternetHandle& request) {
  // The request was opened on the connection, so it is closed first. Both are closed before the
  // scheme check, so handles of an earlier exchange don't survive a failure.
  request.Close();
  connection.Close();
  if (!target.IsHttp() && !target.IsHttps()) return E_FAIL;
  connection.Reset(InternetConnectW(session, target.server.GetString(), target.port, nullptr, nullptr,
                                    INTERNET_SERVICE_HTTP, 0, session.GetContext()));
  if (!connection) return E_FAIL;
  if (target.IsHttps()) flags |= INTERNET_FLAG_SECURE;
  request.Reset(HttpOpenRequestW(connection, verb, target.object.GetString(), kHttpVersion10, nullptr, nullptr, flags,
                                 session.GetContext()));
  return request ? S_OK : E_FAIL;
}

BOOL QueryStatusCode(HINTERNET request, DWORD& status) {
  DWORD value = 0;
  DWORD size = sizeof value;
  if (!HttpQueryInfoW(request, HTTP_QUERY_STATUS_CODE | HTTP_QUERY_FLAG_NUMBER, &value, &size, nullptr)) return FALSE;
  status = value;
  return TRUE;
}

BOOL QueryHeaderText(HINTERNET request, DWORD query, CString& value) {
  DWORD size = 0;
  // The call without a buffer is expected to fail with the size needed; another error, such as a
  // header that isn't there, ends the query.
  if (HttpQueryInfoW(request, query, nullptr, &size, nullptr) || GetLastError() != ERROR_INSUFFICIENT_BUFFER) {
    return FALSE;
  }
  // Sizes are in bytes. For "text/html" the first call asks for 20 with the terminator, and the
  // second reports 18 without it, which gives 9 characters.
  std::vector<WCHAR> text(size / sizeof(WCHAR) + 1, u'\0');
  if (!HttpQueryInfoW(request, query, text.data(), &size, nullptr)) return FALSE;
  value = CString(text.data(), static_cast<int>(size / sizeof(WCHAR)));
  return TRUE;
}

BOOL QueryRawHeaders(HINTERNET request, CString& headers) {
  return QueryHeaderText(request, HTTP_QUERY_RAW_HEADERS_CRLF, headers);
}

void SplitHeaderLines(const CString& rawHeaders, CStringArray& lines) {
  CStringArray split;
  SplitString(split, rawHeaders.GetString(), TRUE, u"\r\n");
  for (INT_PTR i = 0; i < split.GetSize(); ++i) {
    if (!split[i].IsEmpty()) lines.Add(split[i]);
  }
}

HRESULT ReadBodyIntoStream(HINTERNET request, IStream* stream, DWORD bufferSize, const ChunkCallback& onChunk) {
  if (stream == nullptr) return E_POINTER;
  // A read of 0 bytes would look like the end of the body and report success with nothing
  // collected.
  if (bufferSize == 0) return E_INVALIDARG;
  CZeroedReadBuffer buffer(bufferSize);
  ULONGLONG collected = 0;
  for (;;) {
    DWORD read = 0;
    if (!InternetReadFile(request, buffer.Data(), bufferSize, &read)) AfxThrowInternetException(1);
    if (read == 0) return S_OK;
    buffer.Filled(read);
    collected += read;
    // Counted before the write, so the stream never takes more than the cap from this loop; a body
    // of exactly 67108864 bytes still passes.
    if (collected > kMaxResponseBodyBytes) return HRESULT_FROM_WIN32(ERROR_INSUFFICIENT_BUFFER);
    ULONG written = 0;
    const HRESULT wrote = stream->Write(buffer.Data(), read, &written);
    if (FAILED(wrote)) return wrote;
    if (written != read) return E_OUTOFMEMORY;
    // Runs after the chunk is in the stream, so progress counts only stored bytes.
    if (onChunk) {
      const HRESULT progress = onChunk(read);
      if (FAILED(progress)) return progress;
    }
    buffer.Clear();
  }
}

BOOL IsSafeRedirect(const CString& from, const CString& to) {
  THttpTarget source;
  THttpTarget target;
  if (!ParseHttpTarget(from, source) || !ParseHttpTarget(to, target)) return FALSE;
  if (source.server.CompareNoCase(target.server.GetString()) != 0) return FALSE;
  // Both schemes are known to be http or https here, so excluding this one pair leaves the three
  // allowed ones.
  return !(source.IsHttps() && target.IsHttp());
}
