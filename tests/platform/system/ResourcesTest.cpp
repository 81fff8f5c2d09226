// Resource tables: finding resources by number, "#number" and text, the language choice, the bytes, and
// LoadStringW's buffer rules over RT_STRING blocks.
#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <string>
#include <thread>
#include <vector>

#include "platform/system/Module.h"
#include "platform/system/Resources.h"
#include "platform/types/ErrorCodes.h"
#include "platform/types/LastError.h"

namespace {

// An RT_STRING block: sixteen counted strings; the ones not given are empty.
std::vector<WCHAR> StringBlock(std::initializer_list<std::u16string_view> strings) {
  std::vector<WCHAR> block;
  size_t count = 0;
  for (const std::u16string_view s : strings) {
    block.push_back(static_cast<WCHAR>(s.size()));
    block.insert(block.end(), s.begin(), s.end());
    ++count;
  }
  for (; count < 16; ++count) block.push_back(0);
  return block;
}

platform::ResourceEntry Entry(WORD type, WORD name, LANGID language, const void* data, DWORD size) {
  return {{nullptr, type}, {nullptr, name}, language, data, size};
}

platform::ResourceEntry Strings(WORD block, LANGID language, const std::vector<WCHAR>& data) {
  return Entry(6, block, language, data.data(), static_cast<DWORD>(data.size() * sizeof(WCHAR)));
}

const char kPage[] = "<html>page</html>";
const char kPicture[] = "GIF89a";

class ResourcesTest : public testing::Test {
 protected:
  ResourcesTest()
      : english_(StringBlock({u"", u"One", u"Two words", u"", u"Exactly ten"})),
        german_(StringBlock({u"", u"Eins"})),
        neutral_(StringBlock({u"", u"Neutral one", u"", u"Only neutral"})),
        second_(StringBlock({u"Seventeen", u"Eighteen"})),
        short_(std::vector<WCHAR>{3, u'a'}) {
    entries_ = {Strings(1, 0x0409, english_),
                Strings(1, 0x0407, german_),
                Strings(1, 0x0000, neutral_),
                Strings(2, 0x0409, second_),
                Strings(3, 0x0409, short_),
                {{u"HTML", 0}, {u"START.HTM", 0}, 0x0409, kPage, sizeof kPage - 1},
                Entry(10, 7, 0x0007, kPicture, sizeof kPicture - 1),
                Entry(10, 8, 0x040C, kPicture, 3)};
    platform::RegisterResourceTable(platform::ComponentModule(), entries_.data(), entries_.size());
  }
  ~ResourcesTest() override {
    platform::UnregisterResourceTable(platform::ComponentModule());
    SetThreadUILanguage(0);
  }

  std::vector<WCHAR> english_, german_, neutral_, second_, short_;
  std::vector<platform::ResourceEntry> entries_;
};

struct LoadCase {
  UINT id;
  int bufferMax;
  int result;
  std::u16string text;
};

class LoadStringCases : public ResourcesTest, public testing::WithParamInterface<LoadCase> {};

TEST_P(LoadStringCases, CopyAndTerminate) {
  const LoadCase& row = GetParam();
  std::u16string buffer(20, u'#');
  EXPECT_EQ(LoadStringW(nullptr, row.id, buffer.data(), row.bufferMax), row.result);
  if (row.bufferMax > 0) {
    EXPECT_EQ(std::u16string(buffer.c_str()), row.text);
    EXPECT_EQ(buffer[row.bufferMax], u'#') << "nothing written past the buffer";
  }
}

INSTANTIATE_TEST_SUITE_P(Buffers, LoadStringCases,
                         testing::Values(LoadCase{4, 12, 11, u"Exactly ten"}, LoadCase{4, 11, 10, u"Exactly te"},
                                         LoadCase{4, 2, 1, u"E"}, LoadCase{4, 1, 0, u""},
                                         LoadCase{2, 19, 9, u"Two words"}, LoadCase{16, 19, 9, u"Seventeen"},
                                         LoadCase{17, 19, 8, u"Eighteen"}, LoadCase{3, 19, 0, u""},
                                         LoadCase{31, 19, 0, u""}, LoadCase{999, 19, 0, u""},
                                         LoadCase{32, 19, 0, u""}));

TEST_F(ResourcesTest, SizeZeroGivesAPointerToTheStringItself) {
  const WCHAR* text = nullptr;
  EXPECT_EQ(LoadStringW(nullptr, 2, reinterpret_cast<LPWSTR>(&text), 0), 9);
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(std::u16string(text, 9), u"Two words");
  EXPECT_EQ(text, english_.data() + 1 + 0 + 1 + 3 + 1) << "points into the block";
}

TEST_F(ResourcesTest, MissingStringsSetTheError) {
  WCHAR buffer[4] = {u'x', u'x', u'x', u'x'};
  SetLastError(0);
  EXPECT_EQ(LoadStringW(nullptr, 999, buffer, 4), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_RESOURCE_NAME_NOT_FOUND));
  EXPECT_EQ(buffer[0], u'\0');
  SetLastError(0);
  EXPECT_EQ(LoadStringW(reinterpret_cast<HINSTANCE>(0x5000), 1, buffer, 4), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_RESOURCE_DATA_NOT_FOUND)) << "a module without a table";
}

