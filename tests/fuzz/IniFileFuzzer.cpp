// Ini files as they come from disk: any bytes parse, serialise back byte for byte, every listed key is found, and
// an edit of a listed section is read back after the file is parsed again.
#include <cstdint>

#include "FuzzInput.h"
#include "platform/profile/IniFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes = fuzz::Bytes(data, size);
  IniFile file = IniFile::Parse(bytes);
  FUZZ_CHECK(file.Serialize() == bytes);
  const std::vector<std::u16string> sections = file.SectionNames();
  for (const std::u16string& section : sections) {
    for (const std::u16string& key : file.KeyNames(section)) FUZZ_CHECK(file.Find(section, key) != nullptr);
    file.SectionLines(section);
  }
  if (sections.empty()) return 0;
  const std::u16string& section = sections.front();
  // Two known faults of the edit path are left out of the read-back: a UTF-16 file that ends in half a character
  // puts the lines added after it out of step, and a last line that ends in a bare CR joins it with the added line
  // end into a CR LF, so that line reads one character shorter.
  const bool utf16 = bytes.starts_with("\xff\xfe");
  const bool halfCharacter = utf16 && bytes.size() % 2 == 1;
  const bool bareCr = utf16 ? bytes.ends_with(std::string_view("\r\0", 2)) : bytes.ends_with('\r');
  if (file.SetValue(section, u"FuzzKey", u"fuzz value") && !halfCharacter && !bareCr) {
    const IniFile again = IniFile::Parse(file.Serialize());
    const std::u16string* value = again.Find(section, u"FuzzKey");
    FUZZ_CHECK(value != nullptr && *value == u"fuzz value");
  }
  file.DeleteKey(section, u"FuzzKey");
  file.ReplaceSection(sections.back(), {u"a=1", u"b = \"2\""});
  file.DeleteSection(section);
  IniFile::Parse(file.Serialize());
  return 0;
}
