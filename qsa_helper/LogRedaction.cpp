#include "qsa_helper/LogRedaction.h"

#include <algorithm>
#include <array>
#include <string>
#include <string_view>

namespace {

using Text = std::u16string_view;
constexpr size_t kNone = Text::npos;
constexpr Text kMask = u"***";

// Words that make a name secret as they stand, and word endings that do (so "accesstoken" and "PHPSESSID" count).
constexpr std::array<Text, 5> kSecretWords = {u"pass", u"pw", u"session", u"sid", u"sig"};
constexpr std::array<Text, 15> kSecretEndings = {u"password",  u"passwd",     u"passphrase",    u"pwd",    u"secret",
                                                 u"token",     u"auth",       u"authorization", u"sessid", u"sessionid",
                                                 u"signature", u"credential", u"credentials",   u"cookie", u"cookies"};
// "key" is a secret alone or after one of these, as a word before it or joined to it ("apikey"); "keyword",
// "monkey", "hotkey" or "key_id" are not.
constexpr std::array<Text, 13> kKeyKinds = {u"api",        u"access",  u"private", u"secret", u"login",
                                            u"session",    u"auth",    u"pass",    u"client", u"master",
                                            u"encryption", u"signing", u"shared"};
// A name ending in one of these tells about a secret ("passwordHint", "X-Cookie-Count") and is shown.
constexpr std::array<Text, 7> kAboutWords = {u"hint", u"reminder", u"url", u"type", u"length", u"count", u"policy"};

// Header lines whose whole value is a credential, wherever they stand in a line.
constexpr std::array<Text, 4> kSecretHeaders = {u"Authorization", u"Proxy-Authorization", u"Cookie", u"Set-Cookie"};
// Schemes of an Authorization value; the credential after them is masked wherever they stand.
constexpr std::array<Text, 2> kAuthSchemes = {u"Basic", u"Bearer"};

// Only the last characters of a longer name are judged, so a name costs the same at any length.
constexpr size_t kNameTail = 128;
// The longest numeric character reference in a name ("&#x10FFFF;").
constexpr size_t kEntityLength = 10;
// How far back the opening quote of a JSON name is looked for: the name tail with every character escaped ("\u0077").
constexpr size_t kJsonNameReach = kNameTail * 6;

char16_t AsciiLower(char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c - u'A' + u'a') : c; }
bool IsAsciiUpper(char16_t c) { return c >= u'A' && c <= u'Z'; }
bool IsAsciiLower(char16_t c) { return c >= u'a' && c <= u'z'; }
bool IsAsciiDigit(char16_t c) { return c >= u'0' && c <= u'9'; }
bool IsAsciiLowerOrDigit(char16_t c) { return IsAsciiLower(c) || IsAsciiDigit(c); }
bool IsAsciiAlnum(char16_t c) { return IsAsciiUpper(c) || IsAsciiLowerOrDigit(c); }
bool IsNameChar(char16_t c) { return IsAsciiAlnum(c) || c == u'_' || c == u'-' || c == u'.' || c == u'%'; }
bool IsBlank(char16_t c) { return c == u' ' || c == u'\t'; }
bool IsSpace(char16_t c) { return IsBlank(c) || c == u'\r' || c == u'\n'; }
bool IsLineEnd(char16_t c) { return c == u'\r' || c == u'\n'; }

int HexValue(char16_t c) {
  if (IsAsciiDigit(c)) return c - u'0';
  const char16_t lower = AsciiLower(c);
  return lower >= u'a' && lower <= u'f' ? lower - u'a' + 10 : -1;
}

bool EqualsNoCase(Text a, Text b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                            [](char16_t x, char16_t y) { return AsciiLower(x) == AsciiLower(y); });
}

template <size_t N>
bool IsOneOf(Text name, const std::array<Text, N>& names) {
  return std::any_of(names.begin(), names.end(), [name](Text candidate) { return EqualsNoCase(name, candidate); });
}

size_t SkipBlanks(Text text, size_t pos) {
  while (pos < text.size() && IsBlank(text[pos])) {
    ++pos;
  }
  return pos;
}

