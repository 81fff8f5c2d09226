// The component's own pages, style sheet, pictures, lock bitmap and dialog icon, as its resource table carries them:
// found by name without regard to case, loaded as images, and pages that hold their placeholders and command block.
#include <gtest/gtest.h>

#include <string>

#include "platform/mfc/AfxResource.h"
#include "platform/system/Resources.h"
#include "platform/ui/Gdi.h"
#include "platform/ui/Images.h"

namespace {

// Numeric resource ids, which must agree with the resource table; MAKEINTRESOURCEW passes them
// where a name is expected.
constexpr WORD kLockBitmap = 12212;
constexpr WORD kDialogIcon = 12205;

// The resource's bytes as 8-bit text; empty when it is missing.
std::string Resource(LPCWSTR name, LPCWSTR type) {
  // Resource data has no terminating zero, so the length comes from SizeofResource. Copying by
  // length also keeps zero bytes inside pictures and bitmaps. The locked memory belongs to the
  // module and is not released here.
  HMODULE module = AfxGetResourceHandle();
  HRSRC found = FindResourceW(module, name, type);
  if (found == nullptr) return {};
  const auto* data = static_cast<const char*>(LockResource(LoadResource(module, found)));
  return std::string(data, SizeofResource(module, found));
}

// The XML of a page's command block: the hexadecimal digits after the marker up to the next "#".
std::string CommandBlock(const std::string& page) {
  const std::string marker = "<!-- ORVEK-QSAEMBED-V1#";
  const size_t start = page.find(marker);
  if (start == std::string::npos) return {};
  std::string xml;
  // Holds the first digit of a pair, or -1 when a new pair begins. For "3c" the 3 is kept, then 3
  // * 16 + 12 = 60 is appended, which is "<".
  int high = -1;
  for (size_t i = start + marker.size(); i < page.size() && page[i] != '#'; ++i) {
    const char c = page[i];
    const int digit = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
    // Characters other than digits and lower-case a to f, such as line breaks, are passed over
    // without disturbing a half-read pair. A single digit left at the end is dropped.
    if (digit < 0) continue;
    if (high < 0) {
      high = digit;
    } else {
      xml.push_back(static_cast<char>(high * 16 + digit));
      high = -1;
    }
  }
  return xml;
}

TEST(ComponentFiles, PagesAreFoundByNameWithoutRegardToCase) {
  for (LPCWSTR name : {u"start.htm", u"START.HTM", u"Do_Close.html", u"error_qsa_no_connect.html",
                       u"error_qsa_extended.html", u"error_qsa_number.html", u"error_qsa_fallback.html"}) {
    const std::string page = Resource(name, RT_HTML);
    EXPECT_NE(page.find("<html>"), std::string::npos);
  }
  EXPECT_TRUE(Resource(u"missing.html", RT_HTML).empty());
}

TEST(ComponentFiles, TheStartPageGreetsAndSizesTheBrowser) {
  const std::string page = Resource(u"start.htm", RT_HTML);
  EXPECT_NE(page.find("Bitte haben Sie einen Moment Geduld,"), std::string::npos);
  EXPECT_NE(page.find("Ihr ORVEK Online Album wird initialisiert..."), std::string::npos);
  const std::string block = CommandBlock(page);
  // Searching backwards from position 0 can match only at the very start, so this checks that the
  // block begins with the XML declaration.
  EXPECT_EQ(block.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>", 0), 0u);
  EXPECT_NE(block.find("<action value=\"resize\" width=\"590\" height=\"390\"/>"), std::string::npos);
  EXPECT_NE(block.find("<action value=\"iehandler\" name=\"DOCHOSTUIFLAG_SCROLL_NO\" status=\"1\"/>"),
            std::string::npos);
}

TEST(ComponentFiles, TheClosingPageHoldsOnlyTheCloseCommand) {
  const std::string block = CommandBlock(Resource(u"do_close.html", RT_HTML));
  EXPECT_NE(block.find("<action value=\"close\"/>"), std::string::npos);
  // The closing page must not change the window's size before it closes.
  EXPECT_EQ(block.find("resize"), std::string::npos);
}

TEST(ComponentFiles, ErrorPagesCarryTheirArgumentsTheModulesFilesAndTheCloseForm) {
  struct Case {
    LPCWSTR name;
    const char* heading;
    const char* size;
  };
  const Case cases[] = {
      {u"error_qsa_no_connect.html", "Keine Serververbindung!", "width=\"570\" height=\"370\""},
      {u"error_qsa_extended.html", "Fehler!", "width=\"590\" height=\"390\""},
      {u"error_qsa_number.html", "Fehler!", "width=\"590\" height=\"390\""},
      {u"error_qsa_fallback.html", "Fehler!", "width=\"590\" height=\"390\""},
  };
  // The raw resource still holds its placeholders. Exactly the first two arguments may occur,
  // because a third would be left standing in the page. The style sheet and both pictures are
  // addressed through the module placeholder, so they load from the component's own resources.
  for (const Case& c : cases) {
    const std::string page = Resource(c.name, RT_HTML);
    SCOPED_TRACE(c.heading);
    EXPECT_NE(page.find(c.heading), std::string::npos);
    EXPECT_NE(page.find("%%qsa%1%%"), std::string::npos);
    EXPECT_NE(page.find("%%qsa%2%%"), std::string::npos);
    EXPECT_EQ(page.find("%%qsa%3%%"), std::string::npos);
    EXPECT_NE(page.find("res://%%qsa%dll%%/retail.css"), std::string::npos);
    EXPECT_NE(page.find("res://%%qsa%dll%%/attention.gif"), std::string::npos);
    EXPECT_NE(page.find("res://%%qsa%dll%%/welt.jpg"), std::string::npos);
    EXPECT_NE(page.find("action=\"orvek://close\""), std::string::npos);
    EXPECT_NE(page.find("Fenster schlie&szlig;en"), std::string::npos);
    EXPECT_NE(CommandBlock(page).find(c.size), std::string::npos);
  }
  EXPECT_NE(Resource(u"error_qsa_number.html", RT_HTML)
                .find("Bei der Ausf&uuml;hrung des ORVEK Online Albums ist ein Fehler aufgetreten."),
            std::string::npos);
}

TEST(ComponentFiles, StyleSheetAndPicturesAreKeptAsTheyAre) {
  EXPECT_NE(Resource(u"retail.css", RT_HTML).find("body"), std::string::npos);
  // The first bytes are the formats' signatures, so a picture altered as if it were text would be
  // noticed at its start.
  EXPECT_EQ(Resource(u"attention.gif", RT_HTML).substr(0, 6), "GIF89a");
  EXPECT_EQ(Resource(u"welt.jpg", RT_HTML).substr(0, 3), "\xFF\xD8\xFF");
}

TEST(ComponentFiles, TheLockBitmapLoadsWithoutItsFileHeader) {
  // The info header is 40 bytes long, 0x28, stored with its low byte first. The explicit length of
  // 2 is needed because the second byte is zero and would otherwise end the text.
  EXPECT_EQ(Resource(MAKEINTRESOURCEW(kLockBitmap), RT_BITMAP).substr(0, 2), std::string("\x28\0", 2))
      << "the record begins with the info header's size";
  HANDLE image = LoadImageW(AfxGetResourceHandle(), MAKEINTRESOURCEW(kLockBitmap), IMAGE_BITMAP, 0, 0,
                            LR_LOADMAP3DCOLORS);
  ASSERT_NE(image, nullptr);
  BITMAP info{};
  ASSERT_EQ(GetObjectW(image, sizeof info, &info), static_cast<int>(sizeof info));
  EXPECT_EQ(info.bmWidth, 16);
  EXPECT_EQ(info.bmHeight, 16);
  EXPECT_EQ(info.bmBitsPixel, 24);
  // A row of 16 pixels at 3 bytes each takes 48 bytes, already a multiple of 4, so no padding is
  // added; 16 rows make 768 bytes.
  EXPECT_EQ(platform::BitmapBits(static_cast<HBITMAP>(image)).size(), 16u * 48u);
  EXPECT_TRUE(DeleteObject(image));
}

TEST(ComponentFiles, TheDialogIconOffersItsTwoSizes) {
  // 16 and 32 are the icon's own sizes, while 20 matches neither and has to be produced by
  // scaling.
  for (int asked : {16, 32, 20}) {
    auto icon = static_cast<HICON>(
        LoadImageW(AfxGetResourceHandle(), MAKEINTRESOURCEW(kDialogIcon), IMAGE_ICON, asked, asked, 0));
    ASSERT_NE(icon, nullptr) << asked;
    SIZE size{};
    EXPECT_TRUE(platform::IconSize(icon, &size));
    EXPECT_EQ(size.cx, asked) << "the icon is scaled to the size asked";
    EXPECT_TRUE(DestroyIcon(icon));
    // After DestroyIcon the handle is no longer known, so asking for its size must fail.
    EXPECT_FALSE(platform::IconSize(icon, &size));
  }
  auto actual =
      static_cast<HICON>(LoadImageW(AfxGetResourceHandle(), MAKEINTRESOURCEW(kDialogIcon), IMAGE_ICON, 0, 0, 0));
  SIZE first{};
  EXPECT_TRUE(platform::IconSize(actual, &first));
  EXPECT_EQ(first.cx, 16) << "size 0 is the first picture's";
  DestroyIcon(actual);
  // LoadIconW hands out a shared icon: a second call returns the same handle instead of loading
  // another copy. Such a handle must stay usable for its other holders, which is why destroying it
  // reports success but changes nothing.
  HICON shared = LoadIconW(AfxGetResourceHandle(), MAKEINTRESOURCEW(kDialogIcon));
  ASSERT_NE(shared, nullptr);
  EXPECT_EQ(LoadIconW(AfxGetResourceHandle(), MAKEINTRESOURCEW(kDialogIcon)), shared);
  EXPECT_TRUE(DestroyIcon(shared));
  SIZE size{};
  EXPECT_TRUE(platform::IconSize(shared, &size)) << "a shared icon outlives DestroyIcon";
  EXPECT_EQ(size.cx, kDefaultIconSize);
}

}  // namespace
