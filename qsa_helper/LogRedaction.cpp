#include "qsa_helper/LogRedaction.h"

#include <array>
#include <string>
#include <string_view>

namespace {

constexpr std::u16string_view kMask = u"***";

// Names whose values are secrets, as parameter, field, attribute, element or member names (any case).
constexpr std::array<std::u16string_view, 14> kSecretNames = {
    u"password",  u"passwd",     u"pwd",        u"pass", u"loginkey", u"login_key", u"login-key",
    u"sessionid", u"session_id", u"session-id", u"sid",  u"token",    u"auth",      u"key"};

// Header lines whose whole value is a credential.
constexpr std::array<std::u16string_view, 4> kSecretHeaders = {u"Authorization", u"Proxy-Authorization", u"Cookie",
                                                               u"Set-Cookie"};

char16_t AsciiLower(char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c - u'A' + u'a') : c; }

bool EqualsNoCase(std::u16string_view a, std::u16string_view b) {
  if (a.size() != b.size()) {
    return false;
  }
  for (size_t i = 0; i < a.size(); ++i) {
    if (AsciiLower(a[i]) != AsciiLower(b[i])) {
      return false;
    }
  }
  return true;
}

template <size_t N>
bool IsOneOf(std::u16string_view name, const std::array<std::u16string_view, N>& names) {
  for (std::u16string_view candidate : names) {
    if (EqualsNoCase(name, candidate)) {
      return true;
    }
  }
  return false;
}

bool IsAsciiAlnum(char16_t c) {
  return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9');
}
bool IsNameChar(char16_t c) { return IsAsciiAlnum(c) || c == u'_' || c == u'-'; }
bool IsBlank(char16_t c) { return c == u' ' || c == u'\t'; }
bool IsSpace(char16_t c) { return IsBlank(c) || c == u'\r' || c == u'\n'; }
bool IsLineEnd(char16_t c) { return c == u'\r' || c == u'\n'; }

size_t SkipBlanks(std::u16string_view text, size_t pos) {
  while (pos < text.size() && IsBlank(text[pos])) {
    ++pos;
  }
  return pos;
}

// Start of the run of name characters that ends at end.
size_t NameStart(std::u16string_view text, size_t end) {
  size_t start = end;
  while (start > 0 && IsNameChar(text[start - 1])) {
    --start;
  }
  return start;
}

// Builds the result: copies the text and replaces marked ranges by the mask.
class Masker {
 public:
  explicit Masker(std::u16string_view text) : m_text(text) { m_out.reserve(text.size()); }

  // Masks [begin, end) when it is not empty; ranges must come in increasing order.
  void Mask(size_t begin, size_t end) {
    if (begin >= end || begin < m_copied) {
      return;
    }
    m_out.append(m_text.substr(m_copied, begin - m_copied));
    m_out.append(kMask);
    m_copied = end;
  }
  std::u16string Finish() {
    m_out.append(m_text.substr(m_copied));
    return std::move(m_out);
  }

 private:
  std::u16string_view m_text;
  std::u16string m_out;
  size_t m_copied = 0;
};

// "Cookie: ..." and the other credential headers: the rest of the line.
std::u16string MaskHeaders(std::u16string_view text) {
  Masker masker(text);
  for (size_t colon = text.find(u':'); colon != std::u16string_view::npos; colon = text.find(u':', colon + 1)) {
    size_t nameEnd = colon;
    while (nameEnd > 0 && IsBlank(text[nameEnd - 1])) {
      --nameEnd;
    }
    const size_t nameStart = NameStart(text, nameEnd);
    if (!IsOneOf(text.substr(nameStart, nameEnd - nameStart), kSecretHeaders)) {
      continue;
    }
    const size_t valueStart = SkipBlanks(text, colon + 1);
    size_t valueEnd = valueStart;
    while (valueEnd < text.size() && !IsLineEnd(text[valueEnd])) {
      ++valueEnd;
    }
    masker.Mask(valueStart, valueEnd);
    colon = valueEnd;
  }
  return masker.Finish();
}

