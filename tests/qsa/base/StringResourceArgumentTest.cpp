#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ScopedStringTable.h"
#include "qsa/base/TextHelpers.h"
#include "qsa/base/UrlHelpers.h"

namespace {

constexpr UINT kTextId = 1234;

// A string table of its own made the current resource module, holding kTextId.
class StringResourceArgumentTest : public ::testing::Test {
 protected:
  ScopedStringTable m_table{kTextId, u"a, b ,\u00E4 c"};
};

TEST_F(StringResourceArgumentTest, TextArgumentsMayBeStringIds) {
  CStringArray tokens;
  SplitString(tokens, MAKEINTRESOURCEW(kTextId), TRUE, u",");
  ASSERT_EQ(tokens.GetSize(), 3);
  EXPECT_EQ(std::u16string(tokens.GetAt(1).GetString()), u"b");
  EXPECT_EQ(std::u16string(EscapeUrl(MAKEINTRESOURCEW(kTextId)).GetString()), u"a%2C%20b%20%2C%C3%A4%20c");
  CAnsiBuffer ansi;
  ansi.Assign(MAKEINTRESOURCEW(kTextId));
  EXPECT_EQ(std::string(ansi.Get()), "a, b ,\xE4 c");
  EXPECT_EQ(std::u16string(AppendUrlParameter(MAKEINTRESOURCEW(kTextId), CString(u"x"), CString(u"1"), FALSE)),
            u"a, b ,\u00E4 c?x=1");
}

}  // namespace
