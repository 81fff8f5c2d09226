#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "qsa/base/StringSplit.h"

namespace {

struct SplitCase {
  const char16_t* text;
  const char16_t* delimiters;
  BOOL trim;
  std::vector<std::u16string> tokens;
};

std::vector<std::u16string> Tokens(const CStringArray& array) {
  std::vector<std::u16string> tokens;
  for (INT_PTR i = 0; i < array.GetSize(); ++i) tokens.emplace_back(array.GetAt(i).GetString());
  return tokens;
}

class SplitStringCases : public ::testing::TestWithParam<SplitCase> {};

TEST_P(SplitStringCases, Splits) {
  CStringArray out;
  out.Add(CString(u"left over"));
  SplitString(out, GetParam().text, GetParam().trim, GetParam().delimiters);
  EXPECT_EQ(Tokens(out), GetParam().tokens);
}

INSTANTIATE_TEST_SUITE_P(
    Table, SplitStringCases,
    ::testing::Values(
        SplitCase{u"a,,b", u",", FALSE, {u"a", u"b"}}, SplitCase{u",a, ,b,", u",", TRUE, {u"a", u"", u"b"}},
        SplitCase{u",a, ,b,", u",", FALSE, {u"a", u" ", u"b"}}, SplitCase{u"", u",", TRUE, {}},
        SplitCase{nullptr, u",", TRUE, {}}, SplitCase{u",,,", u",", TRUE, {}},
        SplitCase{u"a b\tc", u" \t", FALSE, {u"a", u"b", u"c"}}, SplitCase{u"  x\t ", u",", TRUE, {u"x"}},
        SplitCase{u"a,b", nullptr, FALSE, {u"a,b"}}, SplitCase{u"a,b", u"", FALSE, {u"a,b"}},
        SplitCase{u"HTTP/1.1 200 OK\r\nA: 1\r\n\r\nB: 2\r\n", u"\r\n", TRUE, {u"HTTP/1.1 200 OK", u"A: 1", u"B: 2"}},
        SplitCase{u"/p?a=1&b=2", u"?&", TRUE, {u"/p", u"a=1", u"b=2"}},
        SplitCase{u"\u00E4\U0001F600-x", u"-", FALSE, {u"\u00E4\U0001F600", u"x"}}));

}  // namespace
