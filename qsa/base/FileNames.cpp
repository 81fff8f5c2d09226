#include "qsa/base/FileNames.h"

#include <string>
#include <string_view>
#include <vector>

#include "platform/types/WideString.h"

namespace {

constexpr WCHAR kDropped = u'\0';
constexpr WCHAR kLastTableCode = 255;
constexpr WCHAR kDelete = 127;
constexpr WCHAR kFirstPrintable = 32;

// The character table: what a character becomes, kDropped when it goes.
WCHAR Replacement(WCHAR ch) {
  if (ch > kLastTableCode) return ch;
  if (ch < kFirstPrintable || ch == kDelete || ch == u'?') return kDropped;
  switch (ch) {
    case u'"': return u'\'';
    case u'*':
    case u'/': return u'-';
    case u':': return u';';
    case u'<': return u'(';
    case u'>': return u')';
    case u'|': return u'!';
    default: return ch;
  }
}

// The table applied to every character; a kept blank or "." right before a "\" or the end goes again.
std::u16string Cleaned(std::u16string_view text) {
  std::u16string cleaned;
  cleaned.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    const WCHAR ch = Replacement(text[i]);
    if (ch == kDropped) continue;
    const bool last = i + 1 == text.size() || text[i + 1] == u'\\';
    if (ch <= kLastTableCode && last && (ch == u' ' || ch == u'.')) continue;
    cleaned.push_back(ch);
  }
  return cleaned;
}

std::vector<std::u16string> Components(const std::u16string& path) {
  std::vector<std::u16string> parts;
  size_t start = 0;
  for (size_t end = path.find(u'\\'); end != std::u16string::npos; end = path.find(u'\\', start)) {
    parts.push_back(path.substr(start, end - start));
    start = end + 1;
  }
  parts.push_back(path.substr(start));
  return parts;
}

// ".", "..", "..." and the like, which name no file of their own.
bool IsDotsAndBlanks(std::u16string_view part) {
  return !part.empty() && part.find_first_not_of(u". ") == std::u16string_view::npos;
}

size_t Utf8Length(std::u16string_view text) { return Utf16ToUtf8(text).size(); }

// Drops the last character of text, both halves of a surrogate pair.
void DropLastCharacter(std::u16string& text) {
  text.pop_back();
  if (!text.empty() && text.back() >= 0xD800 && text.back() <= 0xDBFF) text.pop_back();
}

// Shortens the part before the extension until the name fits, or the whole name when the extension alone does not.
std::u16string Fitted(std::u16string name) {
  if (Utf8Length(name) <= static_cast<size_t>(kMaxFileNameBytes)) return name;
  const size_t dot = name.rfind(u'.');
  std::u16string extension = dot != std::u16string::npos && dot > 0 ? name.substr(dot) : std::u16string();
  std::u16string stem = name.substr(0, name.size() - extension.size());
  const size_t room = static_cast<size_t>(kMaxFileNameBytes);
  if (Utf8Length(extension) >= room) {
    stem = name;
    extension.clear();
  }
  while (!stem.empty() && Utf8Length(stem) + Utf8Length(extension) > room) DropLastCharacter(stem);
  return stem + extension;
}

}  // namespace

void MakeValidFileName(CString& name) {
  const std::vector<std::u16string> parts =
      Components(Cleaned(std::u16string_view(name.GetString(), name.GetLength())));
  for (auto part = parts.rbegin(); part != parts.rend(); ++part) {
    if (!part->empty() && !IsDotsAndBlanks(*part)) {
      name = CString(Fitted(*part));
      return;
    }
  }
  name = kFallbackFileName;
}

void MakeValidPath(CString& path) {
  const std::u16string_view text(path.GetString(), path.GetLength());
  const bool driveColon = text.size() >= 2 && text[1] == u':' && Replacement(text[0]) != kDropped;
  const std::vector<std::u16string> parts = Components(Cleaned(text));
  std::u16string cleaned;
  for (size_t i = 0; i < parts.size(); ++i) {
    if (IsDotsAndBlanks(parts[i])) continue;
    cleaned += parts[i];
    if (i + 1 < parts.size()) cleaned.push_back(u'\\');
  }
  if (driveColon && cleaned.size() >= 2) cleaned[1] = u':';
  path = CString(cleaned);
}