TEST_F(ResourcesTest, LanguageChoiceFollowsTheThreadUiLanguage) {
  WCHAR buffer[32];
  EXPECT_EQ(GetThreadUILanguage(), 0x0409);
  LoadStringW(nullptr, 1, buffer, 32);
  EXPECT_EQ(std::u16string(buffer), u"One");
  EXPECT_EQ(SetThreadUILanguage(0x0407), 0x0407);
  LoadStringW(nullptr, 1, buffer, 32);
  EXPECT_EQ(std::u16string(buffer), u"Eins");
  SetThreadUILanguage(0x040C);
  LoadStringW(nullptr, 1, buffer, 32);
  EXPECT_EQ(std::u16string(buffer), u"Neutral one") << "no French: neutral";
  LoadStringW(nullptr, 17, buffer, 32);
  EXPECT_EQ(std::u16string(buffer), u"Eighteen") << "no French, no neutral: any language";
  std::thread([] { EXPECT_EQ(GetThreadUILanguage(), 0x0409) << "each thread has its own"; }).join();
}

TEST_F(ResourcesTest, PrimaryLanguageStandsInForItsSublanguages) {
  SetThreadUILanguage(0x0C07);  // German, Austria
  const HRSRC found = FindResourceW(nullptr, MAKEINTRESOURCEW(7), RT_RCDATA);
  ASSERT_NE(found, nullptr);
  EXPECT_EQ(FindResourceExW(nullptr, RT_RCDATA, MAKEINTRESOURCEW(7), 0x0807), found);
}

TEST_F(ResourcesTest, FindByTextAndNumberAndReadTheBytes) {
  for (const LPCWSTR type : {static_cast<LPCWSTR>(u"html"), static_cast<LPCWSTR>(u"Html")}) {
    const HRSRC page = FindResourceW(nullptr, u"start.htm", type);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(SizeofResource(nullptr, page), sizeof kPage - 1);
    const HGLOBAL loaded = LoadResource(nullptr, page);
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(std::memcmp(LockResource(loaded), kPage, sizeof kPage - 1), 0);
  }
  EXPECT_EQ(FindResourceW(nullptr, u"#7", u"#10"), FindResourceW(nullptr, MAKEINTRESOURCEW(7), RT_RCDATA));
  EXPECT_NE(FindResourceW(nullptr, u"#7", u"#10"), nullptr);
  EXPECT_EQ(FindResourceW(platform::ComponentModule(), u"#7", u"#10"), FindResourceW(nullptr, u"#7", u"#10"));
}

struct FindFailure {
  LPCWSTR type;
  LPCWSTR name;
  WORD language;
  DWORD error;
};

class FindFailures : public ResourcesTest, public testing::WithParamInterface<FindFailure> {};

TEST_P(FindFailures, SayWhatIsMissing) {
  SetLastError(0);
  EXPECT_EQ(FindResourceExW(nullptr, GetParam().type, GetParam().name, GetParam().language), nullptr);
  EXPECT_EQ(GetLastError(), GetParam().error);
}

INSTANTIATE_TEST_SUITE_P(Missing, FindFailures,
                         testing::Values(FindFailure{RT_BITMAP, MAKEINTRESOURCEW(1), 0, ERROR_RESOURCE_TYPE_NOT_FOUND},
                                         FindFailure{RT_RCDATA, MAKEINTRESOURCEW(9), 0, ERROR_RESOURCE_NAME_NOT_FOUND},
                                         FindFailure{RT_RCDATA, u"#", 0, ERROR_RESOURCE_NAME_NOT_FOUND},
                                         FindFailure{RT_RCDATA, MAKEINTRESOURCEW(8), 0x0409,
                                                     ERROR_RESOURCE_LANG_NOT_FOUND},
                                         FindFailure{u"HTML", u"START.HTM", 0x0407, ERROR_RESOURCE_LANG_NOT_FOUND}));

TEST_F(ResourcesTest, SpecificLanguageFindsItselfOrNeutral) {
  EXPECT_NE(FindResourceExW(nullptr, RT_RCDATA, MAKEINTRESOURCEW(8), 0x040C), nullptr);
  EXPECT_NE(FindResourceExW(nullptr, RT_STRING, MAKEINTRESOURCEW(1), 0x0410), nullptr) << "the neutral block";
}

TEST_F(ResourcesTest, UnregisteredTableIsGone) {
  platform::UnregisterResourceTable(platform::ComponentModule());
  WCHAR buffer[8];
  SetLastError(0);
  EXPECT_EQ(LoadStringW(nullptr, 1, buffer, 8), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_RESOURCE_DATA_NOT_FOUND));
}

}  // namespace
