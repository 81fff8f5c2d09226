// The document's collection of all elements, in document order by position, and its command target: the refresh
// command of the HTML command group is the one it supports.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/browser/HtmlDocument.h"
#include "platform/com/ComPtr.h"

namespace {

using platform::browser::HtmlDocument;

// Takes over the reference that Parse returns. The content type is fixed, as these tests are about
// structure and not about encodings.
CComPtr<HtmlDocument> Parse(std::string_view body) {
  CComPtr<HtmlDocument> document;
  document.Attach(HtmlDocument::Parse(body, u"http://127.0.0.1/", u"text/html"));
  return document;
}

// Builds an index in the integer type a host might pass. VT_I2 has its own 16-bit member; VT_I4
// and VT_INT share the storage of lVal, so one branch serves both.
VARIANT Number(VARTYPE type, LONG value) {
  VARIANT variant;
  VariantInit(&variant);
  variant.vt = type;
  if (type == VT_I2) {
    variant.iVal = static_cast<SHORT>(value);
  } else {
    variant.lVal = value;
  }
  return variant;
}

std::u16string TagAt(IHTMLElementCollection* all, VARTYPE type, LONG position) {
  CComPtr<IDispatch> item;
  EXPECT_EQ(all->item(Number(type, position), Number(VT_I4, 0), &item), S_OK);
  if (!item) return u"<none>";
  CComPtr<IHTMLElement> element;
  // The collection hands out IDispatch, so the element interface has to be queried for.
  EXPECT_EQ(item->QueryInterface(IID_IHTMLElement, reinterpret_cast<void**>(&element)), S_OK);
  CComBSTR tag;
  element->get_tagName(&tag);
  return std::u16string(BstrView(tag));
}

TEST(HtmlElementCollectionTest, AllElementsInDocumentOrder) {
  CComPtr<HtmlDocument> document = Parse("<html><head><title>t</title></head><body><p>a<b>b</b></p><i></i></body>");
  CComPtr<IHTMLElementCollection> all;
  ASSERT_EQ(document->get_all(&all), S_OK);
  LONG length = 0;
  ASSERT_EQ(all->get_length(&length), S_OK);
  std::vector<std::u16string> tags;
  for (LONG i = 0; i < length; ++i) tags.push_back(TagAt(all, VT_I4, i));
  EXPECT_EQ(tags, (std::vector<std::u16string>{u"HTML", u"HEAD", u"TITLE", u"BODY", u"P", u"B", u"I"}));
  // The other integer types must reach the same elements as VT_I4 does.
  EXPECT_EQ(TagAt(all, VT_I2, 4), u"P");
  EXPECT_EQ(TagAt(all, VT_INT, 6), u"I");
  EXPECT_EQ(TagAt(all, VT_I4, length), u"<none>") << "past the end";
  EXPECT_EQ(TagAt(all, VT_I4, -1), u"<none>");
}

TEST(HtmlElementCollectionTest, ANameThatIsNoNumberIsRefused) {
  CComPtr<IHTMLElementCollection> all;
  // The document is a temporary that is released at the end of this statement, so the collection
  // is used without any outside reference to its page.
  ASSERT_EQ(Parse("<p id=x>a</p>")->get_all(&all), S_OK);
  // The page does have an element with this id; a string is refused for its type, not because
  // nothing matches.
  CComVariant name(u"x");
  CComPtr<IDispatch> item;
  EXPECT_EQ(all->item(name, Number(VT_I4, 0), &item), E_INVALIDARG);
  EXPECT_FALSE(item);
  EXPECT_EQ(all->item(Number(VT_I4, 0), Number(VT_I4, 0), nullptr), E_POINTER);
}

TEST(HtmlElementCollectionTest, AnEmptyPageHasNoElements) {
  CComPtr<HtmlDocument> document;
  document.Attach(HtmlDocument::Empty(u"about:blank"));
  CComPtr<IHTMLElementCollection> all;
  ASSERT_EQ(document->get_all(&all), S_OK);
  // Starts at -1, so the 0 below must have been written by the call.
  LONG length = -1;
  EXPECT_EQ(all->get_length(&length), S_OK);
  EXPECT_EQ(length, 0);
}

// Checks the three ways a command can be turned down: an unknown group, an unknown command in the
// known group, and a known command that can't be carried out.
TEST(HtmlDocumentCommandTest, OnlyTheRefreshCommandIsSupported) {
  CComPtr<IOleCommandTarget> target;
  ASSERT_EQ(Parse("<p>a</p>")->QueryInterface(IID_IOleCommandTarget, reinterpret_cast<void**>(&target)), S_OK);
  // The flags start as 0xFF to show that QueryStatus overwrites them, also with 0 for the command
  // it doesn't support.
  OLECMD commands[] = {{IDM_REFRESH, 0xFF}, {2301, 0xFF}};
  ASSERT_EQ(target->QueryStatus(&CGID_MSHTML, 2, commands, nullptr), S_OK);
  EXPECT_EQ(commands[0].cmdf, OLECMDF_SUPPORTED | OLECMDF_ENABLED);
  EXPECT_EQ(commands[1].cmdf, 0u);
  const GUID other = {0x1, 0x2, 0x3, {0, 0, 0, 0, 0, 0, 0, 4}};
  EXPECT_EQ(target->QueryStatus(&other, 1, commands, nullptr), OLECMDERR_E_UNKNOWNGROUP);
  // The group is judged before the command: even the refresh command is answered with the
  // unknown-group code here.
  EXPECT_EQ(target->Exec(&other, IDM_REFRESH, OLECMDEXECOPT_DODEFAULT, nullptr, nullptr), OLECMDERR_E_UNKNOWNGROUP);
  EXPECT_EQ(target->Exec(&CGID_MSHTML, 2301, OLECMDEXECOPT_DODEFAULT, nullptr, nullptr), OLECMDERR_E_NOTSUPPORTED);
  // Supported and enabled, yet it fails: this document was parsed on its own, so there is no
  // control that could reload it.
  EXPECT_EQ(target->Exec(&CGID_MSHTML, IDM_REFRESH, OLECMDEXECOPT_DODEFAULT, nullptr, nullptr), E_FAIL)
      << "no browser shows this document";
}

}  // namespace