size_t LineEnd(Text text, size_t pos) {
  while (pos < text.size() && !IsLineEnd(text[pos])) {
    ++pos;
  }
  return pos;
}

// The value of the hex or decimal digits, or -1 when they are empty, not digits or above 0xFFFF.
long DigitsValue(Text digits, int base) {
  long value = 0;
  for (char16_t c : digits) {
    const int digit = HexValue(c);
    if (digit < 0 || digit >= base || (value = value * base + digit) > 0xFFFF) return -1;
  }
  return digits.empty() ? -1 : value;
}

// The length of the escape at pos ("%77", "\u0077", "&#119;", "&#x77;") and the character it stands for; 0 when
// there is none.
size_t EscapeAt(Text text, size_t pos, char16_t& decoded) {
  const Text rest = text.substr(pos);
  long value = -1;
  size_t length = 0;
  if (rest.size() >= 3 && rest[0] == u'%') {
    value = DigitsValue(rest.substr(1, 2), 16);
    length = 3;
  } else if (rest.size() >= 6 && rest[0] == u'\\' && rest[1] == u'u') {
    value = DigitsValue(rest.substr(2, 4), 16);
    length = 6;
  } else if (rest.size() >= 4 && rest[0] == u'&' && rest[1] == u'#') {
    const size_t semicolon = rest.substr(0, kEntityLength).find(u';');
    const bool hex = AsciiLower(rest[2]) == u'x';
    if (semicolon != kNone) {
      value = DigitsValue(rest.substr(hex ? 3 : 2, semicolon - (hex ? 3 : 2)), hex ? 16 : 10);
      length = semicolon + 1;
    }
  }
  if (value < 0) return 0;
  decoded = static_cast<char16_t>(value);
  return length;
}

// The last kNameTail characters of a name with its escapes decoded, in buffer.
Text DecodeName(Text raw, std::array<char16_t, kNameTail>& buffer) {
  raw = raw.substr(raw.size() > kNameTail ? raw.size() - kNameTail : 0);
  size_t length = 0;
  for (size_t pos = 0; pos < raw.size(); ++length) {
    const bool maybeEscape = raw[pos] == u'%' || raw[pos] == u'\\' || raw[pos] == u'&';
    const size_t escape = maybeEscape ? EscapeAt(raw, pos, buffer[length]) : 0;
    if (escape == 0) buffer[length] = raw[pos];
    pos += escape == 0 ? 1 : escape;
  }
  return Text(buffer.data(), length);
}

// A word starts after a character that is not an ASCII letter or digit, after a lower-case letter or digit followed
// by a capital ("authToken"), and before the last capital of a run that goes on in lower case ("APIKey").
bool StartsWord(Text name, size_t pos) {
  if (pos == 0 || !IsAsciiAlnum(name[pos - 1])) return true;
  if (!IsAsciiUpper(name[pos])) return false;
  return IsAsciiLowerOrDigit(name[pos - 1]) ||
         (pos + 1 < name.size() && IsAsciiUpper(name[pos - 1]) && IsAsciiLower(name[pos + 1]));
}

// The word that starts at pos, without its trailing digits; end receives where it ends.
Text WordAt(Text name, size_t pos, size_t& end) {
  end = pos + 1;
  while (end < name.size() && IsAsciiAlnum(name[end]) && !StartsWord(name, end)) {
    ++end;
  }
  size_t letters = end;
  while (letters > pos && IsAsciiDigit(name[letters - 1])) {
    --letters;
  }
  return name.substr(pos, letters - pos);
}

template <size_t N>
bool Holds(const std::array<Text, N>& words, Text word) {
  return std::find(words.begin(), words.end(), word) != words.end();
}

// The word tests below take words in lower case.
bool IsSecretKey(Text word, Text previous, bool alone) {
  if (!word.ends_with(u"key")) return false;
  const Text kind = word.substr(0, word.size() - 3);
  return kind.empty() ? alone || Holds(kKeyKinds, previous) : Holds(kKeyKinds, kind);
}

bool IsSecretWord(Text word) {
  return Holds(kSecretWords, word) || std::any_of(kSecretEndings.begin(), kSecretEndings.end(),
                                                  [word](Text ending) { return word.ends_with(ending); });
}

