// The resources of the browser windows: the stand-in library SHDOCLC.DLL beside the component with the page context
// menus (one popup a kind of context menu, the encoding entry at position 1), and the component's menu-button
// picture and the texts of the news-feed menu.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/mfc/AfxResource.h"
#include "platform/system/Module.h"
#include "platform/system/Resources.h"
#include "platform/types/LastError.h"
#include "platform/ui/Gdi.h"
#include "platform/ui/Images.h"
#include "platform/ui/Menu.h"

namespace {

constexpr WORD kPageMenus = 24641;
constexpr WORD kMenuButtonBitmap = 12298;
// The kinds of context menu the browser names, by number: default, picture, control, table, selected text, link,
// unknown.
constexpr int kContextMenuKinds = 7;

std::u16string Text(HMENU menu, int position) {
  WCHAR buffer[128] = {};
  const int length = GetMenuStringW(menu, static_cast<UINT>(position), buffer, 128, MF_BYPOSITION);
  return std::u16string(buffer, static_cast<size_t>(length));
}

TEST(ComponentMenus, ThePageLibraryHoldsOnePopupForEachKindWithTheEncodingEntrySecond) {
  const HMODULE library = LoadLibraryW(u"SHDOCLC.DLL");
  ASSERT_NE(library, nullptr) << GetLastError();
  const HMENU menus = LoadMenuW(library, MAKEINTRESOURCEW(kPageMenus));
  ASSERT_NE(menus, nullptr) << GetLastError();
  ASSERT_EQ(GetMenuItemCount(menus), kContextMenuKinds);
  const std::vector<std::u16string> titles = {u"Standard",    u"Bild", u"Steuerelement", u"Tabelle",
                                              u"Textauswahl", u"Link", u"Unbekannt"};
  for (int kind = 0; kind < kContextMenuKinds; ++kind) {
    EXPECT_EQ(Text(menus, kind), titles[static_cast<size_t>(kind)]);
    const HMENU page = GetSubMenu(menus, kind);
    ASSERT_NE(page, nullptr) << kind;
    ASSERT_GE(GetMenuItemCount(page), 3) << kind;
    EXPECT_EQ(Text(page, 1), u"&Codierung") << kind;
    EXPECT_EQ(GetSubMenu(page, 1), nullptr) << kind;
    EXPECT_EQ(GetMenuState(page, 2, MF_BYPOSITION), MF_SEPARATOR) << kind;
    for (int position = 0; position < GetMenuItemCount(page); ++position) {
      if (GetMenuState(page, static_cast<UINT>(position), MF_BYPOSITION) == MF_SEPARATOR) continue;
      EXPECT_NE(GetMenuItemID(page, position), 0u) << kind << "/" << position;
    }
  }
  EXPECT_EQ(GetSubMenu(menus, kContextMenuKinds), nullptr);
  EXPECT_TRUE(DestroyMenu(menus));
  EXPECT_EQ(FindResourceW(library, MAKEINTRESOURCEW(kPageMenus + 1), RT_MENU), nullptr);
  EXPECT_TRUE(FreeLibrary(library));
}

TEST(ComponentMenus, TheMenuButtonPictureLoadsTransparentAtItsSize) {
  HANDLE image = LoadImageW(AfxGetResourceHandle(), MAKEINTRESOURCEW(kMenuButtonBitmap), IMAGE_BITMAP, 0, 0,
                            LR_LOADTRANSPARENT);
  ASSERT_NE(image, nullptr);
  BITMAP info{};
  ASSERT_EQ(GetObjectW(image, sizeof info, &info), static_cast<int>(sizeof info));
  EXPECT_EQ(info.bmWidth, 24);
  EXPECT_EQ(info.bmHeight, 24);
  EXPECT_TRUE(DeleteObject(image));
}

TEST(ComponentMenus, TheNewsFeedMenuTextsAreInTheStringTable) {
  const struct {
    UINT id;
    std::u16string text;
  } cases[] = {{145, u"Keine Werbung anzeigen"}, {146, u"Diese Meldung nicht mehr anzeigen"}};
  for (const auto& c : cases) {
    WCHAR buffer[128] = {};
    const int length = LoadStringW(AfxGetResourceHandle(), c.id, buffer, 128);
    EXPECT_EQ(std::u16string(buffer, static_cast<size_t>(length)), c.text) << c.id;
  }
}

}  // namespace
