// The page-message JSON reader: members of every kind read as text, texts beyond ASCII both ways, and what a text
// that does not parse, a root that is no object or a missing member give.
#include <gtest/gtest.h>

#include <string>

#include "platform/types/WideString.h"
#include "qsa/dialogs/RAPIDJSON.h"

namespace {

struct MemberRow {
  const char* name;
  const char16_t* json;
  const char16_t* value;
};

const MemberRow kMembers[] = {
    {"String", u"{\"m\":\"text\"}", u"text"},
    {"StringBeyondAscii", u"{\"m\":\"Grüße Č 中 😀\"}", u"Grüße Č 中 😀"},
    {"EscapedBeyondAscii", u"{\"m\":\"\\u010c\\ud83d\\ude00\"}", u"Č😀"},
    {"KeyBeyondAscii", u"{\"ü\":\"wrong\",\"m\":\"x\"}", u"x"},
    {"EmbeddedNul", u"{\"m\":\"a\\u0000b\"}", u"a"},
    {"NegativeInteger", u"{\"m\":-5}", u"-5"},
    {"Integer", u"{\"m\":600}", u"600"},
    {"LargestInteger", u"{\"m\":9223372036854775807}", u"9223372036854775807"},
    {"SmallestInteger", u"{\"m\":-9223372036854775808}", u"-9223372036854775808"},
    {"BeyondSignedRange", u"{\"m\":18446744073709551615}", u"18446744073709551615"},
    {"Floating", u"{\"m\":1.5}", u"1.500000"},
    {"FloatingNegative", u"{\"m\":-0.25e1}", u"-2.500000"},
    {"Null", u"{\"m\":null}", u""},
    {"True", u"{\"m\":true}", u""},
    {"False", u"{\"m\":false}", u""},
    {"Object", u"{\"m\":{\"a\":1}}", u""},
    {"Array", u"{\"m\":[1]}", u""},
    {"Missing", u"{\"other\":1}", u""},
    {"RootIsArray", u"[{\"m\":1}]", u""},
    {"NotJson", u"{\"m\":\"text\"", u""},
    {"TextBehindTheObject", u"{\"m\":\"text\"} tail", u""},
    {"BlanksAround", u" \n{\"m\":\"text\"}\t ", u"text"},
};

class RapidJsonMemberTest : public testing::TestWithParam<MemberRow> {};

TEST_P(RapidJsonMemberTest, ReadsTheMemberAsText) {
  const RAPIDJSON json(GetParam().json);
  const CString value = json.GetString(u"m");
  EXPECT_EQ(std::u16string(value.GetString(), value.GetLength()), GetParam().value);
}

INSTANTIATE_TEST_SUITE_P(Members, RapidJsonMemberTest, testing::ValuesIn(kMembers),
                         [](const testing::TestParamInfo<MemberRow>& info) { return std::string(info.param.name); });

TEST(RapidJsonTest, ParsedOnlyForWellFormedJson) {
  EXPECT_TRUE(RAPIDJSON(u"{\"m\":1}").IsParsed());
  EXPECT_TRUE(RAPIDJSON(u"[]").IsParsed());
  EXPECT_FALSE(RAPIDJSON(u"").IsParsed());
  EXPECT_FALSE(RAPIDJSON(u"{").IsParsed());
  const RAPIDJSON none(nullptr);
  EXPECT_FALSE(none.IsParsed());
  EXPECT_TRUE(none.GetString(u"m").IsEmpty());
  EXPECT_TRUE(RAPIDJSON(u"{\"m\":1}").GetString(nullptr).IsEmpty());
}

// The page decides how deep a message nests: far past any thread stack's depth it is read, or refused, but never
// overflows the stack.
TEST(RapidJsonTest, DeepNestingIsParsedWithoutTheThreadsStack) {
  constexpr size_t kDepth = 300000;
  const std::u16string open(kDepth, u'[');
  EXPECT_FALSE(RAPIDJSON(open.c_str()).IsParsed());
  const std::u16string closed = u"{\"m\":" + open + std::u16string(kDepth, u']') + u"}";
  EXPECT_TRUE(RAPIDJSON(closed.c_str()).IsParsed());
}

// A lone surrogate cannot go to UTF-8: it arrives as the replacement character, and the rest of the text stays.
TEST(RapidJsonTest, ALoneSurrogateBecomesTheReplacementCharacter) {
  const std::u16string text = std::u16string(u"{\"m\":\"a") + char16_t(0xD800) + u"b\"}";
  const CString value = RAPIDJSON(text.c_str()).GetString(u"m");
  EXPECT_EQ(std::u16string(value.GetString(), value.GetLength()), u"a\uFFFDb");
}

}  // namespace
