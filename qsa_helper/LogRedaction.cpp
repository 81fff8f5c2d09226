#include "qsa_helper/LogRedaction.h"

#include <algorithm>
#include <array>
#include <bit>
#include <string>
#include <string_view>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "platform/types/HexDigit.h"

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
// Every secret word and ending holds one of these stems, and a secret key word ends in "key": a name without any of
// them is shown without being split into words.
constexpr std::array<Text, 11> kSecretStems = {u"pw",    u"pass", u"sess", u"sid",        u"sig",   u"secret",
                                               u"token", u"auth", u"key",  u"credential", u"cookie"};

constexpr bool HoldsSecretStem(Text word) {
  return std::any_of(kSecretStems.begin(), kSecretStems.end(), [word](Text stem) { return word.find(stem) != kNone; });
}
static_assert(std::all_of(kSecretWords.begin(), kSecretWords.end(), HoldsSecretStem) &&
              std::all_of(kSecretEndings.begin(), kSecretEndings.end(), HoldsSecretStem));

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

// The first position from pos whose character, with the bits of fold set, is c ("b" with fold 0x20 finds 'b' and
// 'B'); kNone when there is none. Eight characters are compared at once.
template <char16_t fold = 0>
size_t FindChar(Text text, char16_t c, size_t pos = 0) {
#ifdef __SSE2__
  const __m128i wanted = _mm_set1_epi16(static_cast<short>(c));
  for (; pos + 8 <= text.size(); pos += 8) {
    __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + pos));
    if constexpr (fold != 0) block = _mm_or_si128(block, _mm_set1_epi16(static_cast<short>(fold)));
    const unsigned bits = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi16(block, wanted)));
    if (bits != 0) return pos + static_cast<size_t>(std::countr_zero(bits)) / 2;
  }
#endif
  for (; pos < text.size(); ++pos) {
    if ((text[pos] | fold) == c) return pos;
  }
  return kNone;
}

