/*
 * Builds the addresses a page needs: a reference resolved against the page's own address, and form
 * fields encoded as a query or body. Resolving is plain cutting and joining of text, with the
 * cases tested from the most complete reference to the least.
 */
#include "platform/browser/PageAddress.h"

#include "platform/types/WideString.h"

namespace platform::browser {

namespace {

// The length of "scheme:" at the start, or 0 when the text has none.
size_t SchemeLength(std::u16string_view url) {
  for (size_t i = 0; i < url.size(); ++i) {
    const char16_t c = url[i];
    if (c == u':') return i > 0 ? i + 1 : 0;
    const bool letter = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
    const bool other = (c >= u'0' && c <= u'9') || c == u'+' || c == u'-' || c == u'.';
    if (!letter && (i == 0 || !other)) return 0;
  }
  return 0;
}

// The end of the authority (host, or a res: address's module) after "scheme://".
size_t AuthorityEnd(std::u16string_view base, size_t scheme) {
  const size_t start = scheme + 2;
  const bool resource = base.substr(0, scheme) == u"res:";
  const size_t end = resource ? base.rfind(u'/') : base.find_first_of(u"/?#", start);
  return end == std::u16string_view::npos || end < start ? base.size() : end;
}

void EncodeInto(std::string& out, std::u16string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  // The unsigned type keeps c >> 4 within 0 to 15 for bytes above 127: é is C3 A9 in UTF-8 and
  // gives %C3%A9.
  for (unsigned char c : Utf16ToUtf8(text)) {
    const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
                       c == '.' || c == '_' || c == '*';
    if (plain) {
      out += static_cast<char>(c);
    } else if (c == ' ') {
      out += '+';
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 0xF];
    }
  }
}

}  // namespace

std::u16string ResolveAddress(std::u16string_view base, std::u16string_view reference) {
  if (reference.empty()) return std::u16string(base);
  if (SchemeLength(reference) > 0) return std::u16string(reference);
  const size_t scheme = SchemeLength(base);
  if (scheme == 0) return std::u16string(reference);
  if (reference.substr(0, 2) == u"//") return std::u16string(base.substr(0, scheme)) + std::u16string(reference);
  // A base such as about:blank has no hierarchy to resolve against, so the reference is returned
  // unchanged.
  if (base.substr(scheme, 2) != u"//") return std::u16string(reference);
  const size_t authority = AuthorityEnd(base, scheme);
  if (reference.front() == u'/') return std::u16string(base.substr(0, authority)) + std::u16string(reference);
  const std::u16string_view path = base.substr(0, base.find_first_of(u"?#", authority));
  if (reference.front() == u'#') return std::u16string(base.substr(0, base.find(u'#'))) + std::u16string(reference);
  if (reference.front() == u'?') return std::u16string(path) + std::u16string(reference);
  const size_t slash = path.rfind(u'/');
  const size_t keep = slash == std::u16string_view::npos || slash < authority ? authority : slash;
  return std::u16string(path.substr(0, keep)) + u"/" + std::u16string(reference);
}

std::string FormEncode(const std::vector<std::pair<std::u16string, std::u16string>>& fields) {
  std::string out;
  for (const auto& [name, value] : fields) {
    // Each pair adds at least "=", so out is empty only before the first one, even if names are
    // empty.
    if (!out.empty()) out += '&';
    EncodeInto(out, name);
    out += '=';
    EncodeInto(out, value);
  }
  return out;
}

}  // namespace platform::browser
