// Edits of files whose last line is cut unusually: a UTF-16 file that ends in half a character and a last line that
// ends in a bare CR. The file keeps every byte it had, the added lines read back once the file is read again, and
// what was readable before the edit reads the same after it.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "platform/profile/IniFile.h"
#include "tests/platform/profile/ProfileFixture.h"

namespace {

using namespace std::string_literals;

const std::string kBom("\xff\xfe", 2);

std::string Utf16(std::u16string_view text) { return kBom + Utf16LeBytes(text); }

struct Lookup {
  const char16_t* section;
  const char16_t* key;
  std::u16string value;
};

struct EdgeCase {
  const char* label;
  std::string original;
  const char16_t* section;  // the edit: SetValue(section, u"added", u"new value")
  std::string expected;
  std::vector<Lookup> kept;  // what the file says before and after the edit
};

const EdgeCase kEdgeCases[] = {
    // The half character is the low byte of a unit whose high byte is missing; it reads as that character with a
    // zero high byte, before and after the edit, and the edit completes it so that the added lines are whole.
    {"Utf16HalfCharacterInValue", Utf16(u"[S]\r\nk=v") + "w", u"S", Utf16(u"[S]\r\nk=vw\r\nadded=new value\r\n"),
     {{u"S", u"k", u"vw"}}},
    {"Utf16HalfCharacterInNewSection", Utf16(u"[S]\r\nk=v") + "w", u"T",
     Utf16(u"[S]\r\nk=vw\r\n[T]\r\nadded=new value\r\n"), {{u"S", u"k", u"vw"}}},
    {"Utf16HalfBlankIsTrimmed", Utf16(u"[S]\r\nk=v") + " ", u"S", Utf16(u"[S]\r\nk=v \r\nadded=new value\r\n"),
     {{u"S", u"k", u"v"}}},
    // Odd NULs put the rest of the file out of step: its units read as other characters, with no line end.
    {"Utf16OddNuls", Utf16(u"[S]\r\nk=") + "\0\0\0"s + Utf16LeBytes(u"v\r\n"), u"S",
     Utf16(u"[S]\r\nk=") + "\0\0\0"s + Utf16LeBytes(u"v\r\n") + "\0"s + Utf16LeBytes(u"\r\nadded=new value\r\n"),
     {{u"S", u"k", u"\0\u7600\u0d00\u0a00\0"s}}},
    // A half LF ends the line already: completing it leaves no empty line, and the section stays as it was read.
    {"Utf16HalfLineFeed", Utf16(u"[S]\r\nk=1\r") + "\n", u"S", Utf16(u"[S]\r\nk=1\r\nadded=new value\r\n"),
     {{u"S", u"k", u"1"}}},
    {"Utf16HalfCarriageReturn", Utf16(u"[S]\nk=1") + "\r", u"S", Utf16(u"[S]\nk=1\r\r\nadded=new value\n"),
     {{u"S", u"k", u"1\r"}}},
    // A bare CR is text, wherever it stands; only LF ends a line. A file of LF lines gets a CR LF after a last line
    // that ends in CR, so that its CR stays part of the line.
    {"BareCrEndsSectionName", "\n[A\r", u"A\r", "\n[A\r\r\n" "added=new value\n", {}},
    {"BareCrEndsValue", "[s]\nk=v\r", u"s", "[s]\nk=v\r\r\nadded=new value\n", {{u"s", u"k", u"v\r"}}},
    {"BareCrInTheMiddleIsText", "[s]\nk=v\rw=x\nj=1\r", u"t", "[s]\nk=v\rw=x\nj=1\r\r\n[t]\nadded=new value\n",
     {{u"s", u"k", u"v\rw=x"}, {u"s", u"j", u"1\r"}}},
    {"BareCrInCrLfFile", "[s]\r\nk=v\r", u"s", "[s]\r\nk=v\r\r\nadded=new value\r\n", {{u"s", u"k", u"v\r"}}},
    {"Utf16BareCr", Utf16(u"[s]\nk=v\r"), u"s", Utf16(u"[s]\nk=v\r\r\nadded=new value\n"), {{u"s", u"k", u"v\r"}}},
};

void PrintTo(const EdgeCase& row, std::ostream* out) { *out << row.label; }

class ProfileEditEdgesTest : public ::testing::TestWithParam<EdgeCase> {};

void ExpectKept(const IniFile& file, const std::vector<Lookup>& kept) {
  for (const Lookup& lookup : kept) {
    const std::u16string* value = file.Find(lookup.section, lookup.key);
    ASSERT_NE(value, nullptr) << "key " << testing::PrintToString(std::u16string(lookup.key));
    EXPECT_EQ(*value, lookup.value);
  }
}

TEST_P(ProfileEditEdgesTest, EditKeepsTheFileAndReadsBack) {
  const EdgeCase& row = GetParam();
  IniFile file = IniFile::Parse(row.original);
  ASSERT_EQ(file.Serialize(), row.original);
  ExpectKept(file, row.kept);

  ASSERT_TRUE(file.SetValue(row.section, u"added", u"new value"));
  EXPECT_EQ(file.Serialize(), row.expected);
  EXPECT_EQ(file.Serialize().substr(0, row.original.size()), row.original);

  const IniFile again = IniFile::Parse(file.Serialize());
  const std::u16string* added = again.Find(row.section, u"added");
  ASSERT_NE(added, nullptr);
  EXPECT_EQ(*added, u"new value");
  ExpectKept(again, row.kept);
  EXPECT_EQ(again.SectionNames(), file.SectionNames());
}

INSTANTIATE_TEST_SUITE_P(Edges, ProfileEditEdgesTest, ::testing::ValuesIn(kEdgeCases),
                         [](const auto& info) { return std::string(info.param.label); });

}  // namespace
