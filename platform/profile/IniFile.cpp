#include "platform/profile/IniFile.h"

#include "platform/types/NameFold.h"
#include "platform/types/CodePage.h"
#include "platform/types/WideString.h"

namespace {

const std::string_view kUtf16LeBom("\xff\xfe", 2);
const std::string_view kUtf8Bom("\xef\xbb\xbf", 3);

std::u16string_view Trim(std::u16string_view text) {
  const auto blank = [](char16_t c) { return c == u' ' || c == u'\t'; };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  return text;
}

// One pair of matching double or single quotes around a value is dropped, as Windows drops it.
std::u16string_view Unquote(std::u16string_view value) {
  if (value.size() >= 2 && value.front() == value.back() && (value.front() == u'"' || value.front() == u'\'')) {
    return value.substr(1, value.size() - 2);
  }
  return value;
}

}  // namespace

IniFile IniFile::Parse(std::string_view bytes) {
  IniFile file;
  if (bytes.substr(0, kUtf16LeBom.size()) == kUtf16LeBom) {
    file.encoding_ = Encoding::Utf16Le;
    file.bom_ = kUtf16LeBom;
  } else if (bytes.substr(0, kUtf8Bom.size()) == kUtf8Bom) {
    file.encoding_ = Encoding::Utf8;
    file.bom_ = kUtf8Bom;
  }
  bytes.remove_prefix(file.bom_.size());
  const size_t unit = file.encoding_ == Encoding::Utf16Le ? 2 : 1;
  // A UTF-16 file that ends in half a character reads as if its missing high byte were zero; the edit that puts
  // a line after it writes that byte (EndLastLine), so the file reads the same before and after.
  const auto isUnit = [&](size_t at, char c) {
    return bytes[at] == c && (unit == 1 || at + 1 == bytes.size() || bytes[at + 1] == '\0');
  };
  size_t start = 0;
  while (start < bytes.size()) {
    size_t end = start;
    while (end < bytes.size() && !isUnit(end, '\n')) end += unit;
    Line line;
    if (end < bytes.size()) {
      const bool cr = end >= start + unit && isUnit(end - unit, '\r');
      line.eolBytes = (cr ? 2 : 1) * unit;
      end += unit;
      if (file.lines_.empty()) file.crlf_ = cr;
    }
    const size_t missing = end > bytes.size() ? end - bytes.size() : 0;
    end -= missing;
    if (line.eolBytes > 0) line.eolBytes -= missing;
    line.raw = bytes.substr(start, end - start);
    const std::u16string text = file.Decode(std::string_view(line.raw).substr(0, line.raw.size() - line.eolBytes));
    file.Classify(line, text);
    file.lines_.push_back(std::move(line));
    start = end;
  }
  file.Reindex();
  return file;
}

void IniFile::Reindex() {
  index_.clear();
  // Only the first section of a name is ever looked in, and in it the first entry of a key wins.
  SectionIndex* section = nullptr;
  for (size_t i = 0; i < lines_.size(); ++i) {
    const Line& line = lines_[i];
    if (line.kind == Kind::Section) {
      const auto [found, added] = index_.try_emplace(FoldName(line.name));
      section = added ? &found->second : nullptr;
    } else if (line.kind == Kind::Entry && section != nullptr) {
      section->try_emplace(FoldName(line.name), i);
    }
  }
}

std::string IniFile::Serialize() const {
  std::string bytes = bom_;
  for (const Line& line : lines_) bytes += line.raw;
  return bytes;
}

void IniFile::Classify(Line& line, std::u16string_view text) const {
  const std::u16string_view trimmed = Trim(text);
  line.text = trimmed;
  if (trimmed.empty()) {
    line.kind = Kind::Other;
  } else if (trimmed.front() == u';') {
    line.kind = Kind::Comment;
  } else if (trimmed.front() == u'[') {
    line.kind = Kind::Section;
    const size_t close = trimmed.find(u']');
    line.name = Trim(trimmed.substr(1, close == std::u16string_view::npos ? std::u16string_view::npos : close - 1));
  } else if (const size_t equals = trimmed.find(u'='); equals != std::u16string_view::npos) {
    line.kind = Kind::Entry;
    line.name = Trim(trimmed.substr(0, equals));
    line.rawValue = Trim(trimmed.substr(equals + 1));
    line.value = Unquote(line.rawValue);
  } else {
    line.kind = Kind::Other;
  }
}

