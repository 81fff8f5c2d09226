#include "MsxmlFixture.h"

namespace {

struct BrokenRow {
  const char16_t* text;
  LONG code;
  LONG line;
  LONG linepos;
  const char16_t* srcText;
  const char16_t* reasonPart;
};

class DomParseErrorTest : public MsxmlTest, public testing::WithParamInterface<BrokenRow> {};

TEST_P(DomParseErrorTest, ReportsCodeLinePositionReasonAndSourceText) {
  const BrokenRow& row = GetParam();
  CComPtr<IXMLDOMDocument2> document = PreparedDocument();
  ASSERT_FALSE(LoadXml(document, row.text));
  CComPtr<IXMLDOMParseError> error = ParseError(document);
  LONG code = 0, line = 0, linepos = 0;
  EXPECT_EQ(error->get_errorCode(&code), S_OK);
  error->get_line(&line);
  error->get_linepos(&linepos);
  CComBSTR reason, source;
  EXPECT_EQ(error->get_reason(&reason), S_OK);
  error->get_srcText(&source);
  EXPECT_EQ(static_cast<DWORD>(code), static_cast<DWORD>(row.code));
  EXPECT_EQ(line, row.line);
  if (row.linepos > 0) {
    EXPECT_EQ(linepos, row.linepos);
  }
  EXPECT_EQ(BstrView(source), row.srcText);
  EXPECT_NE(BstrView(reason).find(row.reasonPart), std::u16string_view::npos);
  EXPECT_EQ(BstrView(reason).substr(BstrView(reason).size() - 2), u"\r\n");
}

INSTANTIATE_TEST_SUITE_P(
    Broken, DomParseErrorTest,
    testing::Values(
        BrokenRow{u"", static_cast<LONG>(0xC00CE558u), 1, 0, u"", u"top level element"},
        BrokenRow{u"<?xml version='1.0'?>\n", static_cast<LONG>(0xC00CE558u), 2, 0, u"", u"top level element"},
        BrokenRow{u"<r>\n  <a>x</b>\n</r>", static_cast<LONG>(0xC00CE56Du), 2, 0, u"  <a>x</b>",
                  u"End tag 'b' does not match the start tag 'a'."},
        BrokenRow{u"<r/>\n<s/>", static_cast<LONG>(0xC00CE555u), 2, 1, u"<s/>", u"Only one top level element"},
        BrokenRow{u"hello", static_cast<LONG>(0xC00CE556u), 1, 1, u"hello", u"Invalid at the top level"},
        BrokenRow{u"<r a=1/>", static_cast<LONG>(0xC00CE502u), 1, 0, u"<r a=1/>", u"string literal was expected"},
        BrokenRow{u"<r a='<'/>", static_cast<LONG>(0xC00CE506u), 1, 0, u"<r a='<'/>", u"'<' cannot be used"},
        BrokenRow{u"<r>\n\n\t&amp</r>", static_cast<LONG>(0xC00CE50Du), 3, 0, u"\t&amp</r>", u"semi colon"},
        BrokenRow{u"<r><!-- open</r>", static_cast<LONG>(0xC00CE55Eu), 1, 0, u"<r><!-- open</r>", u"comment"}));

TEST_F(MsxmlTest, UnmappedFaultsKeepLibxmlsMessageUnderAStableCode) {
  CComPtr<IXMLDOMDocument2> document = PreparedDocument();
  ASSERT_FALSE(LoadXml(document, u"<r>\n<a>"));
  const LONG code = ErrorCode(document);
  EXPECT_EQ(static_cast<DWORD>(code) & 0xFFFFFF00u, 0xC00CEE00u);
  CComBSTR reason;
  ParseError(document)->get_reason(&reason);
  EXPECT_FALSE(BstrView(reason).empty());
}

TEST_F(MsxmlTest, FilePositionCountsCharacters) {
  CComPtr<IXMLDOMDocument2> document = PreparedDocument();
  ASSERT_FALSE(LoadXml(document, u"<r>äöü</x>"));
  LONG filepos = 0, linepos = 0;
  ParseError(document)->get_filepos(&filepos);
  ParseError(document)->get_linepos(&linepos);
  EXPECT_GT(filepos, 5);
  EXPECT_LE(filepos, 10);
  EXPECT_GT(linepos, 5);
}

TEST_F(MsxmlTest, ParseErrorOfASuccessfulLoadAnswersFalse) {
  CComPtr<IXMLDOMDocument2> document = PreparedDocument();
  ASSERT_TRUE(LoadXml(document, u"<ok/>"));
  CComPtr<IXMLDOMParseError> error = ParseError(document);
  LONG value = -1;
  CComBSTR text;
  EXPECT_EQ(error->get_errorCode(&value), S_FALSE);
  EXPECT_EQ(value, 0);
  EXPECT_EQ(error->get_line(&value), S_FALSE);
  EXPECT_EQ(error->get_reason(&text), S_FALSE);
  EXPECT_TRUE(!text);
}

}  // namespace
