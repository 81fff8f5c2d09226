// HTTP header lines as the request and response keep them: an ordered list of 8-bit name/value pairs with a cap on
// their number and length, the merge rules of HttpAddRequestHeadersW, and the checks that keep a caller's header
// text from smuggling extra lines into a request.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/types/BaseTypes.h"

namespace platform::inet {

struct HttpHeader {
  std::string name;
  std::string value;
};

class HttpHeaderList {
 public:
  // The most header lines one list holds, and the longest line ("name: value") it takes.
  static constexpr size_t kMaxHeaders = 256;
  static constexpr size_t kMaxLineBytes = 16384;

  const std::vector<HttpHeader>& Items() const { return headers_; }
  // The index-th header of that name (names match without regard to case), or null.
  const HttpHeader* Find(std::string_view name, size_t index = 0) const;
  bool Contains(std::string_view name) const { return Find(name) != nullptr; }
  // Adds a header under the HTTP_ADDREQ_FLAG_* modifiers: ERROR_SUCCESS, ERROR_HTTP_HEADER_ALREADY_EXISTS
  // (ADD_IF_NEW), ERROR_HTTP_HEADER_NOT_FOUND (REPLACE of a missing header without ADD) or ERROR_NOT_ENOUGH_QUOTA
  // when a cap would be passed. REPLACE with an empty value removes the header.
  DWORD Merge(const HttpHeader& header, DWORD modifiers);
  // False, and nothing added, when a cap would be passed.
  bool Append(HttpHeader header);
  // Appends text to the value of the last header (a folded continuation line); false past the line cap.
  bool ContinueLast(std::string_view text);
  void Clear() { headers_.clear(); }
  // "name: value\r\n" for each header, in order.
  std::string ToLines() const;

 private:
  std::vector<HttpHeader> headers_;
};

// A header name is an HTTP token: letters, digits and !#$%&'*+-.^_`|~, at least one.
bool IsHeaderName(std::string_view name);
// Whether a text may stand as a header value (an agent name, a referrer, an accept type): no control character
// but a tab, so no line of its own can be made of it.
bool IsHeaderValueText(std::u16string_view text);
// Splits one line "name: value" (no line end) into its parts, the value trimmed of blanks and tabs; false when the
// line has no colon or its name is not a token.
bool SplitHeaderLine(std::string_view line, HttpHeader* header);
// Splits a caller's header text into headers. Lines are separated by CR LF (the last one needs none, empty lines are
// skipped). A CR or LF that is not part of a CR LF pair, a line that begins with a blank (a folded continuation)
// or any other control character but a tab inside a line fails with ERROR_INVALID_PARAMETER: that is how extra lines
// would be slipped into a request. A line that is not "name: value" fails with ERROR_HTTP_INVALID_HEADER, more than
// HttpHeaderList::kMaxHeaders lines or a line longer than kMaxLineBytes with ERROR_INVALID_PARAMETER. Nothing is
// returned unless every line is good.
DWORD ParseRequestHeaderText(std::u16string_view text, std::vector<HttpHeader>* headers);

}  // namespace platform::inet
