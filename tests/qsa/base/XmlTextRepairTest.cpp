#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "PythonPeer.h"
#include "qsa/base/XmlTextRepair.h"

namespace {

struct RepairCase {
  const char16_t* text;
  const char16_t* repaired;
  int count;
};

class EscapeAmpersandsCases : public ::testing::TestWithParam<RepairCase> {};

TEST_P(EscapeAmpersandsCases, Repairs) {
  CString text(GetParam().text);
  EXPECT_EQ(EscapeAmpersandsForXml(text), GetParam().count);
  EXPECT_EQ(std::u16string(text.GetString()), GetParam().repaired);
}

INSTANTIATE_TEST_SUITE_P(
    Table, EscapeAmpersandsCases,
    ::testing::Values(RepairCase{u"", u"", 0}, RepairCase{u"a & b", u"a &#38; b", 1},
                      RepairCase{u"&amp;&lt;&gt;&quot;&apos;&#123;&#x1F;&#x1F600;&#9;",
                                 u"&amp;&lt;&gt;&quot;&apos;&#123;&#x1F;&#x1F600;&#9;", 0},
                      RepairCase{u"Tom&Jerry&", u"Tom&#38;Jerry&#38;", 2},
                      RepairCase{u"&nbsp;&AMP;&amp", u"&#38;nbsp;&#38;AMP;&#38;amp", 3},
                      RepairCase{u"&#;&#x;&#X41;&#12a;", u"&#38;#;&#38;#x;&#38;#X41;&#38;#12a;", 4},
                      RepairCase{u"&#0;&#xFFFE;&#99999999999;&#x0041;", u"&#0;&#xFFFE;&#99999999999;&#x0041;", 0},
                      RepairCase{u"&#12&#x1G;&lt", u"&#38;#12&#38;#x1G;&#38;lt", 3},
                      RepairCase{u"\u00C4\u00B1", u"&#185;", 1}, RepairCase{u"\u00C4\u00B1&", u"&#185;&#38;", 2},
                      RepairCase{u"a=1&b=2 &amp; \U0001F600", u"a=1&#38;b=2 &amp; \U0001F600", 1}));

TEST(EscapeAmpersandsForXmlTest, RepairedTextParsesWithPythonsXmlParser) {
  const std::vector<std::u16string> broken = {u"Tom & Jerry", u"a=1&b=2 &amp; &#228; &#x1F600; &copy", u"& &&; &#;",
                                              u"\u00C4\u00B1 &lt;tag&gt;"};
  std::vector<std::u16string> repaired;
  for (const auto& text : broken) {
    CString copy(text);
    EscapeAmpersandsForXml(copy);
    repaired.emplace_back(std::u16string(u"<r>") + copy.GetString() + u"</r>");
  }
  const auto parsed = testpeer::RunPython(
      "import xml.dom.minidom\n"
      "for i in range(count):\n"
      "    root = xml.dom.minidom.parseString(arg(i).encode('utf-8')).documentElement\n"
      "    out(''.join(node.data for node in root.childNodes))\n",
      repaired);
  if (!parsed) GTEST_SKIP() << "python3 is not available";
  ASSERT_EQ(parsed->size(), broken.size());
  EXPECT_EQ((*parsed)[0], u"Tom & Jerry");
  EXPECT_EQ((*parsed)[1], u"a=1&b=2 & \u00E4 \U0001F600 &copy");
  EXPECT_EQ((*parsed)[2], u"& &&; &#;");
  EXPECT_EQ((*parsed)[3], u"\u00B9 <tag>");
}

TEST(EncodeUmlautsAsEntitiesTest, ReplacesNamesAndCharacters) {
  CString text(u"M\u00FCller & S\u00F6hne");
  EXPECT_EQ(EncodeUmlautsAsEntities(text), 2u);
  EXPECT_EQ(std::u16string(text.GetString()), u"M&#252;ller & S&#246;hne");
}

TEST(EncodeUmlautsAsEntitiesTest, AllFifteenSteps) {
  CString text(u"&auml;&Auml;&Uuml;&uuml;&ouml;&Ouml;\u00E4\u00C4\u00DC\u00FC\u00F6\u00D6\u00DF&szlig;'");
  EXPECT_EQ(EncodeUmlautsAsEntities(text), 15u);
  EXPECT_EQ(std::u16string(text.GetString()),
            u"&#228;&#196;&#220;&#252;&#246;&#214;&#228;&#196;&#220;&#252;&#246;&#214;&#223;&#223;&#132;");
  CString plain(u"nothing to do &amp;");
  EXPECT_EQ(EncodeUmlautsAsEntities(plain), 0u);
}

}  // namespace