std::u16string IniFile::Decode(std::string_view bytes) const {
  switch (encoding_) {
    // A half character at the end reads with a zero high byte, as Parse reads it.
    case Encoding::Utf16Le: return Utf16FromLittleEndian(bytes);
    case Encoding::Utf8: return Utf8ToUtf16(bytes);
    case Encoding::Ansi: break;
  }
  if (bytes.empty()) return {};
  const int length = static_cast<int>(bytes.size());
  std::u16string text(static_cast<size_t>(MultiByteToWideChar(CP_ACP, 0, bytes.data(), length, nullptr, 0)), u'\0');
  MultiByteToWideChar(CP_ACP, 0, bytes.data(), length, text.data(), static_cast<int>(text.size()));
  return text;
}

std::string IniFile::Encode(std::u16string_view text) const {
  switch (encoding_) {
    case Encoding::Utf16Le: return Utf16ToLittleEndian(text);
    case Encoding::Utf8: return Utf16ToUtf8(text);
    case Encoding::Ansi: break;
  }
  if (text.empty()) return {};
  const int length = static_cast<int>(text.size());
  std::string bytes(
      static_cast<size_t>(WideCharToMultiByte(CP_ACP, 0, text.data(), length, nullptr, 0, nullptr, nullptr)), '\0');
  WideCharToMultiByte(CP_ACP, 0, text.data(), length, bytes.data(), static_cast<int>(bytes.size()), nullptr, nullptr);
  return bytes;
}

std::string IniFile::Eol() const { return Encode(crlf_ ? u"\r\n" : u"\n"); }

IniFile::Line IniFile::MakeLine(std::u16string_view text) const {
  Line line;
  const std::string eol = Eol();
  line.raw = Encode(text) + eol;
  line.eolBytes = eol.size();
  Classify(line, text);
  return line;
}

void IniFile::EndLastLine() {
  if (lines_.empty()) return;
  Line& last = lines_.back();
  if (last.raw.size() % 2 == 1 && encoding_ == Encoding::Utf16Le) {
    // The half character at the end of the file is made whole with the zero byte it was read with.
    last.raw.push_back('\0');
    if (last.eolBytes > 0) ++last.eolBytes;
  }
  if (last.eolBytes > 0) return;
  // Only LF ends a line, so a CR that ends the last line is text; after it an LF alone would join it into a CR LF
  // and take it from the line, which a CR LF after it does not.
  const std::string eol = last.raw.ends_with(Encode(u"\r")) ? Encode(u"\r\n") : Eol();
  last.raw += eol;
  last.eolBytes = eol.size();
}

bool IniFile::FindSection(std::u16string_view section, Range* range) const {
  const std::u16string_view name = Trim(section);
  for (size_t i = 0; i < lines_.size(); ++i) {
    if (lines_[i].kind != Kind::Section || !NamesEqual(lines_[i].name, name)) continue;
    size_t end = i + 1;
    while (end < lines_.size() && lines_[end].kind != Kind::Section) ++end;
    *range = Range{i, end};
    return true;
  }
  return false;
}

size_t IniFile::FindEntry(const Range& range, std::u16string_view key) const {
  const std::u16string_view name = Trim(key);
  for (size_t i = range.header + 1; i < range.end; ++i) {
    if (lines_[i].kind == Kind::Entry && NamesEqual(lines_[i].name, name)) return i;
  }
  return std::u16string::npos;
}

const std::u16string* IniFile::Find(std::u16string_view section, std::u16string_view key) const {
  const auto found = index_.find(FoldName(Trim(section)));
  if (found == index_.end()) return nullptr;
  const auto entry = found->second.find(FoldName(Trim(key)));
  return entry == found->second.end() ? nullptr : &lines_[entry->second].value;
}

