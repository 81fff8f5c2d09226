// Addresses a page refers to, taken against the page's own, and a form's fields as the text it sends.
#include "platform/browser/PageAddress.h"

#include <gtest/gtest.h>

#include "platform/types/WideString.h"

namespace {

using platform::browser::FormEncode;
using platform::browser::ResolveAddress;

// For http, the reference replaces as much of the base as it spells out: c.css replaces the last
// segment and drops the query, /root the whole path, //other/x the host as well, while a full
// address stands by itself. In a res address the module's path, with its backslashes or %5C, is
// kept unchanged even for a reference that starts with a slash. about:blank has no path to build
// on, so the reference comes back as it is.
TEST(PageAddressTest, ARelativeAddressIsTakenAgainstThePage) {
  const struct {
    const char16_t* base;
    const char16_t* reference;
    const char16_t* resolved;
  } cases[] = {
      {u"http://h:8/a/b.html?x=1", u"c.css", u"http://h:8/a/c.css"},
      {u"http://h:8/a/b.html", u"/root", u"http://h:8/root"},
      {u"http://h:8/a/b.html", u"?q=2", u"http://h:8/a/b.html?q=2"},
      {u"http://h:8/a/b.html#top", u"#end", u"http://h:8/a/b.html#end"},
      {u"http://h:8", u"page", u"http://h:8/page"},
      {u"https://h/a/b", u"//other/x", u"https://other/x"},
      {u"http://h/a/b", u"orvek://close", u"orvek://close"},
      {u"http://h/a/b", u"", u"http://h/a/b"},
      {u"res://Z:\\lib\\x.so/start.htm", u"retail.css", u"res://Z:\\lib\\x.so/retail.css"},
      {u"res://Z:%5Clib%5Cx.so/start.htm", u"welt.jpg", u"res://Z:%5Clib%5Cx.so/welt.jpg"},
      {u"res://Z:\\lib\\x.so/23/start.htm", u"attention.gif", u"res://Z:\\lib\\x.so/23/attention.gif"},
      {u"res://Z:\\lib\\x.so/start.htm", u"/other.htm", u"res://Z:\\lib\\x.so/other.htm"},
      {u"about:blank", u"x", u"x"},
  };
  for (const auto& row : cases) {
    EXPECT_EQ(ResolveAddress(row.base, row.reference), row.resolved)
        << Utf16ToUtf8(row.base) << " + " << Utf16ToUtf8(row.reference);
  }
}

// A space becomes +, and & and = inside a value are escaped so that they can't be taken for
// separators. Letters outside ASCII are escaped byte by byte, ü giving %C3%BC. Of the marks
// tested, - . _ and * stay while ~ becomes %7E. A field with an empty name is still sent, as
// =value.
TEST(PageAddressTest, FieldsAreFormEncodedAsUtf8) {
  EXPECT_EQ(FormEncode({}), "");
  EXPECT_EQ(FormEncode({{u"q", u"a b&c=d"}, {u"name", u"Grüße"}, {u"", u"-._*~"}}),
            "q=a+b%26c%3Dd&name=Gr%C3%BC%C3%9Fe&=-._*%7E");
}

}  // namespace
