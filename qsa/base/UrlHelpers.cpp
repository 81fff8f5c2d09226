#include "qsa/base/UrlHelpers.h"

#include <string>
#include <string_view>
#include <vector>

#include "platform/inet/UrlEscape.h"
#include "platform/mfc/AfxInet.h"
#include "platform/mfc/CStringArray.h"
#include "platform/types/HexDigit.h"
#include "qsa/base/StringSplit.h"
#include "qsa/base/UrlQuery.h"

namespace {

// The longest file name and the longest extension a download name may have (the C runtime's path limits).
constexpr size_t kMaxFileNamePart = 255;
// An escaped character takes at most nine characters: three UTF-8 bytes of one unit, or four of a surrogate pair.
constexpr size_t kEscapedCharsPerUnit = 9;

// Texts of this length and more have "+" read as a blank when unescaped; shorter ones keep it, as the shell's
// unescaping does.
constexpr int kLongUnescapeText = 2085;

// The byte that the escape "%XX" at text[i] stands for, or -1 when no escape stands there.
int EscapedByteAt(std::u16string_view text, size_t i) {
  if (i + 2 >= text.size() || text[i] != u'%') return -1;
  const int high = HexDigitValue(text[i + 1]);
  const int low = HexDigitValue(text[i + 2]);
  return high < 0 || low < 0 ? -1 : high * 16 + low;
}

// The length of the well-formed UTF-8 sequence at the start of bytes (shortest form, no surrogates, at most
// U+10FFFF), or 0 when none starts there; its code point in codePoint.
size_t Utf8SequenceAt(const std::vector<unsigned char>& bytes, size_t at, char32_t& codePoint) {
  const unsigned char lead = bytes[at];
  size_t length;
  char32_t smallest;
  if (lead < 0x80) {
    codePoint = lead;
    return 1;
  } else if ((lead & 0xE0) == 0xC0) {
    length = 2, smallest = 0x80, codePoint = lead & 0x1F;
  } else if ((lead & 0xF0) == 0xE0) {
    length = 3, smallest = 0x800, codePoint = lead & 0x0F;
  } else if ((lead & 0xF8) == 0xF0) {
    length = 4, smallest = 0x10000, codePoint = lead & 0x07;
  } else {
    return 0;
  }
  if (at + length > bytes.size()) return 0;
  for (size_t k = 1; k < length; ++k) {
    if ((bytes[at + k] & 0xC0) != 0x80) return 0;
    codePoint = (codePoint << 6) | (bytes[at + k] & 0x3F);
  }
  const bool surrogate = codePoint >= 0xD800 && codePoint <= 0xDFFF;
  return codePoint < smallest || codePoint > 0x10FFFF || surrogate ? 0 : length;
}

void AppendCodePoint(std::u16string& out, char32_t codePoint) {
  if (codePoint < 0x10000) {
    out.push_back(static_cast<char16_t>(codePoint));
    return;
  }
  codePoint -= 0x10000;
  out.push_back(static_cast<char16_t>(0xD800 + (codePoint >> 10)));
  out.push_back(static_cast<char16_t>(0xDC00 + (codePoint & 0x3FF)));
}

// Appends the run of escapes that starts at text[i]: each well-formed UTF-8 sequence as its character, every other
// byte as the character of that code. Answers where the run ends, or npos when it holds an escaped NUL: the text
// ends there, as a C string would, so that nothing behind a "%00" slips past a check of the text before it.
size_t AppendEscapeRun(std::u16string& out, std::u16string_view text, size_t i) {
  std::vector<unsigned char> bytes;
  for (int byte; (byte = EscapedByteAt(text, i)) >= 0; i += 3) bytes.push_back(static_cast<unsigned char>(byte));
  for (size_t at = 0; at < bytes.size();) {
    char32_t codePoint = 0;
    const size_t length = Utf8SequenceAt(bytes, at, codePoint);
    if (length == 0) codePoint = bytes[at];
    if (codePoint == 0) return std::u16string_view::npos;
    AppendCodePoint(out, codePoint);
    at += length == 0 ? 1 : length;
  }
  return i;
}

// The object of the address (its path with the query) as the class library's URL parser splits it; FALSE, with
// an empty object, when the parser does not accept the address.
BOOL ParseObject(const CString& address, CString& object) {
  DWORD service = 0;
  CString server;
  INTERNET_PORT port = 0;
  return AfxParseURL(address, service, server, object, port);
}

CString ObjectOf(const CString& address) {
  CString object;
  ParseObject(address, object);
  return object;
}

// Whether the parameter s[start, end) has nothing after its first "=".
bool IsEmptyParameter(const std::u16string& s, size_t start, size_t end) {
  const size_t equals = s.find(u'=', start);
  return equals != std::u16string::npos && equals + 1 == end;
}

// Removes the empty parameters that end in "&", each with one separator.
void RemoveEmptyInnerParameters(std::u16string& s) {
  size_t pos = 0;
  for (;;) {
    const size_t a = s.find(u'&', pos);
    if (a == std::u16string::npos) return;
    if (a == 0 || s[a - 1] != u'=') {
      pos = a + 1;
      continue;
    }
    if (pos == 0) {
      const size_t q = s.find(u'?');
      if (q == std::u16string::npos || q > a) return;
      if (!IsEmptyParameter(s, q + 1, a)) {
        pos = a + 1;
        continue;
      }
      s.erase(q + 1, a - q);
      pos = q + 1;
    } else if (!IsEmptyParameter(s, pos, a)) {
      pos = a + 1;
    } else if (s[pos - 1] == u'&') {
      s.erase(pos - 1, a - pos + 1);
      pos -= 1;
    } else if (s[pos - 1] == u'?') {
      s.erase(pos, a - pos);
    } else {
      pos = a + 1;
    }
  }
}

// Removes a last parameter that has nothing after its first "=".
void RemoveEmptyLastParameter(std::u16string& s) {
  const size_t amp = s.rfind(u'&');
  const size_t question = s.rfind(u'?');
  if (amp != std::u16string::npos) {
    if (IsEmptyParameter(s, amp + 1, s.size())) s.erase(amp);
  } else if (question != std::u16string::npos && question >= 1) {
    if (IsEmptyParameter(s, question + 1, s.size())) s.erase(question);
  }
}

// The file name and extension of a path split by the C runtime's rules; empty when either part is too long.
CString FileNameOfPath(const CString& path) {
  std::u16string_view rest(path.GetString());
  if (rest.size() >= 2 && rest[1] == u':') rest.remove_prefix(2);
  const size_t separator = rest.find_last_of(u"\\/");
  if (separator != std::u16string_view::npos) rest.remove_prefix(separator + 1);
  const size_t dot = rest.rfind(u'.');
  const size_t nameLength = dot == std::u16string_view::npos ? rest.size() : dot;
  if (nameLength > kMaxFileNamePart || rest.size() - nameLength > kMaxFileNamePart) return CString();
  return CString(rest);
}

}  // namespace

