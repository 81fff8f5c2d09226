// Ini files as they come from disk: any bytes parse, serialise back byte for byte, every listed key is found, and
// an edit of a listed section is read back after the file is parsed again, with every other key as it was.
#include <cstdint>

#include "FuzzInput.h"
#include "platform/profile/IniFile.h"
#include "platform/types/NameFold.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes = fuzz::Bytes(data, size);
  IniFile file = IniFile::Parse(bytes);
  FUZZ_CHECK(file.Serialize() == bytes);
  const std::vector<std::u16string> sections = file.SectionNames();
  struct Entry {
    std::u16string section, key, value;
  };
  std::vector<Entry> entries;
  for (const std::u16string& section : sections) {
    for (const std::u16string& key : file.KeyNames(section)) {
      const std::u16string* value = file.Find(section, key);
      FUZZ_CHECK(value != nullptr);
      entries.push_back({section, key, *value});
    }
    file.SectionLines(section);
  }
  if (sections.empty()) return 0;
  const std::u16string& section = sections.front();
  if (file.SetValue(section, u"FuzzKey", u"fuzz value")) {
    const IniFile again = IniFile::Parse(file.Serialize());
    const std::u16string* value = again.Find(section, u"FuzzKey");
    FUZZ_CHECK(value != nullptr && *value == u"fuzz value");
    FUZZ_CHECK(again.SectionNames() == file.SectionNames());
    for (const Entry& entry : entries) {
      if (NamesEqual(entry.section, section) && NamesEqual(entry.key, u"FuzzKey")) continue;
      const std::u16string* kept = again.Find(entry.section, entry.key);
      FUZZ_CHECK(kept != nullptr && *kept == entry.value);
    }
  }
  file.DeleteKey(section, u"FuzzKey");
  file.ReplaceSection(sections.back(), {u"a=1", u"b = \"2\""});
  file.DeleteSection(section);
  IniFile::Parse(file.Serialize());
  return 0;
}
