// The content size a popup page states in the style rule of its content element.
#include <gtest/gtest.h>

#include "qsa/dialogs/PageContentSize.h"

namespace {

struct RuleRow {
  const char* name;
  const char16_t* text;
  const char16_t* id;
  BOOL found;
  LONGLONG width;
  LONGLONG height;
};

const RuleRow kRules[] = {
    {"Plain", u"<style>#main_inner { width: 300px; height: 200px }</style>", u"main_inner", TRUE, 300, 200},
    {"NamesWithoutRegardToCase", u"#box{WIDTH:40PX;Height : 30 px}", u"box", TRUE, 40, 30},
    {"UnitAndColonsTakenOut", u"#box{width:: 41px ;height:px31}", u"box", TRUE, 41, 31},
    {"BracesAfterTheSelectorNotTheFirstOfTheText", u"body{width:1px;height:1px} #box{width:50px;height:60px}",
     u"box", TRUE, 50, 60},
    {"ALongerIdIsAnotherSelector", u"#box2{width:1;height:1} #box{width:7;height:8}", u"box", TRUE, 7, 8},
    {"OnlyTheLongerId", u"#box2{width:1;height:1}", u"box", FALSE, 0, 0},
    {"NoSelector", u"{width:10px;height:10px}", u"box", FALSE, 0, 0},
    {"NoClosingBrace", u"#box{width:10px;height:10px", u"box", FALSE, 0, 0},
    {"Negative", u"#box{width:-5px;height:10px}", u"box", TRUE, -5, 10},
    {"TooLargeForThirtyTwoBits", u"#box{width:99999999999px;height:10px}", u"box", TRUE, 0, 10},
    {"DigitsThenText", u"#box{width:12.5em;height:x}", u"box", TRUE, 12, 0},
    {"EmptyId", u"#{width:1;height:1}", u"", FALSE, 0, 0},
};

class RuleTest : public testing::TestWithParam<RuleRow> {};

TEST_P(RuleTest, TheRuleAfterTheSelectorGivesTheSize) {
  LONGLONG width = -1;
  LONGLONG height = -1;
  EXPECT_EQ(ReadStyleRuleSize(GetParam().text, GetParam().id, &width, &height), GetParam().found);
  EXPECT_EQ(width, GetParam().width);
  EXPECT_EQ(height, GetParam().height);
}

INSTANTIATE_TEST_SUITE_P(Rules, RuleTest, testing::ValuesIn(kRules),
                         [](const testing::TestParamInfo<RuleRow>& info) { return std::string(info.param.name); });

}  // namespace
