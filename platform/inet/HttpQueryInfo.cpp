// HttpQueryInfoW: the request's and the response's header lines, status and raw header block, as text, numbers or
// dates.
#include <algorithm>
#include <charconv>
#include <iterator>
#include <string>

#include "platform/inet/HttpDate.h"
#include "platform/inet/HttpRequest.h"
#include "platform/inet/InternetBuffers.h"
#include "platform/inet/WinInet.h"
#include "platform/types/LastError.h"

namespace {

using platform::inet::HttpHeaderList;

// The header name of each HTTP_QUERY_* number; null for the levels that are not one header.
constexpr const char* kHeaderNames[] = {
    "Mime-Version", "Content-Type", "Content-Transfer-Encoding", "Content-ID", "Content-Description",
    "Content-Length", "Content-Language", "Allow", "Public", "Date", "Expires", "Last-Modified", "Message-ID", "URI",
    "Derived-From", "Cost", "Link", "Pragma", nullptr, nullptr, nullptr, nullptr, nullptr, "Connection", "Accept",
    "Accept-Charset", "Accept-Encoding", "Accept-Language", "Authorization", "Content-Encoding", "Forwarded", "From",
    "If-Modified-Since", "Location", "Orig-Uri", "Referer", "Retry-After", "Server", "Title", "User-Agent",
    "WWW-Authenticate", "Proxy-Authenticate", "Accept-Ranges", "Set-Cookie", "Cookie", nullptr, "Refresh",
    "Content-Disposition", "Age", "Cache-Control", "Content-Base", "Content-Location", "Content-MD5",
    "Content-Range", "ETag", "Host", "If-Match", "If-None-Match", "If-Range", "If-Unmodified-Since",
    "Max-Forwards", "Proxy-Authorization", "Range", "Transfer-Encoding", "Upgrade", "Vary", "Via", "Warning",
    "Expect", "Proxy-Connection", "Unless-Modified-Since"};

// The longest header name HTTP_QUERY_CUSTOM reads from the caller's buffer.
constexpr size_t kMaxCustomNameChars = 256;

std::string RawHeaders(const std::string& firstLine, const HttpHeaderList& headers, bool crlf) {
  const std::string separator = crlf ? "\r\n" : std::string(1, '\0');
  std::string block = firstLine + separator;
  for (const platform::inet::HttpHeader& header : headers.Items()) block += header.name + ": " + header.value + separator;
  return block + separator;
}

// The whole text of one query level, before any number or date conversion; 0 or the error.
DWORD QueryText(const platform::inet::RequestObject& request, DWORD level, LPVOID buffer, DWORD bufferLength,
                LPDWORD index, std::string* text) {
  const DWORD number = level & HTTP_QUERY_HEADER_MASK;
  std::string firstLine;
  HttpHeaderList headers;
  platform::inet::ResponseHead head;
  const bool requestSide = (level & HTTP_QUERY_FLAG_REQUEST_HEADERS) != 0;
  if (requestSide) {
    headers = request.RequestHeaders(&firstLine);
  } else {
    if (!request.Response(&head)) return ERROR_INTERNET_INCORRECT_HANDLE_STATE;
    firstLine = head.statusLine;
    headers = head.headers;
  }
  switch (number) {
    case HTTP_QUERY_STATUS_CODE:
      if (requestSide) return ERROR_HTTP_HEADER_NOT_FOUND;
      *text = std::to_string(head.status);
      return ERROR_SUCCESS;
    case HTTP_QUERY_STATUS_TEXT:
      if (requestSide) return ERROR_HTTP_HEADER_NOT_FOUND;
      *text = head.statusText;
      return ERROR_SUCCESS;
    case HTTP_QUERY_VERSION:
      *text = requestSide ? firstLine.substr(firstLine.rfind(' ') + 1) : head.version;
      return ERROR_SUCCESS;
    case HTTP_QUERY_REQUEST_METHOD:
      *text = platform::inet::WireFromWide(request.Verb());
      return ERROR_SUCCESS;
    case HTTP_QUERY_RAW_HEADERS:
    case HTTP_QUERY_RAW_HEADERS_CRLF:
      *text = RawHeaders(firstLine, headers, number == HTTP_QUERY_RAW_HEADERS_CRLF);
      return ERROR_SUCCESS;
    default:
      break;
  }
  std::string name;
  if (number == HTTP_QUERY_CUSTOM) {
    if (buffer == nullptr) return ERROR_INVALID_PARAMETER;
    const std::u16string_view given(static_cast<LPCWSTR>(buffer),
                                    std::min<size_t>(bufferLength / sizeof(WCHAR), kMaxCustomNameChars));
    name = platform::inet::WireFromWide(given.substr(0, given.find(u'\0')));
    if (!platform::inet::IsHeaderName(name)) return ERROR_HTTP_HEADER_NOT_FOUND;
  } else if (number < std::size(kHeaderNames) && kHeaderNames[number] != nullptr) {
    name = kHeaderNames[number];
  } else {
    return ERROR_HTTP_INVALID_QUERY_REQUEST;
  }
  const DWORD occurrence = index != nullptr ? *index : 0;
  const platform::inet::HttpHeader* header = headers.Find(name, occurrence);
  if (header == nullptr) return ERROR_HTTP_HEADER_NOT_FOUND;
  *text = header->value;
  if (index != nullptr) *index = occurrence + 1;
  return ERROR_SUCCESS;
}

bool ParseNumber(const std::string& text, ULONGLONG* value) {
  const char* end = text.data() + text.size();
  return !text.empty() && std::from_chars(text.data(), end, *value).ptr == end;
}

}  // namespace