// Characters that end an address inside a longer text.
bool EndsAddress(char16_t c) { return IsSpace(c) || c == u'"' || c == u'\'' || c == u'<' || c == u'>'; }

// In "scheme://user:password@host/path;session?query": the password of the user part and what follows ';' in the
// path, up to the query, fragment or end of the address. An address ends at the latest where the next one starts.
std::u16string MaskUrls(std::u16string_view text) {
  Masker masker(text);
  size_t next = text.find(u"://");
  while (next != std::u16string_view::npos) {
    const size_t scheme = next;
    next = text.find(u"://", scheme + 3);
    if (scheme == 0 || !IsAsciiAlnum(text[scheme - 1])) {
      continue;
    }
    const size_t limit = next == std::u16string_view::npos ? text.size() : next;
    const size_t authority = scheme + 3;
    size_t pos = authority;
    while (pos < limit && !EndsAddress(text[pos]) && text[pos] != u'/' && text[pos] != u'?' && text[pos] != u'#') {
      ++pos;
    }
    const std::u16string_view host = text.substr(authority, pos - authority);
    const size_t at = host.rfind(u'@');
    const size_t colon = at == std::u16string_view::npos ? at : host.substr(0, at).find(u':');
    if (colon != std::u16string_view::npos) {
      masker.Mask(authority + colon + 1, authority + at);
    }
    const size_t hostSemicolon = host.find(u';', at == std::u16string_view::npos ? 0 : at + 1);
    if (hostSemicolon != std::u16string_view::npos) {
      pos = authority + hostSemicolon;
    }
    while (pos < limit && !EndsAddress(text[pos]) && text[pos] != u'?' && text[pos] != u'#' && text[pos] != u';') {
      ++pos;
    }
    if (pos < limit && text[pos] == u';') {
      size_t idEnd = pos + 1;
      while (idEnd < limit && !EndsAddress(text[idEnd]) && text[idEnd] != u'?' && text[idEnd] != u'#' &&
             text[idEnd] != u'&' && text[idEnd] != u'/') {
        ++idEnd;
      }
      masker.Mask(pos + 1, idEnd);
    }
  }
  return masker.Finish();
}

// "</name>" or "</name " at pos.
bool IsClosingTag(std::u16string_view text, size_t pos, std::u16string_view name) {
  const size_t after = pos + 2 + name.size();
  return EqualsNoCase(text.substr(pos + 2, name.size()), name) && after < text.size() &&
         (text[after] == u'>' || IsSpace(text[after]));
}

// <password>...</password> (any attributes, any namespace prefix): the element's content.
std::u16string MaskElements(std::u16string_view text) {
  Masker masker(text);
  for (size_t open = text.find(u'<'); open != std::u16string_view::npos; open = text.find(u'<', open + 1)) {
    size_t nameEnd = open + 1;
    while (nameEnd < text.size() && (IsNameChar(text[nameEnd]) || text[nameEnd] == u':' || text[nameEnd] == u'.')) {
      ++nameEnd;
    }
    const std::u16string_view qualified = text.substr(open + 1, nameEnd - open - 1);
    const size_t colon = qualified.rfind(u':');
    const std::u16string_view local = colon == std::u16string_view::npos ? qualified : qualified.substr(colon + 1);
    if (local.empty() || !IsOneOf(local, kSecretNames)) {
      continue;
    }
    const size_t tagEnd = text.find(u'>', nameEnd);
    if (tagEnd == std::u16string_view::npos) {
      break;
    }
    if (text[tagEnd - 1] == u'/') {
      open = tagEnd;
      continue;
    }
    size_t close = tagEnd + 1;
    for (;; ++close) {
      close = text.find(u"</", close);
      if (close == std::u16string_view::npos || IsClosingTag(text, close, qualified)) {
        break;
      }
    }
    const size_t contentEnd = close == std::u16string_view::npos ? text.size() : close;
    masker.Mask(tagEnd + 1, contentEnd);
    if (close == std::u16string_view::npos) {
      break;
    }
    open = close;
  }
  return masker.Finish();
}