bool IsSecretName(Text raw) {
  std::array<char16_t, kNameTail> buffer;
  const Text name = DecodeName(raw, buffer);
  std::array<char16_t, kNameTail> lowerBuffer;
  std::transform(name.begin(), name.end(), lowerBuffer.begin(), AsciiLower);
  const Text lower(lowerBuffer.data(), name.size());
  bool secret = false;
  size_t words = 0;
  Text previous;
  Text last;
  for (size_t pos = 0, end = 0; pos < name.size(); pos = end) {
    if (!IsAsciiAlnum(name[pos])) {
      end = pos + 1;
      continue;
    }
    const Text word = lower.substr(pos, WordAt(name, pos, end).size());
    if (word.empty()) continue;
    secret = secret || IsSecretWord(word) || IsSecretKey(word, last, false);
    previous = last;
    last = word;
    ++words;
  }
  secret = secret || (words == 1 && IsSecretKey(last, previous, true));
  return secret && !Holds(kAboutWords, last);
}

// Start of the name that ends at end: name characters and numeric character references ("pass&#119;ord").
size_t NameStart(Text text, size_t end) {
  size_t start = end;
  while (start > 0) {
    if (IsNameChar(text[start - 1])) {
      --start;
      continue;
    }
    const size_t from = start > kEntityLength ? start - kEntityLength : 0;
    const size_t amp = text[start - 1] == u';' ? text.substr(from, start - from).rfind(u'&') : kNone;
    char16_t decoded = 0;
    if (amp == kNone || EscapeAt(text, from + amp, decoded) != start - from - amp) break;
    start = from + amp;
  }
  return start;
}

// Builds the result of one pass: copies the text and replaces marked ranges by the mask; a pass that masks nothing
// copies nothing.
class Masker {
 public:
  explicit Masker(Text text) : m_text(text) {}

  // Masks [begin, end) when it is not empty; ranges must come in increasing order.
  void Mask(size_t begin, size_t end) {
    if (begin >= end || begin < m_copied) {
      return;
    }
    if (!m_masked) m_out.reserve(m_text.size());
    m_masked = true;
    m_out.append(m_text.substr(m_copied, begin - m_copied));
    m_out.append(kMask);
    m_copied = end;
  }
  // Puts the result in place of the text the masker was made for.
  void Finish(std::u16string& text) {
    if (!m_masked) return;
    m_out.append(m_text.substr(m_copied));
    text.swap(m_out);
  }

 private:
  Text m_text;
  std::u16string m_out;
  size_t m_copied = 0;
  bool m_masked = false;
};

// Masks the rest of the line from pos and every folded line after it (one that starts with a blank), each on its
// own. Returns the end of the last line.
size_t MaskLines(Masker& masker, Text text, size_t pos) {
  for (;;) {
    const size_t end = LineEnd(text, pos);
    masker.Mask(pos, end);
    size_t next = end;
    next += next < text.size() && text[next] == u'\r' ? 1 : 0;
    next += next < text.size() && text[next] == u'\n' ? 1 : 0;
    if (next == end || next >= text.size() || !IsBlank(text[next])) return end;
    pos = SkipBlanks(text, next);
  }
}