CString AppendUrlParameter(LPCWSTR address, const CString& name, const CString& value, BOOL escape) {
  CString url(address);
  url += url.Find(u'?') >= 0 ? u"&" : u"?";
  url += escape ? EscapeUrl(name) : name;
  url += u"=";
  url += escape ? EscapeUrl(value) : value;
  return url;
}

CString SetUrlParameter(LPCWSTR address, LPCWSTR name, LPCWSTR value, BYTE flags) {
  CUrlQuery query(address, flags);
  query.SetParameter(CString(name), CString(value));
  return query.BuildUrl();
}

CString EscapeUrl(LPCWSTR text) {
  const CString source(text);
  if (source.IsEmpty()) return CString();
  const size_t capacity = source.GetLength() * kEscapedCharsPerUnit + 1;
  if (capacity > 0xFFFFFFFFu) return CString();
  std::vector<WCHAR> escaped(capacity);
  DWORD count = static_cast<DWORD>(capacity);
  if (FAILED(UrlEscapeW(source, escaped.data(), &count, URL_ESCAPE_URI_COMPONENT))) return CString();
  return CString(escaped.data(), static_cast<int>(count));
}

CString UnescapeUrl(LPCWSTR text) {
  const CString source(text);
  const std::u16string_view view(source.GetString(), static_cast<size_t>(source.GetLength()));
  const bool plusIsBlank = source.GetLength() >= kLongUnescapeText;
  std::u16string out;
  out.reserve(view.size());
  for (size_t i = 0; i < view.size();) {
    if (EscapedByteAt(view, i) >= 0) {
      i = AppendEscapeRun(out, view, i);
      if (i == std::u16string_view::npos) break;
      continue;
    }
    out.push_back(plusIsBlank && view[i] == u'+' ? u' ' : view[i]);
    ++i;
  }
  return CString(out);
}

CString RemoveParenthesizedParts(LPCWSTR text) {
  const CString source(text);
  std::u16string kept;
  bool inPart = false;
  for (int i = 0; i < source.GetLength(); ++i) {
    const WCHAR c = source[i];
    if (inPart) {
      inPart = c != u')';
    } else if (c == u'(') {
      inPart = true;
    } else {
      kept.push_back(c);
    }
  }
  return CString(kept);
}

CString RemoveUnresolvedUrlPlaceholders(LPCWSTR address, BOOL keepEmptyParameters) {
  const CString source(address);
  if (source.IsEmpty()) return CString();
  const CString cleaned = RemoveParenthesizedParts(source);
  if (keepEmptyParameters) return cleaned;
  std::u16string s(cleaned.GetString(), cleaned.GetLength());
  RemoveEmptyInnerParameters(s);
  RemoveEmptyLastParameter(s);
  for (size_t at = s.find(u"?&"); at != std::u16string::npos; at = s.find(u"?&", at + 1)) s.erase(at + 1, 1);
  return CString(s);
}

CString GetFileNameFromUrl(const CString& address, LPCWSTR parameterName) {
  if (address.IsEmpty()) return CString();
  CString object = ObjectOf(address);
  object.Replace(u'/', u'\\');
  const int query = object.Find(u'?');
  if (query >= 0) object = object.Left(query);
  CString name;
  if (parameterName != nullptr) name = GetUrlParameterValue(address, CString(parameterName));
  if (name.IsEmpty()) name = FileNameOfPath(object);
  return name;
}

CString GetUrlParameterValue(const CString& address, const CString& name) {
  if (address.IsEmpty() || name.IsEmpty()) return CString();
  CStringArray tokens;
  SplitString(tokens, ObjectOf(address), TRUE, u"&?");
  for (INT_PTR i = 0; i < tokens.GetSize(); ++i) {
    const CString& token = tokens.GetAt(i);
    if (token.Left(name.GetLength()) == name) return token.Mid(name.GetLength());
  }
  return CString();
}

BOOL IsParsableUrl(const CString& address) {
  CString object;
  return !address.IsEmpty() && ParseObject(address, object);
}

CString BackslashesToSlashes(LPCWSTR text) {
  CString result(text);
  result.Replace(u'\\', u'/');
  return result;
}
