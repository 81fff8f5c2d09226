// Pixel sizes of an element's inline style, read and set, and the laid-out sizes that a browser without layout
// gives as 0.
#include <gtest/gtest.h>

#include <string>

#include "platform/browser/HtmlDocument.h"
#include "platform/browser/HtmlStyle.h"
#include "platform/com/ComPtr.h"

namespace {

using platform::browser::HtmlDocument;
using platform::browser::StylePixels;
using platform::browser::WithStylePixels;

// Anything that isn't a whole, non-negative number with px or no unit counts as 0. Names and units
// ignore case, spaces are allowed around both parts, and the last declaration of a property wins.
// The value 9999999999 is more than a LONG can hold and gives 0 instead of wrapping.
TEST(HtmlStyleTest, OnlyAWholeNumberOfPixelsIsAPixelSize) {
  const struct {
    const char16_t* style;
    LONG width;
  } cases[] = {
      {u"width: 120px", 120},
      {u"WIDTH:80PX;height:3px", 80},
      {u"color: red; width : 7 px ", 7},
      {u"width: 0", 0},
      {u"width: 45", 45},
      {u"width: 50%", 0},
      {u"width: 2em", 0},
      {u"width: -5px", 0},
      {u"width: 12.5px", 0},
      {u"width: 9999999999px", 0},
      {u"max-width: 300px", 0},
      {u"width: 10px; width: 20px", 20},
      {u"", 0},
      {u";;:;width", 0},
  };
  // The row's index is printed on a failure, as the rows have no names.
  for (size_t i = 0; i < std::size(cases); ++i) EXPECT_EQ(StylePixels(cases[i].style, u"width"), cases[i].width) << i;
}

TEST(HtmlStyleTest, SettingASizeReplacesItsDeclarationOrAddsOne) {
  // The old value goes whatever its unit, while the property name keeps the spelling it had and
  // the other declarations stay as they were.
  EXPECT_EQ(WithStylePixels(u"color: red; Width: 3em", u"width", 200), u"color: red; Width: 200px");
  // A property that isn't there yet is appended after "; "; with an empty style it stands alone,
  // without a separator.
  EXPECT_EQ(WithStylePixels(u"color: red", u"height", 50), u"color: red; height: 50px");
  EXPECT_EQ(WithStylePixels(u"", u"width", 1), u"width: 1px");
}

TEST(HtmlStyleTest, AnElementsStyleGivesAndTakesItsPixelSizesAndItsOffsetSizesAreZero) {
  CComPtr<HtmlDocument> document;
  document.Attach(HtmlDocument::Parse(
      "<html><body><div id=\"main_inner\" style=\"width: 320px; height: 240px\">x</div><p id=\"p\">y</p></body></html>",
      u"http://127.0.0.1/", u"text/html"));
  CComPtr<IHTMLElement> element;
  // Element returns a pointer that carries a reference, so Attach takes it without adding one.
  element.Attach(document->Element(u"main_inner"));
  ASSERT_TRUE(element);
  CComPtr<IHTMLStyle> style;
  ASSERT_EQ(element->get_style(&style), S_OK);
  // Both sizes start at -1, which the calls can't return, so a stale value can't pass for a
  // result.
  LONG width = -1;
  LONG height = -1;
  ASSERT_EQ(style->get_pixelWidth(&width), S_OK);
  ASSERT_EQ(style->get_pixelHeight(&height), S_OK);
  EXPECT_EQ(width, 320);
  EXPECT_EQ(height, 240);
  LONG offset = -1;
  // The style says 320 by 240, but the offset sizes come from layout, not from the style, and are
  // 0.
  EXPECT_EQ(element->get_offsetWidth(&offset), S_OK);
  EXPECT_EQ(offset, 0);
  EXPECT_EQ(element->get_offsetHeight(&offset), S_OK);
  EXPECT_EQ(offset, 0);

  CComPtr<IHTMLElement> plain;
  plain.Attach(document->Element(u"p"));
  CComPtr<IHTMLStyle> plainStyle;
  ASSERT_EQ(plain->get_style(&plainStyle), S_OK);
  ASSERT_EQ(plainStyle->get_pixelWidth(&width), S_OK);
  EXPECT_EQ(width, 0);
  // This paragraph has no style attribute at first. Setting the height must create one that
  // appears in the markup, not just remember a number.
  ASSERT_EQ(plainStyle->put_pixelHeight(90), S_OK);
  ASSERT_EQ(plainStyle->get_pixelHeight(&height), S_OK);
  EXPECT_EQ(height, 90);
  CComBSTR markup;
  ASSERT_EQ(plain->get_outerHTML(&markup), S_OK);
  EXPECT_NE(std::u16string(BstrView(markup)).find(u"style=\"height: 90px\""), std::u16string::npos);
  EXPECT_EQ(style->get_pixelWidth(nullptr), E_POINTER);
}

}  // namespace