// End of a quoted value that starts at pos with the quote text (a quote character or an entity such as "&quot;").
size_t QuotedEnd(std::u16string_view text, size_t pos, std::u16string_view quote) {
  const size_t end = text.find(quote, pos);
  return end == std::u16string_view::npos ? text.size() : end;
}

// Masks a value that starts at pos: quoted (with ', " or their XML entities) up to the closing quote, else up to the
// next separator. Returns where the scan goes on.
size_t MaskValue(Masker& masker, std::u16string_view text, size_t pos) {
  for (std::u16string_view quote : {std::u16string_view(u"\""), std::u16string_view(u"'"),
                                    std::u16string_view(u"&quot;"), std::u16string_view(u"&apos;")}) {
    if (text.substr(pos, quote.size()) == quote) {
      const size_t end = QuotedEnd(text, pos + quote.size(), quote);
      masker.Mask(pos + quote.size(), end);
      return end;
    }
  }
  size_t end = pos;
  while (end < text.size() && !IsSpace(text[end]) && text[end] != u'&' && text[end] != u'#' && text[end] != u';' &&
         text[end] != u'"' && text[end] != u'\'' && text[end] != u'<' && text[end] != u'>' && text[end] != u',') {
    ++end;
  }
  masker.Mask(pos, end);
  return end;
}

// name=value in queries, form bodies and XML attributes.
std::u16string MaskAssignments(std::u16string_view text) {
  Masker masker(text);
  for (size_t eq = text.find(u'='); eq != std::u16string_view::npos; eq = text.find(u'=', eq + 1)) {
    size_t nameEnd = eq;
    while (nameEnd > 0 && IsBlank(text[nameEnd - 1])) {
      --nameEnd;
    }
    const size_t nameStart = NameStart(text, nameEnd);
    if (!IsOneOf(text.substr(nameStart, nameEnd - nameStart), kSecretNames)) {
      continue;
    }
    const size_t end = MaskValue(masker, text, SkipBlanks(text, eq + 1));
    eq = end;
  }
  return masker.Finish();
}

// "password": "value" in JSON texts.
std::u16string MaskJsonMembers(std::u16string_view text) {
  Masker masker(text);
  for (size_t colon = text.find(u':'); colon != std::u16string_view::npos; colon = text.find(u':', colon + 1)) {
    size_t quote = colon;
    while (quote > 0 && IsSpace(text[quote - 1])) {
      --quote;
    }
    if (quote == 0 || text[quote - 1] != u'"') {
      continue;
    }
    const size_t nameStart = NameStart(text, quote - 1);
    if (nameStart == 0 || text[nameStart - 1] != u'"' ||
        !IsOneOf(text.substr(nameStart, quote - 1 - nameStart), kSecretNames)) {
      continue;
    }
    size_t value = colon + 1;
    while (value < text.size() && IsSpace(text[value])) {
      ++value;
    }
    size_t end = value;
    if (value < text.size() && text[value] == u'"') {
      end = value + 1;
      while (end < text.size() && text[end] != u'"') {
        end += text[end] == u'\\' ? 2 : 1;
      }
      end = std::min(end, text.size());
      masker.Mask(value + 1, end);
    } else {
      while (end < text.size() && !IsSpace(text[end]) && text[end] != u',' && text[end] != u'}' && text[end] != u']') {
        ++end;
      }
      masker.Mask(value, end);
    }
    colon = end;
  }
  return masker.Finish();
}

}  // namespace

CString RedactSecrets(const CString& text) {
  std::u16string result = MaskHeaders(std::u16string_view(text.GetString(), static_cast<size_t>(text.GetLength())));
  result = MaskUrls(result);
  result = MaskElements(result);
  result = MaskAssignments(result);
  return CString(MaskJsonMembers(result));
}
