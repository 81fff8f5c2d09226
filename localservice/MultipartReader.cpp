/*
 * Splits a multipart body that arrives in chunks of any size. Feed appends each chunk to m_pending
 * and repeats Step until it needs more bytes or the reading has ended. Step moves from the
 * preamble over a delimiter to the headers and the body, then back to the delimiter for the next
 * part; ReadHeaders announces a part and PassOn delivers its bytes. Callers get the boundary from
 * Boundary first, and ask Complete after the last chunk, because Feed also returns true for a body
 * that breaks off early.
 */
#include "localservice/MultipartReader.h"

#include <algorithm>
#include <cctype>

namespace localservice {
namespace {

// Strips blanks and tabs only and returns a view into the caller's text, so the result lives no
// longer than that text.
std::string_view Trim(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

std::string Lower(std::string_view text) {
  std::string lower(text);
  // The unsigned parameter matters: std::tolower is undefined for negative values, which bytes
  // above 0x7F would be where char is signed.
  std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
  return lower;
}

// The value of a "key=value" or "key=\"value\"" parameter of a header value; nullopt without one.
std::optional<std::string> Parameter(std::string_view value, std::string_view key) {
  // Walks the items between semicolons and returns the first match. For `form-data; name="file"`
  // and the key "name", the first item has no "=" and is passed over, and the second gives file
  // without its quotes. Only the item's key is lowered, so the key passed in must be lower case
  // already.
  size_t start = 0;
  while (start <= value.size()) {
    const size_t end = std::min(value.find(';', start), value.size());
    const std::string_view item = Trim(value.substr(start, end - start));
    const size_t equals = item.find('=');
    if (equals != std::string_view::npos && Lower(Trim(item.substr(0, equals))) == key) {
      std::string_view found = Trim(item.substr(equals + 1));
      // The length check keeps a lone quote from counting as both the opening and the closing one.
      if (found.size() >= 2 && found.front() == '"' && found.back() == '"') found = found.substr(1, found.size() - 2);
      return std::string(found);
    }
    start = end + 1;
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::string> MultipartReader::Boundary(std::string_view contentType) {
  const size_t semicolon = contentType.find(';');
  if (Lower(Trim(contentType.substr(0, semicolon))) != "multipart/form-data" || semicolon == std::string_view::npos) {
    return std::nullopt;
  }
  auto boundary = Parameter(contentType.substr(semicolon + 1), "boundary");
  if (!boundary || boundary->empty() || boundary->size() > kMaxBoundary) return std::nullopt;
  return boundary;
}

// The stream is read as if a line break stood before its first byte, so every boundary is "\r\n--" + boundary.
MultipartReader::MultipartReader(const std::string& boundary, PartStart onPart, PartBytes onBytes)
    : m_delimiter("\r\n--" + boundary), m_onPart(std::move(onPart)), m_onBytes(std::move(onBytes)), m_pending("\r\n") {}

bool MultipartReader::Feed(const char* data, size_t length) {
  if (m_state == State::kFailed) return false;
  // Bytes after the closing boundary are accepted and dropped.
  if (m_state == State::kDone) return true;
  m_pending.append(data, length);
  while (Step()) {
  }
  return m_state != State::kFailed;
}

// Hands the first bytes of m_pending to the callback while in a body, and just drops them in the
// preamble. The erase has to come after the callback, which reads straight from that buffer and
// must copy what it wants to keep.
bool MultipartReader::PassOn(size_t length) {
  const bool taken = m_state != State::kBody || length == 0 || m_onBytes(m_pending.data(), length);
  m_pending.erase(0, length);
  if (!taken) m_state = State::kFailed;
  return taken;
}

// Advances by one piece of the pending bytes; false when it needs more bytes or the reading has ended.
bool MultipartReader::Step() {
  switch (m_state) {
    case State::kPreamble:
    case State::kBody: {
      const size_t at = m_pending.find(m_delimiter);
      // A delimiter may be cut by the end of a chunk, so one byte less than its length is held
      // back. With the boundary "AB" the delimiter has 6 bytes; of 10 pending bytes 5 are passed
      // on and 5 stay.
      if (at == std::string::npos) {
        // What could still be the start of a boundary stays pending.
        const size_t done = m_pending.size() >= m_delimiter.size() ? m_pending.size() - m_delimiter.size() + 1 : 0;
        // The sum runs across calls, so a long preamble sent in small chunks reaches the cap as
        // well.
        if (m_state == State::kPreamble && (m_preambleBytes += done) > kMaxPreambleBytes) {
          m_state = State::kFailed;
          return false;
        }
        PassOn(done);
        return false;
      }
      if (!PassOn(at)) return false;
      m_pending.erase(0, m_delimiter.size());
      m_state = State::kAfterDelimiter;
      return true;
    }
    case State::kAfterDelimiter:
      // Two bytes decide what follows a delimiter: "--" closes the body, a line break starts
      // another part's headers, and anything else fails.
      if (m_pending.size() < 2) return false;
      if (m_pending.compare(0, 2, "--") == 0) {
        m_state = State::kDone;
        m_pending.clear();
        return false;
      }
      m_state = m_pending.compare(0, 2, "\r\n") == 0 ? State::kHeaders : State::kFailed;
      m_pending.erase(0, 2);
      return m_state == State::kHeaders;
    case State::kHeaders: {
      const size_t end = m_pending.find("\r\n\r\n");
      if (end == std::string::npos) {
        if (m_pending.size() > kMaxHeaderBytes) m_state = State::kFailed;
        return false;
      }
      // The cap is checked again here because a whole oversized header block can arrive in a
      // single chunk. ReadHeaders works on a view into m_pending, so the erase must wait until it
      // returns.
      const bool read = end <= kMaxHeaderBytes && ReadHeaders(std::string_view(m_pending).substr(0, end));
      m_pending.erase(0, end + 4);
      m_state = read ? State::kBody : State::kFailed;
      return read;
    }
    case State::kDone:
    case State::kFailed:
      return false;
  }
  return false;
}

bool MultipartReader::ReadHeaders(std::string_view headers) {
  std::optional<std::string> name;
  std::string fileName;
  size_t start = 0;
  while (start <= headers.size()) {
    const size_t end = std::min(headers.find("\r\n", start), headers.size());
    const std::string_view line = headers.substr(start, end - start);
    const size_t colon = line.find(':');
    if (colon != std::string_view::npos && Lower(Trim(line.substr(0, colon))) == "content-disposition") {
      const std::string_view value = line.substr(colon + 1);
      name = Parameter(value, "name");
      fileName = Parameter(value, "filename").value_or(std::string());
    }
    start = end + 2;
  }
  // A part without a form name fails the reading before the callback is asked. A missing file name
  // is no error and is passed as an empty string.
  return name && m_onPart(*name, fileName);
}

}  // namespace localservice
