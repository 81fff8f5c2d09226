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
  if (file.SetValue(section, u"FuzzKey", u"fuzz value")) {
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
