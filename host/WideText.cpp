/*
 * Converts text with a fresh converter per call, so no conversion state is shared, and builds both
 * path mappings on top of that.
 */
#include "WideText.h"

#include <codecvt>
#include <locale>

namespace qsahost {

namespace {
// The standard converter is deprecated but exact for UTF-8 and UTF-16 and throws on bad input.
using Converter = std::wstring_convert<std::codecvt_utf8_utf16<char16_t>, char16_t>;
}  // namespace

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
std::u16string Wide(const std::string& text) { return Converter().from_bytes(text); }

// The null check also lets LinuxPath take null and return an empty string.
std::string Narrow(const WCHAR* text) { return text == nullptr ? std::string() : Converter().to_bytes(text); }
#pragma GCC diagnostic pop

std::u16string WindowsPath(const std::filesystem::path& path) {
  // Resolves against the current folder and folds dots without following links: "/a/../b" becomes
  // "Z:\b".
  std::u16string text = u"Z:" + Wide(std::filesystem::absolute(path).lexically_normal().string());
  for (char16_t& c : text) {
    if (c == u'/') c = u'\\';
  }
  return text;
}

std::string LinuxPath(const WCHAR* path) {
  std::string text = Narrow(path);
  // Without the drive prefix, even backslashes stay; "z:\b" becomes "/b".
  if (text.size() < 2 || (text[0] != 'Z' && text[0] != 'z') || text[1] != ':') return text;
  text.erase(0, 2);
  for (char& c : text) {
    if (c == '\\') c = '/';
  }
  return text;
}

}  // namespace qsahost
