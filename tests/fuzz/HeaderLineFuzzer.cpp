// Header text from callers and from servers: a caller's header block is taken whole or not at all and never makes
// a line of its own; server lines are split and merged into a capped list; the component's checks of its own
// header lines agree with the layer's.
#include <cstdint>

#include "FuzzInput.h"
#include "platform/inet/HttpHeaders.h"
#include "platform/inet/WinInetTypes.h"
#include "platform/types/ErrorCodes.h"
#include "qsa/transport/HttpHeaders.h"

using platform::inet::HttpHeader;
using platform::inet::HttpHeaderList;

namespace {

bool HasLineBreak(std::string_view text) { return text.find_first_of("\r\n") != std::string_view::npos; }

void CallerHeaders(const std::u16string& text) {
  std::vector<HttpHeader> headers;
  if (platform::inet::ParseRequestHeaderText(text, &headers) != ERROR_SUCCESS) {
    FUZZ_CHECK(headers.empty());
    return;
  }
  FUZZ_CHECK(headers.size() <= HttpHeaderList::kMaxHeaders);
  HttpHeaderList list;
  for (const HttpHeader& header : headers) {
    FUZZ_CHECK(platform::inet::IsHeaderName(header.name) && !HasLineBreak(header.value));
    list.Merge(header, HTTP_ADDREQ_FLAG_ADD);
  }
  const std::string lines = list.ToLines();
  size_t breaks = 0;
  for (size_t at = lines.find("\r\n"); at != std::string::npos; at = lines.find("\r\n", at + 2)) ++breaks;
  FUZZ_CHECK(breaks == list.Items().size());
}

// Each line of the server's head in turn, with the modifiers of its first byte.
void ServerLines(std::string_view text) {
  static constexpr DWORD kModifiers[] = {HTTP_ADDREQ_FLAG_ADD, HTTP_ADDREQ_FLAG_ADD_IF_NEW,
                                         HTTP_ADDREQ_FLAG_REPLACE | HTTP_ADDREQ_FLAG_ADD, HTTP_ADDREQ_FLAG_REPLACE,
                                         HTTP_ADDREQ_FLAG_COALESCE_WITH_COMMA,
                                         HTTP_ADDREQ_FLAG_COALESCE_WITH_SEMICOLON};
  HttpHeaderList list;
  while (!text.empty()) {
    std::string_view line;
    text = fuzz::SplitFirst(text, '\n', &line);
    if (!line.empty() && (line.front() == ' ' || line.front() == '\t')) {
      list.ContinueLast(line);
      continue;
    }
    HttpHeader header;
    if (!platform::inet::SplitHeaderLine(line, &header)) continue;
    const DWORD modifiers = kModifiers[static_cast<unsigned char>(line.front()) % std::size(kModifiers)];
    if (line.size() % 3 == 0) {
      list.Append(header);
    } else {
      list.Merge(header, modifiers);
    }
    list.Find(header.name, line.size() % 2);
  }
  FUZZ_CHECK(list.Items().size() <= HttpHeaderList::kMaxHeaders);
  list.ToLines();
}

void ComponentChecks(const std::u16string& text) {
  const CString line(text.c_str());
  if (IsSafeHeaderLine(line)) {
    FUZZ_CHECK(line.Find(u'\r') < 0 && line.Find(u'\n') < 0 && line.Find(u':') > 0);
  }
  IsSafeHeaderValue(line);
  platform::inet::IsHeaderValueText(text);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes = fuzz::Bytes(data, size);
  const std::u16string text = fuzz::WideText(bytes);
  CallerHeaders(text);
  ServerLines(bytes);
  ComponentChecks(fuzz::TerminatedText(bytes));
  return 0;
}
