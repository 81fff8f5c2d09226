#include "platform/inet/UrlCrack.h"

#include <cstring>
#include <vector>

#include "platform/inet/InternetBuffers.h"
#include "platform/inet/InternetErrors.h"
#include "platform/inet/UrlEscape.h"
#include "platform/inet/WinInet.h"
#include "platform/types/ErrorCodes.h"
#include "platform/types/LastError.h"
#include "platform/types/WideString.h"

namespace platform::inet {

namespace {

struct SchemeName {
  INTERNET_SCHEME scheme;
  const char16_t* name;
  // Whether the scheme's URLs name a server after "//".
  bool hasServer;
};

constexpr SchemeName kSchemes[] = {
    {INTERNET_SCHEME_FTP, u"ftp", true},         {INTERNET_SCHEME_GOPHER, u"gopher", true},
    {INTERNET_SCHEME_HTTP, u"http", true},       {INTERNET_SCHEME_HTTPS, u"https", true},
    {INTERNET_SCHEME_FILE, u"file", true},       {INTERNET_SCHEME_NEWS, u"news", false},
    {INTERNET_SCHEME_MAILTO, u"mailto", false},  {INTERNET_SCHEME_SOCKS, u"socks", true},
    {INTERNET_SCHEME_JAVASCRIPT, u"javascript", false}, {INTERNET_SCHEME_VBSCRIPT, u"vbscript", false},
    {INTERNET_SCHEME_RES, u"res", false},
};

const SchemeName* FindScheme(INTERNET_SCHEME scheme) {
  for (const SchemeName& entry : kSchemes) {
    if (entry.scheme == scheme) return &entry;
  }
  return nullptr;
}

bool IsSchemeChar(char16_t c, bool first) {
  const bool letter = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
  return letter || (!first && ((c >= u'0' && c <= u'9') || c == u'+' || c == u'-' || c == u'.'));
}

DWORD ParsePort(std::u16string_view digits, INTERNET_PORT* port) {
  if (digits.empty() || digits.size() > INTERNET_MAX_PORT_NUMBER_LENGTH) return ERROR_INTERNET_INVALID_URL;
  DWORD value = 0;
  for (const char16_t c : digits) {
    if (c < u'0' || c > u'9') return ERROR_INTERNET_INVALID_URL;
    value = value * 10 + (c - u'0');
  }
  if (value > 65535) return ERROR_INTERNET_INVALID_URL;
  *port = static_cast<INTERNET_PORT>(value);
  return ERROR_SUCCESS;
}

DWORD SplitServer(std::u16string_view authority, UrlParts* parts) {
  const size_t at = authority.rfind(u'@');
  if (at != std::u16string_view::npos) {
    const std::u16string_view user = authority.substr(0, at);
    const size_t colon = user.find(u':');
    parts->userName = user.substr(0, colon);
    if (colon != std::u16string_view::npos) parts->password = user.substr(colon + 1);
    authority = authority.substr(at + 1);
  }
  std::u16string_view portText;
  if (!authority.empty() && authority.front() == u'[') {
    const size_t close = authority.find(u']');
    if (close == std::u16string_view::npos) return ERROR_INTERNET_INVALID_URL;
    parts->host = authority.substr(1, close - 1);
    const std::u16string_view after = authority.substr(close + 1);
    if (!after.empty() && after.front() != u':') return ERROR_INTERNET_INVALID_URL;
    if (!after.empty()) portText = after.substr(1);
  } else {
    const size_t colon = authority.rfind(u':');
    parts->host = authority.substr(0, colon);
    if (colon != std::u16string_view::npos) portText = authority.substr(colon + 1);
  }
  if (!portText.empty()) return ParsePort(portText, &parts->port);
  return ERROR_SUCCESS;
}

bool IsUnsafeInUrl(unsigned int c) {
  return c <= 0x20 || c >= 0x7F || std::strchr("\"<>\\^`{|}", static_cast<int>(c)) != nullptr;
}

void AppendEscapedByte(std::u16string* out, unsigned char byte) {
  static const char16_t kHex[] = u"0123456789ABCDEF";
  out->push_back(u'%');
  out->push_back(kHex[byte >> 4]);
  out->push_back(kHex[byte & 0xF]);
}

std::u16string EscapeWide(std::u16string_view text) {
  std::u16string out;
  for (const unsigned char byte : Utf16ToUtf8(text)) {
    if (IsUnsafeInUrl(byte)) {
      AppendEscapedByte(&out, byte);
    } else {
      out.push_back(static_cast<char16_t>(byte));
    }
  }
  return out;
}

std::u16string Unescape(std::u16string_view text) {
  std::u16string source(text);
  std::vector<WCHAR> out(source.size() + 1);
  DWORD count = static_cast<DWORD>(out.size());
  if (FAILED(UrlUnescapeW(source.data(), out.data(), &count, URL_UNESCAPE_AS_UTF8))) return source;
  return std::u16string(out.data(), count);
}

// Hands one part out the way InternetCrackUrlW does: no buffer means a pointer into the URL, a buffer gets a copy.
// False when the buffer is too small; its length then says how many characters are needed with the NUL.
bool FillComponent(std::u16string_view part, bool decode, LPWSTR* text, DWORD* length) {
  if (*length == 0) return true;
  if (*text == nullptr) {
    *text = part.data() == nullptr ? nullptr : const_cast<LPWSTR>(part.data());
    *length = static_cast<DWORD>(part.size());
    return true;
  }
  const std::u16string value = decode ? Unescape(part) : std::u16string(part);
  if (*length < value.size() + 1) {
    *length = static_cast<DWORD>(value.size() + 1);
    return false;
  }
  std::memcpy(*text, value.data(), value.size() * sizeof(WCHAR));
  (*text)[value.size()] = u'\0';
  *length = static_cast<DWORD>(value.size());
  return true;
}

// A part given to InternetCreateUrlW: a length of 0 means the text ends at its NUL.
std::u16string_view GivenComponent(LPCWSTR text, DWORD length) {
  if (text == nullptr) return {};
  return length == 0 ? std::u16string_view(text) : std::u16string_view(text, length);
}

}  // namespace

INTERNET_SCHEME SchemeFromName(std::u16string_view name) {
  const std::string lower = LowerAscii(Utf16ToUtf8(name));
  for (const SchemeName& entry : kSchemes) {
    if (lower == Utf16ToUtf8(entry.name)) return entry.scheme;
  }
  return INTERNET_SCHEME_UNKNOWN;
}

INTERNET_PORT DefaultPort(INTERNET_SCHEME scheme) {
  switch (scheme) {
    case INTERNET_SCHEME_HTTP:
      return INTERNET_DEFAULT_HTTP_PORT;
    case INTERNET_SCHEME_HTTPS:
      return INTERNET_DEFAULT_HTTPS_PORT;
    case INTERNET_SCHEME_FTP:
      return 21;
    case INTERNET_SCHEME_GOPHER:
      return 70;
    default:
      return 0;
  }
}

DWORD SplitUrl(std::u16string_view url, UrlParts* parts) {
  *parts = UrlParts{};
  size_t colon = 0;
  while (colon < url.size() && IsSchemeChar(url[colon], colon == 0)) ++colon;
  if (colon == 0 || colon >= url.size() || url[colon] != u':') return ERROR_INTERNET_UNRECOGNIZED_SCHEME;
  parts->schemeText = url.substr(0, colon);
  parts->scheme = SchemeFromName(parts->schemeText);
  const SchemeName* scheme = FindScheme(parts->scheme);
  if (scheme == nullptr) return ERROR_INTERNET_UNRECOGNIZED_SCHEME;
  parts->port = DefaultPort(parts->scheme);
  std::u16string_view rest = url.substr(colon + 1);
  if (scheme->hasServer) {
    if (rest.substr(0, 2) != u"//") return ERROR_INTERNET_INVALID_URL;
    rest = rest.substr(2);
    const size_t end = rest.find_first_of(u"/?#");
    if (const DWORD error = SplitServer(rest.substr(0, end), parts); error != ERROR_SUCCESS) return error;
    if (parts->host.empty() && parts->scheme != INTERNET_SCHEME_FILE) return ERROR_INTERNET_INVALID_URL;
    rest = end == std::u16string_view::npos ? rest.substr(rest.size()) : rest.substr(end);
  }
  const size_t extra = rest.find_first_of(u"?#");
  parts->path = rest.substr(0, extra);
  if (extra != std::u16string_view::npos) parts->extra = rest.substr(extra);
  return ERROR_SUCCESS;
}

std::string EscapeForRequest(std::u16string_view text) {
  std::string out;
  for (const unsigned char byte : Utf16ToUtf8(text)) {
    if (IsUnsafeInUrl(byte)) {
      static const char kHex[] = "0123456789ABCDEF";
      out.push_back('%');
      out.push_back(kHex[byte >> 4]);
      out.push_back(kHex[byte & 0xF]);
    } else {
      out.push_back(static_cast<char>(byte));
    }
  }
  return out;
}

}  // namespace platform::inet

