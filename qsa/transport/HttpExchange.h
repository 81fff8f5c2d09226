// The plumbing every request operation of the HTTP client shares: splitting an address into its HTTP target,
// opening a connection and a request, reading the status and the response headers, collecting a response body
// within its cap, and deciding whether a body may follow a redirect.
#pragma once

#include <functional>

#include "platform/com/Stream.h"
#include "platform/mfc/AfxInet.h"
#include "platform/mfc/CString.h"
#include "platform/mfc/CStringArray.h"
#include "qsa/transport/InternetHandle.h"
#include "qsa/transport/InternetSession.h"

// The most nested re-sends (redirects and proxy log-ins) one request operation makes before it gives up.
inline constexpr int kMaxResendHops = 10;
// The most bytes of a response body collected in memory; a longer body fails the operation.
inline constexpr ULONGLONG kMaxResponseBodyBytes = 64ull * 1024 * 1024;
// The most bytes of one read or write chunk, whatever the setting BufferSize says.
inline constexpr DWORD kMaxTransferChunkBytes = 16u * 1024 * 1024;
// The HTTP version every request of the component names.
inline constexpr WCHAR kHttpVersion10[] = u"HTTP/1.0";

// An address split by the class library's URL parser.
struct THttpTarget {
  DWORD serviceType = AFX_INET_SERVICE_UNK;
  CString server;
  CString object;
  INTERNET_PORT port = 0;

  BOOL IsHttp() const { return serviceType == AFX_INET_SERVICE_HTTP; }
  BOOL IsHttps() const { return serviceType == AFX_INET_SERVICE_HTTPS; }
};

// The chunk size of a transfer's read and write loop: the setting BufferSize, its default when the setting is 0 or
// below, at most kMaxTransferChunkBytes.
DWORD GetTransferChunkBytes();

// Splits the address; FALSE (target emptied) when it is not http or https or has no server.
BOOL ParseHttpTarget(const CString& url, THttpTarget& target);

// Opens a connection to the target's server and port (no user name or password) and a request on it with the
// verb, the target's object, HTTP/1.0, no referrer or accept types, the session's context and the flags;
// INTERNET_FLAG_SECURE is added for https. E_FAIL when the target is neither http nor https or when no connection
// or request is returned; the layer's reason is left in GetLastError.
HRESULT OpenHttpRequest(CRkInternetSession& session, const THttpTarget& target, LPCWSTR verb, DWORD flags,
                        CRkInternetHandle& connection, CRkInternetHandle& request);

// The HTTP status code of a sent request; FALSE when it cannot be read.
BOOL QueryStatusCode(HINTERNET request, DWORD& status);
// A response header by query number (HTTP_QUERY_...), asked for its size first; FALSE when it cannot be read.
BOOL QueryHeaderText(HINTERNET request, DWORD query, CString& value);
// The raw response headers, lines ended by CR LF; FALSE when they cannot be read.
BOOL QueryRawHeaders(HINTERNET request, CString& headers);
// Appends the trimmed, non-empty lines of raw CR LF headers to lines.
void SplitHeaderLines(const CString& rawHeaders, CStringArray& lines);

// Called after each chunk with its length; a failure stops the read and becomes its result.
using ChunkCallback = std::function<HRESULT(DWORD chunkLength)>;
// Reads the response body in chunks of bufferSize bytes into the stream until a read gives 0 bytes. The layer's
// read failure raises CInternetException; a stream that takes a chunk only in part gives E_OUTOFMEMORY, and a body
// past kMaxResponseBodyBytes gives HRESULT_FROM_WIN32(ERROR_INSUFFICIENT_BUFFER): a cut body never looks complete.
HRESULT ReadBodyIntoStream(HINTERNET request, IStream* stream, DWORD bufferSize, const ChunkCallback& onChunk);

// Whether a request body may be sent again to a redirect target: the target is http or https on the same server
// (letter case aside) and keeps the scheme or moves from http to https, never from https to http.
BOOL IsSafeRedirect(const CString& from, const CString& to);
