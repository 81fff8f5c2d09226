/*
 * Takes a res: address apart and copies the resource it names out of the module file. The last
 * slash parts the name from the module path; escapes are decoded only after that split, so an
 * escaped slash does not divide the address. The module path is tried whole first, and only when
 * it does not load is its last segment read as a resource type. The module stays loaded until the
 * bytes are copied into the page.
 */
#include "platform/browser/ResourcePage.h"

#include <memory>
#include <string>
#include <type_traits>

#include "platform/browser/HtmlDocument.h"
#include "platform/system/Module.h"
#include "platform/system/Resources.h"
#include "platform/types/ErrorCodes.h"
#include "platform/types/WideString.h"

namespace platform::browser {

namespace {

constexpr std::u16string_view kScheme = u"res://";

struct FreeModule {
  void operator()(std::remove_pointer_t<HMODULE>* module) const { FreeLibrary(module); }
};
using ModuleHandle = std::unique_ptr<std::remove_pointer_t<HMODULE>, FreeModule>;

char16_t Lower(char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c - u'A' + u'a') : c; }

// Only text is lowered, so end must be given in lower case: "A.CSS" ends with u".css".
bool EndsWith(std::u16string_view text, std::u16string_view end) {
  if (text.size() < end.size()) return false;
  for (size_t i = 0; i < end.size(); ++i) {
    if (Lower(text[text.size() - end.size() + i]) != end[i]) return false;
  }
  return true;
}

// Gives -1 for a character that is no hex digit, which Unescape uses to leave a stray "%" as it
// is.
int HexValue(char16_t c) {
  if (c >= u'0' && c <= u'9') return c - u'0';
  const char16_t lower = Lower(c);
  return lower >= u'a' && lower <= u'f' ? lower - u'a' + 10 : -1;
}

// A run of escaped bytes: UTF-8 when it is, else one character a byte.
std::u16string DecodeBytes(const std::string& bytes) {
  std::u16string decoded = Utf8ToUtf16(bytes);
  if (Utf16ToUtf8(decoded) == bytes) return decoded;
  decoded.clear();
  for (char byte : bytes) decoded += static_cast<char16_t>(static_cast<unsigned char>(byte));
  return decoded;
}

std::u16string Unescape(std::u16string_view text) {
  std::u16string result;
  std::string bytes;
  // Escaped bytes are gathered until a plain character or the end, as one character may take
  // several: "%C3%A9" is decoded as a pair to U+00E9, while "%E9" alone is not UTF-8 and becomes
  // U+00E9 by its byte value. A "%" without two hex digits after it is copied as text.
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == u'%' && i + 2 < text.size() && HexValue(text[i + 1]) >= 0 && HexValue(text[i + 2]) >= 0) {
      bytes += static_cast<char>(HexValue(text[i + 1]) * 16 + HexValue(text[i + 2]));
      i += 2;
      continue;
    }
    result += DecodeBytes(bytes);
    bytes.clear();
    result += text[i];
  }
  return result + DecodeBytes(bytes);
}

// Names without a known extension, numbered ones such as "#101" among them, count as HTML.
std::u16string ContentTypeOf(std::u16string_view name) {
  if (EndsWith(name, u".css")) return u"text/css";
  if (EndsWith(name, u".gif")) return u"image/gif";
  if (EndsWith(name, u".jpg") || EndsWith(name, u".jpeg")) return u"image/jpeg";
  if (EndsWith(name, u".png")) return u"image/png";
  if (EndsWith(name, u".bmp")) return u"image/bmp";
  return u"text/html";
}

ModuleHandle LoadModule(std::u16string_view escapedPath) {
  const std::u16string path = Unescape(escapedPath);
  // Loaded as a data file, the module gives its resources without its code being run.
  return ModuleHandle(path.empty() ? nullptr : LoadLibraryExW(path.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE));
}

// A type segment: digits, with or without a leading "#".
bool IsTypeNumber(std::u16string_view segment) {
  if (!segment.empty() && segment.front() == u'#') segment.remove_prefix(1);
  if (segment.empty() || segment.size() > 5) return false;
  for (char16_t c : segment) {
    if (c < u'0' || c > u'9') return false;
  }
  return true;
}

}  // namespace

bool IsResourceAddress(std::u16string_view url) {
  if (url.size() < kScheme.size()) return false;
  for (size_t i = 0; i < kScheme.size(); ++i) {
    if (Lower(url[i]) != kScheme[i]) return false;
  }
  return true;
}

FetchedPage FetchResourcePage(std::u16string_view url) {
  FetchedPage page;
  page.url = url;
  // Set before the work starts, so the early returns below report "not found" without setting it
  // themselves; success clears it at the end.
  page.navigationError = static_cast<DWORD>(INET_E_RESOURCE_NOT_FOUND);
  if (!IsResourceAddress(url)) return page;
  std::u16string_view rest = url.substr(kScheme.size());
  // The query is cut before the last slash is sought, since it may hold slashes itself.
  rest = rest.substr(0, rest.find(u'?'));
  const size_t nameStart = rest.rfind(u'/');
  if (nameStart == std::u16string_view::npos) return page;
  std::u16string name = Unescape(rest.substr(nameStart + 1));
  // The search starts at 1 because a leading "#" belongs to a numbered name: "#101#top" becomes
  // "#101", and "page.htm#top" becomes "page.htm".
  if (const size_t fragment = name.find(u'#', 1); fragment != std::u16string::npos) name.resize(fragment);
  std::u16string_view modulePath = rest.substr(0, nameStart);
  std::u16string type = u"#23";
  ModuleHandle module = LoadModule(modulePath);
  const size_t typeStart = modulePath.rfind(u'/');
  const std::u16string segment =
      typeStart == std::u16string_view::npos ? std::u16string() : Unescape(modulePath.substr(typeStart + 1));
  // For "ui.dll/10/page.htm" the path "ui.dll/10" does not load, so the type becomes "#10" and
  // "ui.dll" is tried. FindResourceW reads "#" and digits as a number, hence the added "#". An
  // empty segment is no type number, so typeStart is a real position here.
  if (!module && IsTypeNumber(segment)) {
    type = segment.front() == u'#' ? segment : u"#" + segment;
    module = LoadModule(modulePath.substr(0, typeStart));
  }
  if (!module || name.empty()) return page;
  HRSRC resource = FindResourceW(module.get(), name.c_str(), type.c_str());
  HGLOBAL data = resource == nullptr ? nullptr : LoadResource(module.get(), resource);
  const void* bytes = data == nullptr ? nullptr : LockResource(data);
  if (bytes == nullptr) return page;
  const DWORD size = SizeofResource(module.get(), resource);
  if (size > kMaxPageBytes) {
    page.navigationError = ERROR_INSUFFICIENT_BUFFER;
    return page;
  }
  // The bytes lie in the loaded module, which is freed on return, so the page needs its own copy.
  page.body.assign(static_cast<const char*>(bytes), size);
  page.contentType = ContentTypeOf(name);
  page.navigationError = 0;
  return page;
}

}  // namespace platform::browser