// The first occurrence of needle from pos, or kNone.
size_t FindText(Text text, Text needle, size_t pos) {
  for (pos = FindChar(text, needle[0], pos); pos != kNone; pos = FindChar(text, needle[0], pos + 1)) {
    if (text.substr(pos, needle.size()) == needle) return pos;
  }
  return kNone;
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
    const int digit = HexDigitValue(c);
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

// For each lower-case letter, the letters that follow it at the start of a secret stem: a quick look before a stem
// is compared.
constexpr std::array<unsigned, 26> kStemSeconds = [] {
  std::array<unsigned, 26> seconds{};
  for (Text stem : kSecretStems) seconds[stem[0] - u'a'] |= 1u << (stem[1] - u'a');
  return seconds;
}();

// Whether a secret stem starts at pos, in any case.
bool StemAt(Text text, size_t pos) {
  const Text rest = text.substr(pos);
  return std::any_of(kSecretStems.begin(), kSecretStems.end(),
                     [rest](Text stem) { return EqualsNoCase(rest.substr(0, stem.size()), stem); });
}

// Whether the last characters of a name may make it secret: they hold an escape, which decoding may turn into
// anything, or a secret stem. Most names are shown after this one look.
bool MayBeSecret(Text tail) {
  char16_t previous = 0;
  for (size_t pos = 0; pos < tail.size(); ++pos) {
    const char16_t c = tail[pos];
    if (c == u'%' || c == u'\\' || c == u'&') return true;
    const char16_t lower = AsciiLower(c);
    if (IsAsciiLower(previous) && IsAsciiLower(lower) && ((kStemSeconds[previous - u'a'] >> (lower - u'a')) & 1) != 0 &&
        StemAt(tail, pos - 1)) {
      return true;
    }
    previous = lower;
  }
  return false;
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
  if (!MayBeSecret(raw.substr(raw.size() > kNameTail ? raw.size() - kNameTail : 0))) return false;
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

// Builds the result of one pass into out: copies the text and replaces marked ranges by the mask; a pass that masks
// nothing copies nothing.
class Masker {
 public:
  Masker(Text text, std::u16string& out) : m_text(text), m_out(out) {}

  // Masks [begin, end) when it is not empty; ranges must come in increasing order.
  void Mask(size_t begin, size_t end) {
    if (begin >= end || begin < m_copied) {
      return;
    }
    if (!m_masked) {
      m_out.clear();
      m_out.reserve(m_text.size());
    }
    m_masked = true;
    m_out.append(m_text.substr(m_copied, begin - m_copied));
    m_out.append(kMask);
    m_copied = end;
  }
  // Completes the result; false when nothing was masked and out is left as it was.
  bool Finish() {
    if (m_masked) m_out.append(m_text.substr(m_copied));
    return m_masked;
  }

 private:
  Text m_text;
  std::u16string& m_out;
  size_t m_copied = 0;
  bool m_masked = false;
};

// Masks the rest of the line from pos and every folded line after it (one that starts with more blanks than the
// opening line's indent), each on its own. Returns the end of the last line.
size_t MaskLines(Masker& masker, Text text, size_t pos, size_t indent) {
  for (;;) {
    const size_t end = LineEnd(text, pos);
    masker.Mask(pos, end);
    size_t next = end;
    next += next < text.size() && text[next] == u'\r' ? 1 : 0;
    next += next < text.size() && text[next] == u'\n' ? 1 : 0;
    if (next == end || next >= text.size()) return end;
    pos = SkipBlanks(text, next);
    if (pos - next <= indent) return end;
  }
}

// Masks a value that starts at pos: quoted (with ', " or their XML entities) up to the closing quote, else up to the
// next separator. Returns where the scan goes on.
size_t MaskValue(Masker& masker, Text text, size_t pos) {
  for (Text quote : {Text(u"\""), Text(u"'"), Text(u"&quot;"), Text(u"&apos;")}) {
    if (text.substr(pos, quote.size()) == quote) {
      const size_t found = FindText(text, quote, pos + quote.size());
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

// The blanks before pos back to the start of its line (0 when pos does not start its line): in an indented block of
// "name: value" lines, a line is no folded value of the one before. Credential headers fold on any blank.
size_t LineIndent(Text text, size_t pos) {
  if (!StartsLine(text, pos)) return 0;
  size_t start = pos;
  while (start > 0 && IsBlank(text[start - 1])) {
    --start;
  }
  return pos - start;
}

// "Name: value" header and YAML lines with a secret name: the rest of the line and its folded lines. Inside a line,
// the credential headers also take the rest of the line; other secret names take the value after ": ".
void MaskHeaders(Text text, Masker& masker) {
  for (size_t colon = FindChar(text, u':'); colon != kNone; colon = FindChar(text, u':', colon + 1)) {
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
    if (!IsSecretName(name)) continue;
    const bool credentialHeader = IsOneOf(name, kSecretHeaders);
    const bool wholeLine = credentialHeader || StartsLine(text, nameStart);
    if (!wholeLine && !(colon + 1 < text.size() && IsBlank(text[colon + 1]))) continue;
    const size_t valueStart = SkipBlanks(text, colon + 1);
    const size_t indent = credentialHeader ? 0 : LineIndent(text, nameStart);
    colon = wholeLine ? MaskLines(masker, text, valueStart, indent) : MaskValue(masker, text, valueStart);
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
  for (size_t pos = FindChar<0x20>(text, u'b'); pos != kNone; pos = FindChar<0x20>(text, u'b', pos + 1)) {
    if (pos > 0 && IsAsciiAlnum(text[pos - 1])) continue;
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
  const size_t at = FindChar(text.substr(colon, end - colon), u'@');
  if (at == kNone || IsPortAt(text, colon + 1)) return begin;
  masker.Mask(colon + 1, colon + at);
  return colon + at + 1;
}

// In "scheme://user:password@host/path;session?query": the password of the user part and what follows ';' in the
// path, up to the query, fragment or end of the address. An address ends at the latest where the next one starts.
void MaskUrls(Text text, Masker& masker) {
  size_t next = FindText(text, u"://", 0);
  while (next != kNone) {
    const size_t scheme = next;
    next = FindText(text, u"://", scheme + 3);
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
  for (size_t colon = FindChar(part, u':', from); colon != kNone; colon = FindChar(part, u':', colon + 1)) {
    if (colon + 1 == part.size()) return;
    // A port ends only its own address: a user part may still follow in the query ("h:8443/p?proxy=bob:pw@host").
    if (IsPortAt(part, colon + 1)) continue;
    if (HasUserBefore(part, from, colon)) {
      masker.Mask(offset + colon + 1, offset + part.size());
      return;
    }
  }
}

// "user:password@host" also without a scheme (a proxy setting such as "bob:pw@proxy:8080"), in the address-like word
// before each '@'; a "mailto:" address, a port ("host:8080/?a@b") and a path ("a/b:c@d") have no password.
void MaskBareUserInfo(Text text, Masker& masker) {
  for (size_t part = 0, at = FindChar(text, u'@'); at != kNone; part = at + 1, at = FindChar(text, u'@', part)) {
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
  for (size_t open = FindChar(text, u'<'); open != kNone; open = FindChar(text, u'<', open + 1)) {
    const size_t nameEnd = XmlNameEnd(text, open + 1);
    const Text qualified = text.substr(open + 1, nameEnd - open - 1);
    const Text local = LocalName(qualified);
    if (local.empty() || !IsSecretName(local)) {
      continue;
    }
    const size_t tagEnd = FindChar(text, u'>', nameEnd);
    if (tagEnd == kNone) {
      break;
    }
    if (text[tagEnd - 1] == u'/') {
      open = tagEnd;
      continue;
    }
    size_t close = tagEnd + 1;
    for (;; ++close) {
      close = FindText(text, u"</", close);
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
  for (size_t open = FindChar(text, u'<'); open != kNone; open = FindChar(text, u'<', open + 1)) {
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
  for (size_t eq = FindChar(text, u'='); eq != kNone; eq = FindChar(text, u'=', eq + 1)) {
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
  for (size_t colon = FindChar(text, u':'); colon != kNone; colon = FindChar(text, u':', colon + 1)) {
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

// Characters without which a pass finds nothing: masking only removes characters and adds '*', so what the text
// lacks, every pass's input lacks.
constexpr unsigned kColon = 1, kEquals = 2, kLess = 4, kAt = 8, kQuote = 16, kLetterB = 32, kAllTriggers = 63;

unsigned TriggersOf(char16_t c) {
  switch (c) {
    case u':': return kColon;
    case u'=': return kEquals;
    case u'<': return kLess;
    case u'@': return kAt;
    case u'"': return kQuote;
    case u'b':
    case u'B': return kLetterB;
    default: return 0;
  }
}

#ifdef __SSE2__
// Which triggers blocks of 8 characters hold, gathered over many blocks at a time.
class TriggerBlocks {
 public:
  void Add(const char16_t* chars) {
    const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(chars));
    m_colon = _mm_or_si128(m_colon, _mm_cmpeq_epi16(block, _mm_set1_epi16(u':')));
    m_equals = _mm_or_si128(m_equals, _mm_cmpeq_epi16(block, _mm_set1_epi16(u'=')));
    m_less = _mm_or_si128(m_less, _mm_cmpeq_epi16(block, _mm_set1_epi16(u'<')));
    m_at = _mm_or_si128(m_at, _mm_cmpeq_epi16(block, _mm_set1_epi16(u'@')));
    m_quote = _mm_or_si128(m_quote, _mm_cmpeq_epi16(block, _mm_set1_epi16(u'"')));
    const __m128i folded = _mm_or_si128(block, _mm_set1_epi16(0x20));
    m_letterB = _mm_or_si128(m_letterB, _mm_cmpeq_epi16(folded, _mm_set1_epi16(u'b')));
  }
  unsigned Found() const {
    return (_mm_movemask_epi8(m_colon) ? kColon : 0) | (_mm_movemask_epi8(m_equals) ? kEquals : 0) |
           (_mm_movemask_epi8(m_less) ? kLess : 0) | (_mm_movemask_epi8(m_at) ? kAt : 0) |
           (_mm_movemask_epi8(m_quote) ? kQuote : 0) | (_mm_movemask_epi8(m_letterB) ? kLetterB : 0);
  }

 private:
  __m128i m_colon = _mm_setzero_si128();
  __m128i m_equals = _mm_setzero_si128();
  __m128i m_less = _mm_setzero_si128();
  __m128i m_at = _mm_setzero_si128();
  __m128i m_quote = _mm_setzero_si128();
  __m128i m_letterB = _mm_setzero_si128();
};
#endif

// The triggers the text holds, in one scan that stops once it has seen all of them.
unsigned TriggersIn(Text text) {
  unsigned found = 0;
  size_t pos = 0;
#ifdef __SSE2__
  // Whether the scan is done is looked at every 32 blocks.
  constexpr size_t kStride = 8 * 32;
  TriggerBlocks blocks;
  while (found != kAllTriggers && pos + kStride <= text.size()) {
    for (const size_t end = pos + kStride; pos < end; pos += 8) {
      blocks.Add(text.data() + pos);
    }
    found = blocks.Found();
  }
#endif
  for (; found != kAllTriggers && pos < text.size(); ++pos) {
    found |= TriggersOf(text[pos]);
  }
  return found;
}

// A pass and the triggers it needs, in the order the passes run.
struct Pass {
  void (*mask)(Text, Masker&);
  unsigned needs;
};
constexpr std::array<Pass, 8> kPasses = {{{MaskHeaders, kColon},
                                          {MaskAuthSchemes, kLetterB},
                                          {MaskUrls, kColon},
                                          {MaskBareUserInfo, kAt | kColon},
                                          {MaskElements, kLess},
                                          {MaskNamedValues, kLess | kEquals},
                                          {MaskAssignments, kEquals},
                                          {MaskJsonMembers, kColon | kQuote}}};

}  // namespace

CString RedactSecrets(const CString& text) {
  const unsigned present = TriggersIn(Text(text.GetString(), static_cast<size_t>(text.GetLength())));
  // Each masking pass writes into the buffer that does not hold its input; a text without secrets is not copied.
  std::array<std::u16string, 2> buffers;
  size_t current = 0;
  Text result(text.GetString(), static_cast<size_t>(text.GetLength()));
  bool masked = false;
  for (const Pass& pass : kPasses) {
    if ((pass.needs & present) != pass.needs) continue;
    Masker masker(result, buffers[1 - current]);
    pass.mask(result, masker);
    if (!masker.Finish()) continue;
    current = 1 - current;
    result = buffers[current];
    masked = true;
  }
  return masked ? CString(result) : text;
}