BOOL HttpQueryInfoW(HINTERNET request, DWORD infoLevel, LPVOID buffer, LPDWORD bufferLength, LPDWORD index) {
  using namespace platform::inet;
  const std::shared_ptr<RequestObject> object = FindHandle<RequestObject>(request, HandleKind::kRequest);
  if (object == nullptr) return FALSE;
  if (bufferLength == nullptr) return Fail(ERROR_INVALID_PARAMETER);
  std::string text;
  const DWORD previousIndex = index != nullptr ? *index : 0;
  if (const DWORD error = QueryText(*object, infoLevel, buffer, *bufferLength, index, &text); error != ERROR_SUCCESS) {
    return Fail(error);
  }
  BOOL copied = FALSE;
  if ((infoLevel & (HTTP_QUERY_FLAG_NUMBER | HTTP_QUERY_FLAG_NUMBER64)) != 0) {
    ULONGLONG number = 0;
    if (!ParseNumber(text, &number)) {
      copied = Fail(ERROR_HTTP_INVALID_HEADER);
    } else if ((infoLevel & HTTP_QUERY_FLAG_NUMBER64) != 0) {
      copied = CopyValueOut(&number, sizeof number, buffer, bufferLength);
    } else if (number > 0xFFFFFFFFull) {
      copied = Fail(ERROR_HTTP_INVALID_HEADER);
    } else {
      const DWORD small = static_cast<DWORD>(number);
      copied = CopyValueOut(&small, sizeof small, buffer, bufferLength);
    }
  } else if ((infoLevel & HTTP_QUERY_FLAG_SYSTEMTIME) != 0) {
    SYSTEMTIME time{};
    copied = HttpDateToSystemTime(text, &time) ? CopyValueOut(&time, sizeof time, buffer, bufferLength)
                                               : Fail(ERROR_HTTP_INVALID_HEADER);
  } else {
    copied = CopyStringOut(WideFromWire(text), buffer, bufferLength, SizeUnit::kBytes, SizeUnit::kBytes);
  }
  // A failed copy leaves the index where it was, so the caller asks for the same header again.
  if (!copied && index != nullptr) *index = previousIndex;
  if (copied) SetLastError(ERROR_SUCCESS);
  return copied;
}