BOOL InternetCrackUrlW(LPCWSTR url, DWORD urlLength, DWORD flags, LPURL_COMPONENTSW components) {
  using namespace platform::inet;
  if (url == nullptr || components == nullptr || components->dwStructSize != sizeof(URL_COMPONENTSW)) {
    return Fail(ERROR_INVALID_PARAMETER);
  }
  const std::u16string_view text = urlLength == 0 ? std::u16string_view(url) : WideArgument(url, urlLength);
  UrlParts parts;
  if (const DWORD error = SplitUrl(text, &parts); error != ERROR_SUCCESS) return Fail(error);
  const bool decode = (flags & (ICU_DECODE | ICU_ESCAPE)) != 0;
  components->nScheme = parts.scheme;
  components->nPort = parts.port;
  bool fits = FillComponent(parts.schemeText, false, &components->lpszScheme, &components->dwSchemeLength);
  fits &= FillComponent(parts.host, decode, &components->lpszHostName, &components->dwHostNameLength);
  fits &= FillComponent(parts.userName, decode, &components->lpszUserName, &components->dwUserNameLength);
  fits &= FillComponent(parts.password, decode, &components->lpszPassword, &components->dwPasswordLength);
  fits &= FillComponent(parts.path, decode, &components->lpszUrlPath, &components->dwUrlPathLength);
  fits &= FillComponent(parts.extra, decode, &components->lpszExtraInfo, &components->dwExtraInfoLength);
  if (!fits) return Fail(ERROR_INSUFFICIENT_BUFFER);
  SetLastError(ERROR_SUCCESS);
  return TRUE;
}

