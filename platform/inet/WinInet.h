// The Internet functions with their Windows signatures: sessions, connections and HTTP requests over libcurl, with
// status notifications, options, cookies, URL splitting and the connection state.
//
// How this layer behaves where Windows leaves room or where it differs on purpose:
// - Every call runs on the calling thread and returns when it is done, also on a session opened with
//   INTERNET_FLAG_ASYNC: no call fails with ERROR_IO_PENDING, and status notifications (INTERNET_STATUS_REQUEST_COMPLETE
//   included) are made from inside the call. A call that waits for the network dispatches the calling thread's
//   window messages meanwhile, so windows stay alive and may run in the middle of a request.
// - Only http and https are spoken; any other scheme fails with ERROR_INTERNET_UNRECOGNIZED_SCHEME.
// - Server certificates are checked against the system's CA store (ORVEK_CA_FILE may name one more CA file, for
//   tests). Only a caller who asks for it on the request relaxes the check: SECURITY_FLAG_IGNORE_UNKNOWN_CA (which
//   turns the whole chain check off, the certificate's dates included) through INTERNET_OPTION_SECURITY_FLAGS, and
//   INTERNET_FLAG_IGNORE_CERT_CN_INVALID / SECURITY_FLAG_IGNORE_CERT_CN_INVALID for the name. The dates cannot be
//   waived on their own: INTERNET_FLAG_IGNORE_CERT_DATE_INVALID alone leaves the check as it is.
// - Redirects are followed (unless INTERNET_FLAG_NO_AUTO_REDIRECT) to http and https only and never from https to
//   http, whatever INTERNET_FLAG_IGNORE_REDIRECT_TO_HTTP says: such a redirect fails the send with
//   ERROR_INTERNET_HTTPS_TO_HTTP_ON_REDIR and leaves the redirect answer on the request. At most 10 redirects are
//   followed, then ERROR_HTTP_REDIRECT_FAILED. 301 and 302 turn POST into GET, 303 turns every method but HEAD into
//   GET; 307 and 308 keep the method and body, unless the body was streamed with InternetWriteFile, which cannot be
//   sent twice: then the redirect answer is the response. Credentials and an Authorization header go only to the
//   server they were given for.
// - Cookies live in one jar for the process, shared by every session; INTERNET_FLAG_NO_COOKIES keeps a request
//   out of it. Nothing is written to disk.
// - Connections are kept alive per session and server, so successive requests reuse them.
// - The receive and send time-outs bound each wait for the server (measured on the platform clock); the connect
//   time-out bounds the connection set-up. INTERNET_OPTION_CONNECT_RETRIES is kept and answered, but each address of
//   a server is tried once in any case.
// - A proxy is never used for loopback addresses. The pre-configured access type takes the proxy from the
//   environment (http_proxy, https_proxy, all_proxy, no_proxy).
// - InternetGetConnectedState answers TRUE with INTERNET_CONNECTION_LAN | INTERNET_CONNECTION_CONFIGURED when a
//   network interface other than loopback is up, FALSE otherwise; INTERNET_CONNECTION_OFFLINE while the process was
//   put offline through INTERNET_OPTION_CONNECTED_STATE, and then every request fails with
//   ERROR_INTERNET_DISCONNECTED until it is put back online (InternetGoOnlineW does that; there is no dial-up).
#pragma once

#include "platform/inet/InternetErrors.h"
#include "platform/inet/WinInetTypes.h"

HINTERNET InternetOpenW(LPCWSTR agent, DWORD accessType, LPCWSTR proxy, LPCWSTR proxyBypass, DWORD flags);
HINTERNET InternetConnectW(HINTERNET session, LPCWSTR serverName, INTERNET_PORT serverPort, LPCWSTR userName,
                           LPCWSTR password, DWORD service, DWORD flags, DWORD_PTR context);
BOOL InternetCloseHandle(HINTERNET handle);
// Sets the status callback of a handle (null removes it) and returns the previous one, or
// INTERNET_INVALID_STATUS_CALLBACK with ERROR_INVALID_HANDLE. A handle made later below it starts with it.
INTERNET_STATUS_CALLBACK InternetSetStatusCallbackW(HINTERNET handle, INTERNET_STATUS_CALLBACK callback);

// A null or empty verb is GET, a null version HTTP/1.1; acceptTypes is a null-terminated list.
HINTERNET HttpOpenRequestW(HINTERNET connection, LPCWSTR verb, LPCWSTR objectName, LPCWSTR version, LPCWSTR referrer,
                           LPCWSTR* acceptTypes, DWORD flags, DWORD_PTR context);
