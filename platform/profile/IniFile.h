// One parsed ini file: its lines kept as the exact bytes they had, with the section, key and value each line
// stands for, so that lookups follow the Windows rules and an edit rewrites only the lines it changes. Values are
// found through an index by folded section and key name, so a lookup costs the same in a file of any size.
#pragma once

#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

class IniFile {
 public:
  // How the file's text is coded; a file keeps its coding when it is written back.
  enum class Encoding { Ansi, Utf8, Utf16Le };

  // An empty file as Windows creates it: 8-bit text in the ANSI code page, CRLF lines.
  IniFile() = default;
  static IniFile Parse(std::string_view bytes);
  std::string Serialize() const;

  // The value of the first matching key in the first matching section, or null.
  const std::u16string* Find(std::u16string_view section, std::u16string_view key) const;
  std::vector<std::u16string> SectionNames() const;
  std::vector<std::u16string> KeyNames(std::u16string_view section) const;
  // The section's entries as "key=value" texts (values as written, quotes kept) and its other non-comment lines.
  std::vector<std::u16string> SectionLines(std::u16string_view section) const;

  // Edits return whether the file changed.
  bool SetValue(std::u16string_view section, std::u16string_view key, std::u16string_view value);
  bool DeleteKey(std::u16string_view section, std::u16string_view key);
  bool DeleteSection(std::u16string_view section);
  // Replaces everything below the section's header by `lines`, creating the section when it is missing.
  bool ReplaceSection(std::u16string_view section, const std::vector<std::u16string>& lines);

 private:
  enum class Kind { Other, Comment, Section, Entry };
  struct Line {
    std::string raw;  // the line's bytes with its line end, exactly as read or written
    size_t eolBytes = 0;
    Kind kind = Kind::Other;
    std::u16string name;      // section name or key, trimmed
    std::u16string value;     // entry value, trimmed, one pair of surrounding quotes removed
    std::u16string rawValue;  // entry value, trimmed, as written
    std::u16string text;      // the whole line without its line end, trimmed
  };
  struct Range {
    size_t header;
    size_t end;  // one past the section's last line
  };
  // The entries of the first section of a name: the line of the first entry of each folded key.
  using SectionIndex = std::unordered_map<std::u16string, size_t>;

  // A new line of this text with the file's line end.
  Line MakeLine(std::u16string_view text) const;
  void Classify(Line& line, std::u16string_view text) const;
  std::u16string Decode(std::string_view bytes) const;
  std::string Encode(std::u16string_view text) const;
  std::string Eol() const;
  bool FindSection(std::u16string_view section, Range* range) const;
  size_t FindEntry(const Range& range, std::u16string_view key) const;
  // Gives the last line a line end before another line is put after it.
  void EndLastLine();
  // Builds the index again; every edit that changes lines ends with it.
  void Reindex();

  Encoding encoding_ = Encoding::Ansi;
  std::string bom_;
  bool crlf_ = true;
  std::vector<Line> lines_;
  std::unordered_map<std::u16string, SectionIndex> index_;
};