std::vector<std::u16string> IniFile::SectionNames() const {
  std::vector<std::u16string> names;
  for (const Line& line : lines_) {
    if (line.kind == Kind::Section) names.push_back(line.name);
  }
  return names;
}

std::vector<std::u16string> IniFile::KeyNames(std::u16string_view section) const {
  std::vector<std::u16string> names;
  Range range{};
  if (!FindSection(section, &range)) return names;
  for (size_t i = range.header + 1; i < range.end; ++i) {
    if (lines_[i].kind == Kind::Entry) names.push_back(lines_[i].name);
  }
  return names;
}

std::vector<std::u16string> IniFile::SectionLines(std::u16string_view section) const {
  std::vector<std::u16string> texts;
  Range range{};
  if (!FindSection(section, &range)) return texts;
  for (size_t i = range.header + 1; i < range.end; ++i) {
    const Line& line = lines_[i];
    if (line.kind == Kind::Entry) {
      texts.push_back(line.name + u"=" + line.rawValue);
    } else if (line.kind == Kind::Other && !line.text.empty()) {
      texts.push_back(line.text);
    }
  }
  return texts;
}

bool IniFile::SetValue(std::u16string_view section, std::u16string_view key, std::u16string_view value) {
  const std::u16string entry = std::u16string(Trim(key)) + u"=" + std::u16string(value);
  Range range{};
  if (!FindSection(section, &range)) {
    EndLastLine();
    lines_.push_back(MakeLine(u"[" + std::u16string(Trim(section)) + u"]"));
    lines_.push_back(MakeLine(entry));
    Reindex();
    return true;
  }
  const size_t found = FindEntry(range, key);
  if (found != std::u16string::npos) {
    Line& line = lines_[found];
    if (line.rawValue == value) return false;
    // The key keeps its spelling from the file; only this line's text changes, its line end stays.
    const std::u16string text = line.name + u"=" + std::u16string(value);
    const std::string eol = line.raw.substr(line.raw.size() - line.eolBytes);
    Classify(line, text);
    line.raw = Encode(text) + eol;
    Reindex();
    return true;
  }
  size_t at = range.header + 1;
  for (size_t i = range.header + 1; i < range.end; ++i) {
    if (lines_[i].kind == Kind::Entry) at = i + 1;
  }
  if (at == lines_.size()) EndLastLine();
  lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(at), MakeLine(entry));
  Reindex();
  return true;
}

bool IniFile::DeleteKey(std::u16string_view section, std::u16string_view key) {
  Range range{};
  if (!FindSection(section, &range)) return false;
  const size_t found = FindEntry(range, key);
  if (found == std::u16string::npos) return false;
  lines_.erase(lines_.begin() + static_cast<std::ptrdiff_t>(found));
  Reindex();
  return true;
}

bool IniFile::DeleteSection(std::u16string_view section) {
  Range range{};
  if (!FindSection(section, &range)) return false;
  lines_.erase(lines_.begin() + static_cast<std::ptrdiff_t>(range.header),
               lines_.begin() + static_cast<std::ptrdiff_t>(range.end));
  Reindex();
  return true;
}

bool IniFile::ReplaceSection(std::u16string_view section, const std::vector<std::u16string>& lines) {
  Range range{};
  if (!FindSection(section, &range)) {
    EndLastLine();
    lines_.push_back(MakeLine(u"[" + std::u16string(Trim(section)) + u"]"));
    range = Range{lines_.size() - 1, lines_.size()};
  } else {
    lines_.erase(lines_.begin() + static_cast<std::ptrdiff_t>(range.header + 1),
                 lines_.begin() + static_cast<std::ptrdiff_t>(range.end));
    if (range.header + 1 == lines_.size()) EndLastLine();
  }
  std::vector<Line> made;
  for (const std::u16string& text : lines) made.push_back(MakeLine(text));
  lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(range.header + 1), made.begin(), made.end());
  Reindex();
  return true;
}