BOOL HttpAddRequestHeadersW(HINTERNET request, LPCWSTR headers, DWORD headersLength, DWORD modifiers);
BOOL HttpSendRequestW(HINTERNET request, LPCWSTR headers, DWORD headersLength, LPVOID optional, DWORD optionalLength);
// Starts a request whose body the caller then writes with InternetWriteFile: its length is the request's
// Content-Length header when it has one, else buffersIn->dwBufferTotal. HttpEndRequestW fails with
// ERROR_INTERNET_INCORRECT_HANDLE_STATE when fewer bytes were written; a write past the length fails with
// ERROR_INVALID_PARAMETER.
BOOL HttpSendRequestExW(HINTERNET request, LPINTERNET_BUFFERSW buffersIn, LPINTERNET_BUFFERSW buffersOut, DWORD flags,
                        DWORD_PTR context);
BOOL InternetWriteFile(HINTERNET request, LPCVOID buffer, DWORD numberOfBytesToWrite, LPDWORD numberOfBytesWritten);
BOOL HttpEndRequestW(HINTERNET request, LPINTERNET_BUFFERSW buffersOut, DWORD flags, DWORD_PTR context);
// Hands out the response body as it arrives: it returns as soon as some bytes are there (or the body has ended,
// with 0 bytes), however many were asked for. A body cut short fails with the transfer's error once the bytes that
// did arrive have been read.
BOOL InternetReadFile(HINTERNET request, LPVOID buffer, DWORD numberOfBytesToRead, LPDWORD numberOfBytesRead);
BOOL InternetQueryDataAvailable(HINTERNET request, LPDWORD numberOfBytesAvailable, DWORD flags, DWORD_PTR context);
// Request and response headers: HTTP_QUERY_* levels with the FLAG_NUMBER, FLAG_NUMBER64, FLAG_SYSTEMTIME and
// FLAG_REQUEST_HEADERS modifiers; HTTP_QUERY_CUSTOM takes the header name in the buffer. Sizes are in bytes.
BOOL HttpQueryInfoW(HINTERNET request, DWORD infoLevel, LPVOID buffer, LPDWORD bufferLength, LPDWORD index);
HINTERNET InternetOpenUrlW(HINTERNET session, LPCWSTR url, LPCWSTR headers, DWORD headersLength, DWORD flags,
                           DWORD_PTR context);

// A null handle reads or sets the process-wide settings that new sessions start from. Sizes are in bytes; strings
// follow the string-buffer rules. An unknown option fails with ERROR_INTERNET_INVALID_OPTION, an option the handle
// does not carry with ERROR_INTERNET_INCORRECT_HANDLE_TYPE, a value of the wrong size with
// ERROR_INTERNET_BAD_OPTION_LENGTH, a read-only option with ERROR_INTERNET_OPTION_NOT_SETTABLE.
BOOL InternetQueryOptionW(HINTERNET handle, DWORD option, LPVOID buffer, LPDWORD bufferLength);
BOOL InternetSetOptionW(HINTERNET handle, DWORD option, LPVOID buffer, DWORD bufferLength);

BOOL InternetCrackUrlW(LPCWSTR url, DWORD urlLength, DWORD flags, LPURL_COMPONENTSW components);
BOOL InternetCreateUrlW(LPURL_COMPONENTSW components, DWORD flags, LPWSTR url, LPDWORD urlLength);

// The process's cookie jar. A cookie set with an expiry date lives until then, one without until
// INTERNET_OPTION_END_BROWSER_SESSION or the end of the process. HttpOnly cookies are not handed out here.
BOOL InternetSetCookieW(LPCWSTR url, LPCWSTR cookieName, LPCWSTR cookieData);
BOOL InternetGetCookieW(LPCWSTR url, LPCWSTR cookieName, LPWSTR cookieData, LPDWORD size);

BOOL InternetGetConnectedState(LPDWORD flags, DWORD reserved);
BOOL InternetGoOnlineW(LPWSTR url, HWND parent, DWORD flags);
// With FLAG_ICC_FORCE_CONNECTION, connects to the URL's server and port; otherwise answers the connected state.
// FALSE with ERROR_NOT_CONNECTED when there is no connection.
BOOL InternetCheckConnectionW(LPCWSTR url, DWORD flags, DWORD reserved);

// The thread's last response text: the detail of the last failed transfer on this thread, with *error the Internet
// error it was reported as. The size is in characters on entry; the string-buffer rules apply.
BOOL InternetGetLastResponseInfoW(LPDWORD error, LPWSTR buffer, LPDWORD bufferLength);
// There is no user to ask: every error is answered as if the user had cancelled the dialog.
DWORD InternetErrorDlg(HWND parent, HINTERNET request, DWORD error, DWORD flags, LPVOID* data);
