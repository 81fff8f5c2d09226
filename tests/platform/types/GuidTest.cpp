#include "platform/types/Guid.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "GuardedMemory.h"
#include "platform/types/ErrorCodes.h"
#include "platform/types/WideString.h"

namespace {

const GUID kSample = {0xFABA3977, 0x0A3A, 0x4D05, {0xA0, 0x55, 0xD8, 0x07, 0x8D, 0x28, 0x2A, 0x04}};
const char16_t kSampleText[] = u"{FABA3977-0A3A-4D05-A055-D8078D282A04}";

TEST(Guid, TextIsBracedUpperCaseHex) {
  EXPECT_EQ(GuidToString(kSample), kSampleText);
  EXPECT_EQ(GuidToString(GUID{}), u"{00000000-0000-0000-0000-000000000000}");
  WCHAR buffer[39];
  EXPECT_EQ(StringFromGUID2(kSample, buffer, 39), 39);
  EXPECT_EQ(std::u16string(buffer), kSampleText);
  WCHAR small[38] = {u'#'};
  EXPECT_EQ(StringFromGUID2(kSample, small, 38), 0);
  EXPECT_EQ(small[0], u'#');
}

TEST(Guid, ParsesEitherCase) {
  GUID parsed{};
  ASSERT_TRUE(GuidFromString(kSampleText, &parsed));
  EXPECT_EQ(parsed, kSample);
  ASSERT_TRUE(GuidFromString(u"{faba3977-0a3a-4d05-a055-d8078d282a04}", &parsed));
  EXPECT_EQ(parsed, kSample);
  CLSID clsid{};
  EXPECT_EQ(CLSIDFromString(kSampleText, &clsid), S_OK);
  EXPECT_EQ(clsid, kSample);
  IID iid{};
  EXPECT_EQ(IIDFromString(kSampleText, &iid), S_OK);
  EXPECT_EQ(iid, kSample);
}

TEST(Guid, MalformedTextsAreRefused) {
  const char16_t* const rows[] = {
      u"",
      u"FABA3977-0A3A-4D05-A055-D8078D282A04",
      u"{FABA3977-0A3A-4D05-A055-D8078D282A04",
      u"{FABA3977-0A3A-4D05-A055-D8078D282A04}x",
      u"{FABA3977-0A3A-4D05-A055-D8078D282A0}",
      u"{FABA3977-0A3A-4D05-A055-D8078D282A0G}",
      u"{FABA3977+0A3A-4D05-A055-D8078D282A04}",
      u"{FABA397-70A3A-4D05-A055-D8078D282A04}",
      u"{FABA3977-0A3A-4D05-A0550D8078D282A04}",
      u"(FABA3977-0A3A-4D05-A055-D8078D282A04)",
      u"{ FABA3977-0A3A-4D05-A055-D8078D282A0}",
      u"Msxml2.DOMDocument.6.0",
  };
  for (const char16_t* text : rows) {
    GUID untouched = kSample;
    EXPECT_FALSE(GuidFromString(text, &untouched)) << Utf16ToUtf8(text);
    EXPECT_EQ(untouched, kSample);
    CLSID clsid = kSample;
    EXPECT_EQ(CLSIDFromString(text, &clsid), CO_E_CLASSSTRING) << Utf16ToUtf8(text);
    EXPECT_EQ(clsid, GUID{});
    IID iid = kSample;
    EXPECT_EQ(IIDFromString(text, &iid), E_INVALIDARG) << Utf16ToUtf8(text);
    EXPECT_EQ(iid, GUID{});
  }
}

TEST(Guid, NullArguments) {
  CLSID clsid = kSample;
  EXPECT_EQ(CLSIDFromString(nullptr, &clsid), S_OK);
  EXPECT_EQ(clsid, GUID{});
  IID iid = kSample;
  EXPECT_EQ(IIDFromString(nullptr, &iid), S_OK);
  EXPECT_EQ(iid, GUID{});
  EXPECT_EQ(CLSIDFromString(kSampleText, nullptr), E_INVALIDARG);
  EXPECT_EQ(CoCreateGuid(nullptr), E_INVALIDARG);
  EXPECT_FALSE(GuidFromString(kSampleText, nullptr));
}

TEST(Guid, ParsingNeverReadsPastTheText) {
  GuardedMemory memory;
  ASSERT_TRUE(memory.Valid());
  const char16_t shortText[] = u"{FABA";
  CLSID clsid{};
  EXPECT_EQ(CLSIDFromString(memory.AtEnd(shortText, std::size(shortText)), &clsid), CO_E_CLASSSTRING);
  GuardedMemory exact;
  ASSERT_TRUE(exact.Valid());
  EXPECT_EQ(CLSIDFromString(exact.AtEnd(kSampleText, std::size(kSampleText)), &clsid), S_OK);
  EXPECT_EQ(clsid, kSample);
}

TEST(Guid, CreatedGuidsAreRandomVersionFour) {
  std::set<std::u16string> seen;
  for (int i = 0; i < 200; ++i) {
    GUID guid{};
    ASSERT_EQ(CoCreateGuid(&guid), S_OK);
    EXPECT_EQ(guid.Data3 >> 12, 4);
    EXPECT_EQ(guid.Data4[0] & 0xC0, 0x80);
    const std::u16string text = GuidToString(guid);
    GUID back{};
    ASSERT_TRUE(GuidFromString(text, &back));
    EXPECT_EQ(back, guid);
    seen.insert(text);
  }
  EXPECT_EQ(seen.size(), 200u);
}

}  // namespace