BOOL InternetCreateUrlW(LPURL_COMPONENTSW components, DWORD flags, LPWSTR url, LPDWORD urlLength) {
  using namespace platform::inet;
  if (components == nullptr || urlLength == nullptr || components->dwStructSize != sizeof(URL_COMPONENTSW)) {
    return Fail(ERROR_INVALID_PARAMETER);
  }
  std::u16string scheme(GivenComponent(components->lpszScheme, components->dwSchemeLength));
  INTERNET_SCHEME schemeNumber = scheme.empty() ? components->nScheme : SchemeFromName(scheme);
  if (schemeNumber == INTERNET_SCHEME_DEFAULT) schemeNumber = INTERNET_SCHEME_HTTP;
  const SchemeName* known = FindScheme(schemeNumber);
  if (known == nullptr) return Fail(ERROR_INVALID_PARAMETER);
  if (scheme.empty()) scheme = known->name;

  const std::u16string_view host = GivenComponent(components->lpszHostName, components->dwHostNameLength);
  const std::u16string_view user = GivenComponent(components->lpszUserName, components->dwUserNameLength);
  const std::u16string_view password = GivenComponent(components->lpszPassword, components->dwPasswordLength);
  std::u16string path(GivenComponent(components->lpszUrlPath, components->dwUrlPathLength));
  std::u16string extra(GivenComponent(components->lpszExtraInfo, components->dwExtraInfoLength));
  if ((flags & ICU_ESCAPE) != 0) {
    path = EscapeWide(path);
    extra = EscapeWide(extra);
  }

  std::u16string text = scheme + u":";
  if (known->hasServer) {
    if (host.empty() && schemeNumber != INTERNET_SCHEME_FILE) return Fail(ERROR_INVALID_PARAMETER);
    text += u"//";
    if (!user.empty()) {
      text += user;
      if (!password.empty()) text += u":" + std::u16string(password);
      text += u"@";
    }
    const bool bracket = host.find(u':') != std::u16string_view::npos;
    text += bracket ? u"[" + std::u16string(host) + u"]" : std::u16string(host);
    if (components->nPort != 0 && components->nPort != DefaultPort(schemeNumber)) {
      text += Utf8ToUtf16(std::to_string(components->nPort)).insert(0, 1, u':');
    }
    if (!path.empty() && path.front() != u'/') text += u"/";
  }
  text += path + extra;
  return CopyStringOut(text, url, urlLength, SizeUnit::kChars, SizeUnit::kChars);
}
