// The album manager's address and dialog size from their settings, and the HTML export code's decoding.
#include <gtest/gtest.h>

#include "qsa/album/AlbumManagerPage.h"
#include "qsa/album/HtmlExportCode.h"

namespace {

// The label is printed with a failed comparison to tell the rows apart.
struct TPageCase {
  const char* what;
  const WCHAR* url;
  const WCHAR* want;
};

class AlbumManagerUrlTest : public ::testing::TestWithParam<TPageCase> {};

// In the last segment "xml" becomes "plugin", the query is dropped and the session follows a
// semicolon: xmlapi with xml42 gives pluginapi;xml42. An "xml" in the host or a folder is left
// alone, and if the last segment has none the result is empty.
TEST_P(AlbumManagerUrlTest, RewritesOnlyTheLastPathSegment) {
  EXPECT_EQ(BuildAlbumManagerUrl(GetParam().url, u"xml42"), GetParam().want) << GetParam().what;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, AlbumManagerUrlTest,
    ::testing::Values(
        TPageCase{"plain", u"http://album.test/xml", u"http://album.test/plugin;xml42"},
        TPageCase{"query dropped", u"http://album.test/api/xml?lang=de", u"http://album.test/api/plugin;xml42"},
        TPageCase{"host and folders kept", u"https://xml.album.test/xml/xmlapi",
                  u"https://xml.album.test/xml/pluginapi;xml42"},
        TPageCase{"no xml in the last segment", u"http://xml.album.test/xml/api", u""},
        TPageCase{"no path", u"http://xml.album.test", u""},
        TPageCase{"no address", u"", u""}));

// With an empty session neither the semicolon is added nor the query removed.
TEST(AlbumManagerUrl, WithoutASessionTheAddressKeepsItsQuery) {
  EXPECT_EQ(BuildAlbumManagerUrl(u"http://a.test/xml?x=1", u""), u"http://a.test/plugin?x=1");
}

struct TSizeCase {
  const WCHAR* text;
  LONG cx;
  LONG cy;
};

class DialogSizeTest : public ::testing::TestWithParam<TSizeCase> {};

// Leading blanks are skipped, and the height is read only after a comma, so "800;600" gives 800
// and 0. A width that is no number ends the reading, so "x,5" gives 0 for both. Negative values
// pass through unchanged.
TEST_P(DialogSizeTest, ReadsWidthAndHeight) {
  const SIZE size = ParseDialogSize(GetParam().text);
  EXPECT_EQ(size.cx, GetParam().cx);
  EXPECT_EQ(size.cy, GetParam().cy);
}

INSTANTIATE_TEST_SUITE_P(Cases, DialogSizeTest,
                         ::testing::Values(TSizeCase{u"1026,716", 1026, 716}, TSizeCase{u" 34, 71", 34, 71},
                                           TSizeCase{u"800", 800, 0}, TSizeCase{u"800;600", 800, 0},
                                           TSizeCase{u"x,5", 0, 0}, TSizeCase{u"", 0, 0},
                                           TSizeCase{u"-3,4", -3, 4}));

TEST(HtmlExportCode, DecodesBase64OfAnsiText) {
  CString text = u"kept";
  // The decoded bytes DF and E5 are single ANSI characters. Read as UTF-8 they would be invalid.
  ASSERT_EQ(DecodeHtmlExportCode(u"PGEgaHJlZj0ieCI+R3Lf5TwvYT4=", text), S_OK);
  EXPECT_EQ(text, u"<a href=\"x\">Gr\u00DF\u00E5</a>");
}

// On failure the caller's text keeps its old value.
TEST(HtmlExportCode, AnEmptyCodeFailsAndLeavesTheText) {
  CString text = u"kept";
  EXPECT_EQ(DecodeHtmlExportCode(u"", text), E_FAIL);
  EXPECT_EQ(text, u"kept");
}

}  // namespace
