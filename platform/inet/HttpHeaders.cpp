#include "platform/inet/HttpHeaders.h"

#include <cstring>

#include "platform/inet/InternetBuffers.h"
#include "platform/inet/InternetErrors.h"
#include "platform/inet/WinInetTypes.h"
#include "platform/types/ErrorCodes.h"

namespace platform::inet {

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view TrimBlanks(std::string_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  return text;
}

bool FitsLine(const HttpHeader& header) { return header.name.size() + 2 + header.value.size() <= HttpHeaderList::kMaxLineBytes; }

}  // namespace

const HttpHeader* HttpHeaderList::Find(std::string_view name, size_t index) const {
  for (const HttpHeader& header : headers_) {
    if (EqualsNoCase(header.name, name) && index-- == 0) return &header;
  }
  return nullptr;
}

DWORD HttpHeaderList::Merge(const HttpHeader& header, DWORD modifiers) {
  HttpHeader* existing = nullptr;
  for (HttpHeader& candidate : headers_) {
    if (EqualsNoCase(candidate.name, header.name)) {
      existing = &candidate;
      break;
    }
  }
  if ((modifiers & HTTP_ADDREQ_FLAG_ADD_IF_NEW) != 0 && existing != nullptr) return ERROR_HTTP_HEADER_ALREADY_EXISTS;
  if ((modifiers & HTTP_ADDREQ_FLAG_REPLACE) != 0) {
    if (existing == nullptr) {
      if ((modifiers & HTTP_ADDREQ_FLAG_ADD) == 0) return ERROR_HTTP_HEADER_NOT_FOUND;
      if (header.value.empty()) return ERROR_SUCCESS;
      return Append(header) ? ERROR_SUCCESS : ERROR_NOT_ENOUGH_QUOTA;
    }
    if (header.value.empty()) {
      headers_.erase(headers_.begin() + (existing - headers_.data()));
      return ERROR_SUCCESS;
    }
    if (!FitsLine(header)) return ERROR_NOT_ENOUGH_QUOTA;
    *existing = header;
    return ERROR_SUCCESS;
  }
  const DWORD coalesce = modifiers & (HTTP_ADDREQ_FLAG_COALESCE_WITH_COMMA | HTTP_ADDREQ_FLAG_COALESCE_WITH_SEMICOLON);
  if (coalesce != 0 && existing != nullptr) {
    HttpHeader merged = *existing;
    merged.value += (coalesce & HTTP_ADDREQ_FLAG_COALESCE_WITH_COMMA) != 0 ? ", " : "; ";
    merged.value += header.value;
    if (!FitsLine(merged)) return ERROR_NOT_ENOUGH_QUOTA;
    *existing = std::move(merged);
    return ERROR_SUCCESS;
  }
  return Append(header) ? ERROR_SUCCESS : ERROR_NOT_ENOUGH_QUOTA;
}

bool HttpHeaderList::Append(HttpHeader header) {
  if (headers_.size() >= kMaxHeaders || !FitsLine(header)) return false;
  headers_.push_back(std::move(header));
  return true;
}

bool HttpHeaderList::ContinueLast(std::string_view text) {
  if (headers_.empty()) return false;
  HttpHeader continued = headers_.back();
  continued.value += ' ';
  continued.value += TrimBlanks(text);
  if (!FitsLine(continued)) return false;
  headers_.back() = std::move(continued);
  return true;
}

std::string HttpHeaderList::ToLines() const {
  std::string lines;
  for (const HttpHeader& header : headers_) lines += header.name + ": " + header.value + "\r\n";
  return lines;
}

bool IsHeaderName(std::string_view name) {
  if (name.empty()) return false;
  for (const char c : name) {
    const bool alnum = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    if (!alnum && std::strchr("!#$%&'*+-.^_`|~", c) == nullptr) return false;
  }
  return true;
}

bool IsHeaderValueText(std::u16string_view text) {
  for (const char16_t c : text) {
    if ((c < 0x20 && c != u'\t') || c == 0x7F) return false;
  }
  return true;
}

bool SplitHeaderLine(std::string_view line, HttpHeader* header) {
  const size_t colon = line.find(':');
  if (colon == std::string_view::npos || !IsHeaderName(line.substr(0, colon))) return false;
  header->name = std::string(line.substr(0, colon));
  header->value = std::string(TrimBlanks(line.substr(colon + 1)));
  return true;
}

DWORD ParseRequestHeaderText(std::u16string_view text, std::vector<HttpHeader>* headers) {
  std::vector<HttpHeader> parsed;
  while (!text.empty()) {
    size_t end = text.find(u"\r\n");
    const std::u16string_view line = text.substr(0, end);
    text = end == std::u16string_view::npos ? std::u16string_view() : text.substr(end + 2);
    if (line.empty()) continue;
    // A line that begins with a blank would continue the line before it.
    if (IsBlank(static_cast<char>(line.front())) || !IsHeaderValueText(line)) return ERROR_INVALID_PARAMETER;
    HttpHeader header;
    if (!SplitHeaderLine(WireFromWide(line), &header)) return ERROR_HTTP_INVALID_HEADER;
    if (!FitsLine(header) || parsed.size() >= HttpHeaderList::kMaxHeaders) return ERROR_INVALID_PARAMETER;
    parsed.push_back(std::move(header));
  }
  *headers = std::move(parsed);
  return ERROR_SUCCESS;
}

}  // namespace platform::inet