// Masks a value that starts at pos: quoted (with ', " or their XML entities) up to the closing quote, else up to the
// next separator. Returns where the scan goes on.
size_t MaskValue(Masker& masker, Text text, size_t pos) {
  for (Text quote : {Text(u"\""), Text(u"'"), Text(u"&quot;"), Text(u"&apos;")}) {
    if (text.substr(pos, quote.size()) == quote) {
      const size_t found = text.find(quote, pos + quote.size());
      const size_t end = found == kNone ? text.size() : found;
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

// Whether only blanks stand between the start of the line and pos.
bool StartsLine(Text text, size_t pos) {
  while (pos > 0 && IsBlank(text[pos - 1])) {
    --pos;
  }
  return pos == 0 || IsLineEnd(text[pos - 1]);
}

// "Name: value" header and YAML lines with a secret name: the rest of the line and its folded lines. Inside a line,
// the credential headers also take the rest of the line; other secret names take the value after ": ".
void MaskHeaders(Text text, Masker& masker) {
  for (size_t colon = text.find(u':'); colon != kNone; colon = text.find(u':', colon + 1)) {
    size_t nameEnd = colon;
    while (nameEnd > 0 && IsBlank(text[nameEnd - 1])) {
      --nameEnd;
    }
    const size_t nameStart = NameStart(text, nameEnd);
    const Text name = text.substr(nameStart, nameEnd - nameStart);
    // A namespace prefix ("<auth:x"), a path ("//token:pw@") or a scope ("Session::Open") is no header name.
    const bool prefix =
        nameStart > 0 && (text[nameStart - 1] == u'<' || text[nameStart - 1] == u'/' || text[nameStart - 1] == u':');
    if (name.empty() || prefix || (colon + 1 < text.size() && text[colon + 1] == u':')) continue;
    const bool wholeLine = IsOneOf(name, kSecretHeaders) || StartsLine(text, nameStart);
    if (!IsSecretName(name) || (!wholeLine && !(colon + 1 < text.size() && IsBlank(text[colon + 1])))) continue;
    const size_t valueStart = SkipBlanks(text, colon + 1);
    colon = wholeLine ? MaskLines(masker, text, valueStart) : MaskValue(masker, text, valueStart);
    if (colon == text.size()) break;
  }
}

// Characters of a token68 credential ("YW5uYTpzZWNyZXQ=", a bearer token).
bool IsCredentialChar(char16_t c) {
  return IsAsciiAlnum(c) || c == u'-' || c == u'.' || c == u'_' || c == u'~' || c == u'+' || c == u'/';
}

// "Basic <credential>" and "Bearer <credential>" anywhere in the text; a following word in lower-case letters only
// ("Basic realm=", "bearer token") is text, not a credential.
void MaskAuthSchemes(Text text, Masker& masker) {
  for (size_t pos = 0; pos < text.size(); ++pos) {
    if (AsciiLower(text[pos]) != u'b' || (pos > 0 && IsAsciiAlnum(text[pos - 1]))) continue;
    for (Text scheme : kAuthSchemes) {
      const size_t after = pos + scheme.size();
      if (after >= text.size() || !IsBlank(text[after]) || !EqualsNoCase(text.substr(pos, scheme.size()), scheme)) {
        continue;
      }
      const size_t begin = SkipBlanks(text, after);
      size_t end = begin;
      bool word = true;
      for (; end < text.size() && IsCredentialChar(text[end]); ++end) {
        word = word && text[end] >= u'a' && text[end] <= u'z';
      }
      if (word) break;
      while (end < text.size() && text[end] == u'=') {
        ++end;
      }
      masker.Mask(begin, end);
      pos = end;
      break;
    }
  }
}

// Characters that end an address inside a longer text.
bool EndsAddress(char16_t c) { return IsSpace(c) || c == u'"' || c == u'\'' || c == u'<' || c == u'>'; }

// Whether the text after a colon at pos is a port followed by a path, query or session ("host:8080/a@b").
bool IsPortAt(Text text, size_t pos) {
  while (pos < text.size() && IsAsciiDigit(text[pos])) {
    ++pos;
  }
  return pos < text.size() && (text[pos] == u'/' || text[pos] == u'?' || text[pos] == u'#' || text[pos] == u';');
}

// In "user:password@host" from begin: masks the password, which may hold '/', '?', '#' and ':'. Returns where the
// host starts.
size_t MaskUserInfo(Masker& masker, Text text, size_t begin, size_t end) {
  size_t colon = begin;
  while (colon < end && text[colon] != u':' && text[colon] != u'@' && text[colon] != u'/' && text[colon] != u'?' &&
         text[colon] != u'#') {
    ++colon;
  }
  if (colon == end || text[colon] != u':') return begin;
  const size_t at = text.substr(colon, end - colon).find(u'@');
  if (at == kNone || IsPortAt(text, colon + 1)) return begin;
  masker.Mask(colon + 1, colon + at);
  return colon + at + 1;
}

// In "scheme://user:password@host/path;session?query": the password of the user part and what follows ';' in the
// path, up to the query, fragment or end of the address. An address ends at the latest where the next one starts.
void MaskUrls(Text text, Masker& masker) {
  size_t next = text.find(u"://");
  while (next != kNone) {
    const size_t scheme = next;
    next = text.find(u"://", scheme + 3);
    if (scheme == 0 || !IsAsciiAlnum(text[scheme - 1])) {
      continue;
    }
    const size_t limit = next == kNone ? text.size() : next;
    size_t end = scheme + 3;
    while (end < limit && !EndsAddress(text[end])) {
      ++end;
    }
    size_t pos = MaskUserInfo(masker, text, scheme + 3, end);
    while (pos < end && text[pos] != u'?' && text[pos] != u'#' && text[pos] != u';') {
      ++pos;
    }
    if (pos < end && text[pos] == u';') {
      size_t idEnd = pos + 1;
      while (idEnd < end && text[idEnd] != u'?' && text[idEnd] != u'#' && text[idEnd] != u'&' && text[idEnd] != u'/' &&
             text[idEnd] != u',') {
        ++idEnd;
      }
      masker.Mask(pos + 1, idEnd);
    }
  }
}

// Characters of the user name in "user:password@host".
bool IsUserChar(char16_t c) { return IsNameChar(c) || c == u'~' || c == u'+'; }

// Whether a user name ends at colon in part and starts at from or after a character that may stand before one.
bool HasUserBefore(Text part, size_t from, size_t colon) {
  size_t user = colon;
  while (user > from && IsUserChar(part[user - 1])) {
    --user;
  }
  return user < colon && (user == from || (part[user - 1] != u'/' && part[user - 1] != u'\\')) &&
         !EqualsNoCase(part.substr(user, colon - user), u"mailto");
}

// Masks the password of "user:password" that ends at the '@' at the end of part: from the first colon after a user
// name on.
void MaskUserPart(Masker& masker, Text part, size_t offset) {
  const size_t scheme = part.rfind(u"://");
  const size_t from = scheme == kNone ? 0 : scheme + 3;
  for (size_t colon = part.find(u':', from); colon != kNone; colon = part.find(u':', colon + 1)) {
    if (colon + 1 == part.size() || IsPortAt(part, colon + 1)) return;
    if (HasUserBefore(part, from, colon)) {
      masker.Mask(offset + colon + 1, offset + part.size());
      return;
    }
  }
}

// "user:password@host" also without a scheme (a proxy setting such as "bob:pw@proxy:8080"), in the address-like word
// before each '@'; a "mailto:" address, a port ("host:8080/?a@b") and a path ("a/b:c@d") have no password.
void MaskBareUserInfo(Text text, Masker& masker) {
  for (size_t part = 0, at = text.find(u'@'); at != kNone; part = at + 1, at = text.find(u'@', part)) {
    size_t begin = at;
    while (begin > part && !EndsAddress(text[begin - 1])) {
      --begin;
    }
    if (at + 1 < text.size() && (IsAsciiAlnum(text[at + 1]) || text[at + 1] == u'[')) {
      MaskUserPart(masker, text.substr(begin, at - begin), begin);
    }
  }
}

// "</name>" or "</name " at pos.
bool IsClosingTag(Text text, size_t pos, Text name) {
  const size_t after = pos + 2 + name.size();
  return EqualsNoCase(text.substr(pos + 2, name.size()), name) && after < text.size() &&
         (text[after] == u'>' || IsSpace(text[after]));
}

// End of an XML name (with prefix) that starts at pos.
size_t XmlNameEnd(Text text, size_t pos) {
  while (pos < text.size() && (IsNameChar(text[pos]) || text[pos] == u':')) {
    ++pos;
  }
  return pos;
}

Text LocalName(Text qualified) {
  const size_t colon = qualified.rfind(u':');
  return colon == kNone ? qualified : qualified.substr(colon + 1);
}

// <password>...</password> (any attributes, any namespace prefix): the element's content.
void MaskElements(Text text, Masker& masker) {
  for (size_t open = text.find(u'<'); open != kNone; open = text.find(u'<', open + 1)) {
    const size_t nameEnd = XmlNameEnd(text, open + 1);
    const Text qualified = text.substr(open + 1, nameEnd - open - 1);
    const Text local = LocalName(qualified);
    if (local.empty() || !IsSecretName(local)) {
      continue;
    }
    const size_t tagEnd = text.find(u'>', nameEnd);
    if (tagEnd == kNone) {
      break;
    }
    if (text[tagEnd - 1] == u'/') {
      open = tagEnd;
      continue;
    }
    size_t close = tagEnd + 1;
    for (;; ++close) {
      close = text.find(u"</", close);
      if (close == kNone || IsClosingTag(text, close, qualified)) {
        break;
      }
    }
    masker.Mask(tagEnd + 1, close == kNone ? text.size() : close);
    if (close == kNone) {
      break;
    }
    open = close;
  }
}

// One attribute of a tag: its name and where its value lies.
struct Attribute {
  Text name;
  size_t valueBegin = 0;
  size_t valueEnd = 0;
};

// Reads the attribute at pos inside a tag and moves pos past it; false at the end of the tag.
bool ReadAttribute(Text text, size_t& pos, Attribute& attribute) {
  while (pos < text.size() && IsSpace(text[pos])) {
    ++pos;
  }
  if (pos >= text.size() || text[pos] == u'>' || text[pos] == u'<') return false;
  const size_t nameEnd = std::max(XmlNameEnd(text, pos), pos + 1);
  attribute = Attribute{text.substr(pos, nameEnd - pos), nameEnd, nameEnd};
  pos = SkipBlanks(text, nameEnd);
  if (pos >= text.size() || text[pos] != u'=') return true;
  pos = SkipBlanks(text, pos + 1);
  if (pos < text.size() && (text[pos] == u'"' || text[pos] == u'\'')) {
    // A quote left open ends at the next tag.
    const char16_t quote = text[pos];
    attribute.valueBegin = ++pos;
    while (pos < text.size() && text[pos] != quote && text[pos] != u'<') {
      ++pos;
    }
    attribute.valueEnd = pos;
    pos += pos < text.size() && text[pos] == quote ? 1 : 0;
    return true;
  }
  attribute.valueBegin = pos;
  while (pos < text.size() && !IsSpace(text[pos]) && text[pos] != u'>' && text[pos] != u'<') {
    ++pos;
  }
  attribute.valueEnd = pos;
  return true;
}

// Whether a name or id attribute names a secret, or a type attribute is "password".
bool MarksSecret(const Attribute& attribute, Text value) {
  if (EqualsNoCase(attribute.name, u"name") || EqualsNoCase(attribute.name, u"id")) return IsSecretName(value);
  return EqualsNoCase(attribute.name, u"type") && EqualsNoCase(value, u"password");
}

// <param name="password" value="..."> and <input type="password" value="...">: the value and content attributes of a
// tag that marks a secret.
void MaskNamedValues(Text text, Masker& masker) {
  for (size_t open = text.find(u'<'); open != kNone; open = text.find(u'<', open + 1)) {
    bool secret = false;
    std::array<Attribute, 2> values;
    size_t valueCount = 0;
    size_t pos = XmlNameEnd(text, open + 1);
    for (Attribute attribute; ReadAttribute(text, pos, attribute);) {
      const Text value = text.substr(attribute.valueBegin, attribute.valueEnd - attribute.valueBegin);
      secret = secret || MarksSecret(attribute, value);
      if ((EqualsNoCase(attribute.name, u"value") || EqualsNoCase(attribute.name, u"content")) &&
          valueCount < values.size()) {
        values[valueCount++] = attribute;
      }
    }
    for (size_t i = 0; secret && i < valueCount; ++i) {
      masker.Mask(values[i].valueBegin, values[i].valueEnd);
    }
    open = std::max(open, pos - 1);
  }
}

// name=value in queries, form bodies and XML attributes.
void MaskAssignments(Text text, Masker& masker) {
  for (size_t eq = text.find(u'='); eq != kNone; eq = text.find(u'=', eq + 1)) {
    size_t nameEnd = eq;
    while (nameEnd > 0 && IsBlank(text[nameEnd - 1])) {
      --nameEnd;
    }
    const size_t nameStart = NameStart(text, nameEnd);
    if (!IsSecretName(text.substr(nameStart, nameEnd - nameStart))) {
      continue;
    }
    eq = MaskValue(masker, text, SkipBlanks(text, eq + 1));
    if (eq == text.size()) break;
  }
}

// The end of the JSON string whose opening quote is at pos (after its closing quote, or the end of the text).
size_t JsonStringEnd(Text text, size_t pos) {
  for (++pos; pos < text.size() && text[pos] != u'"'; ++pos) {
    pos += text[pos] == u'\\' ? 1 : 0;
  }
  return std::min(pos + 1, text.size());
}

// The end of the JSON object or array that opens at pos (after its closing bracket, or the end of the text).
size_t JsonCompositeEnd(Text text, size_t pos) {
  size_t depth = 0;
  while (pos < text.size()) {
    const char16_t c = text[pos];
    if (c == u'"') {
      pos = JsonStringEnd(text, pos);
      continue;
    }
    depth += c == u'{' || c == u'[' ? 1 : 0;
    depth -= (c == u'}' || c == u']') && depth > 0 ? 1 : 0;
    ++pos;
    if (depth == 0) break;
  }
  return pos;
}

// Whether the character at pos follows an odd number of backslashes.
bool IsEscaped(Text text, size_t pos) {
  size_t backslashes = 0;
  while (pos > backslashes && text[pos - 1 - backslashes] == u'\\') {
    ++backslashes;
  }
  return backslashes % 2 == 1;
}

// The opening quote of the JSON name whose closing quote is at close; kNone when there is none within reach.
size_t JsonNameStart(Text text, size_t close) {
  const size_t lowest = close > kJsonNameReach ? close - kJsonNameReach : 0;
  for (size_t pos = close; pos > lowest;) {
    --pos;
    if (text[pos] == u'"' && !IsEscaped(text, pos)) return pos;
  }
  return kNone;
}

// Masks the JSON value at pos: a string's content, or the whole of a number, literal, object or array. Returns its
// end.
size_t MaskJsonValue(Masker& masker, Text text, size_t pos) {
  if (pos >= text.size()) return pos;
  if (text[pos] == u'"') {
    const size_t end = JsonStringEnd(text, pos);
    const size_t contentEnd = end > pos + 1 && text[end - 1] == u'"' ? end - 1 : end;
    masker.Mask(pos + 1, contentEnd);
    return contentEnd;
  }
  size_t end = pos;
  if (text[pos] == u'{' || text[pos] == u'[') {
    end = JsonCompositeEnd(text, pos);
  } else {
    while (end < text.size() && !IsSpace(text[end]) && text[end] != u',' && text[end] != u'}' && text[end] != u']') {
      ++end;
    }
  }
  masker.Mask(pos, end);
  return end;
}

// "password": value in JSON texts, the name's escapes decoded, at any depth.
void MaskJsonMembers(Text text, Masker& masker) {
  for (size_t colon = text.find(u':'); colon != kNone; colon = text.find(u':', colon + 1)) {
    size_t close = colon;
    while (close > 0 && IsSpace(text[close - 1])) {
      --close;
    }
    if (close == 0 || text[--close] != u'"' || IsEscaped(text, close)) {
      continue;
    }
    const size_t open = JsonNameStart(text, close);
    if (open == kNone || !IsSecretName(text.substr(open + 1, close - open - 1))) {
      continue;
    }
    size_t value = colon + 1;
    while (value < text.size() && IsSpace(text[value])) {
      ++value;
    }
    colon = MaskJsonValue(masker, text, value);
    if (colon >= text.size()) break;
  }
}

}  // namespace

CString RedactSecrets(const CString& text) {
  std::u16string result(text.GetString(), static_cast<size_t>(text.GetLength()));
  for (auto pass : {MaskHeaders, MaskAuthSchemes, MaskUrls, MaskBareUserInfo, MaskElements, MaskNamedValues,
                    MaskAssignments, MaskJsonMembers}) {
    Masker masker(result);
    pass(result, masker);
    masker.Finish(result);
  }
  return CString(result);
}
