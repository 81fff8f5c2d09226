// Menus built in code and from templates: items by position and by command (also inside popup menus), their states,
// the item information calls, what removing and deleting do to a popup menu, and templates that are not whole.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/types/ErrorCodes.h"
#include "platform/types/LastError.h"
#include "platform/ui/Menu.h"
#include "support/MenuTemplateWriter.h"

namespace {

// A scoped menu for the tests.
class OwnedMenu {
 public:
  explicit OwnedMenu(HMENU menu) : menu_(menu) {}
  ~OwnedMenu() {
    if (IsMenu(menu_)) DestroyMenu(menu_);
  }
  OwnedMenu(const OwnedMenu&) = delete;
  OwnedMenu& operator=(const OwnedMenu&) = delete;
  HMENU get() const { return menu_; }

 private:
  HMENU menu_;
};

std::u16string MenuString(HMENU menu, UINT item, UINT flags) {
  WCHAR buffer[64] = {};
  const int length = GetMenuStringW(menu, item, buffer, 64, flags);
  return std::u16string(buffer, static_cast<size_t>(length));
}

// "File" popup: Open (101), separator, Recent popup with Last (103, grayed); then Help (104, checked, last).
std::string SampleTemplate() {
  return testsupport::MenuTemplateBytes(
      {{0, u"&File", 0, {{101, u"&Open", 0, {}}, {}, {0, u"Recent", 0, {{103, u"Last", MF_GRAYED, {}}}}}},
       {104, u"Help", MF_CHECKED, {}}});
}

std::vector<WORD> UnitsOf(const std::string& bytes) {
  std::vector<WORD> units(bytes.size() / 2);
  for (size_t i = 0; i < units.size(); ++i) {
    const auto low = static_cast<unsigned char>(bytes[2 * i]);
    const auto high = static_cast<unsigned char>(bytes[2 * i + 1]);
    units[i] = static_cast<WORD>(low | high << 8);
  }
  return units;
}

TEST(Menus, BuiltInCodeAnswerByPositionAndByCommandInsidePopups) {
  OwnedMenu bar(CreateMenu());
  const HMENU popup = CreatePopupMenu();
  ASSERT_TRUE(AppendMenuW(popup, MF_STRING, 11, u"Eins"));
  ASSERT_TRUE(AppendMenuW(popup, MF_SEPARATOR, 0, nullptr));
  ASSERT_TRUE(AppendMenuW(popup, MF_STRING | MF_GRAYED, 13, u"Drei"));
  ASSERT_TRUE(AppendMenuW(bar.get(), MF_POPUP, reinterpret_cast<UINT_PTR>(popup), u"Datei"));
  ASSERT_TRUE(AppendMenuW(bar.get(), MF_STRING, 20, u"Hilfe"));
  ASSERT_TRUE(InsertMenuW(bar.get(), 0, MF_BYPOSITION | MF_STRING, 30, u"Vorne"));
  ASSERT_TRUE(InsertMenuW(bar.get(), 13, MF_BYCOMMAND | MF_STRING, 12, u"Zwei"));

  EXPECT_EQ(GetMenuItemCount(bar.get()), 3);
  EXPECT_EQ(GetMenuItemID(bar.get(), 0), 30u);
  EXPECT_EQ(GetMenuItemID(bar.get(), 1), static_cast<UINT>(-1));
  EXPECT_EQ(GetSubMenu(bar.get(), 1), popup);
  EXPECT_EQ(GetSubMenu(bar.get(), 0), nullptr);
  EXPECT_EQ(GetMenuItemCount(popup), 4);
  EXPECT_EQ(MenuString(popup, 2, MF_BYPOSITION), u"Zwei");
  EXPECT_EQ(MenuString(bar.get(), 13, MF_BYCOMMAND), u"Drei");
  EXPECT_EQ(GetMenuStringW(bar.get(), 20, nullptr, 0, MF_BYCOMMAND), 5);
  EXPECT_EQ(GetMenuState(bar.get(), 13, MF_BYCOMMAND), MF_GRAYED);
  EXPECT_EQ(GetMenuState(popup, 1, MF_BYPOSITION), MF_SEPARATOR);
  EXPECT_EQ(GetMenuState(bar.get(), 1, MF_BYPOSITION), MF_POPUP | 4u << 8);
  EXPECT_EQ(GetMenuState(bar.get(), 99, MF_BYCOMMAND), static_cast<UINT>(-1));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MENU_ITEM_NOT_FOUND));
}

TEST(Menus, EnableAndCheckAnswerTheStateBefore) {
  OwnedMenu menu(CreatePopupMenu());
  AppendMenuW(menu.get(), MF_STRING, 5, u"Fünf");
  EXPECT_EQ(EnableMenuItem(menu.get(), 5, MF_BYCOMMAND | MF_GRAYED), static_cast<BOOL>(MF_ENABLED));
  EXPECT_EQ(EnableMenuItem(menu.get(), 0, MF_BYPOSITION | MF_ENABLED), static_cast<BOOL>(MF_GRAYED));
  EXPECT_EQ(CheckMenuItem(menu.get(), 5, MF_CHECKED), static_cast<DWORD>(MF_UNCHECKED));
  EXPECT_EQ(CheckMenuItem(menu.get(), 5, MF_UNCHECKED), static_cast<DWORD>(MF_CHECKED));
  EXPECT_EQ(EnableMenuItem(menu.get(), 6, MF_GRAYED), -1);
  EXPECT_EQ(CheckMenuItem(menu.get(), 6, MF_CHECKED), static_cast<DWORD>(-1));
  EXPECT_EQ(GetMenuState(menu.get(), 5, MF_BYCOMMAND), MF_ENABLED);
}

TEST(Menus, ModifyReplacesTheItemAndDestroysAPopupItHad) {
  OwnedMenu menu(CreatePopupMenu());
  const HMENU popup = CreatePopupMenu();
  AppendMenuW(menu.get(), MF_POPUP, reinterpret_cast<UINT_PTR>(popup), u"Unten");
  ASSERT_TRUE(ModifyMenuW(menu.get(), 0, MF_BYPOSITION | MF_STRING | MF_CHECKED, 7, u"Sieben"));
  EXPECT_FALSE(IsMenu(popup));
  EXPECT_EQ(GetMenuItemID(menu.get(), 0), 7u);
  EXPECT_EQ(MenuString(menu.get(), 7, MF_BYCOMMAND), u"Sieben");
  EXPECT_EQ(GetMenuState(menu.get(), 7, MF_BYCOMMAND), MF_CHECKED);
  EXPECT_FALSE(ModifyMenuW(menu.get(), 8, MF_BYCOMMAND, 9, u"x"));
}

TEST(Menus, RemoveKeepsThePopupDeleteAndDestroyTakeItAlong) {
  OwnedMenu menu(CreatePopupMenu());
  const HMENU kept = CreatePopupMenu();
  const HMENU gone = CreatePopupMenu();
  const HMENU inner = CreatePopupMenu();
  AppendMenuW(gone, MF_POPUP, reinterpret_cast<UINT_PTR>(inner), u"Innen");
  AppendMenuW(menu.get(), MF_POPUP, reinterpret_cast<UINT_PTR>(kept), u"A");
  AppendMenuW(menu.get(), MF_POPUP, reinterpret_cast<UINT_PTR>(gone), u"B");
  ASSERT_TRUE(RemoveMenu(menu.get(), 0, MF_BYPOSITION));
  EXPECT_TRUE(IsMenu(kept));
  ASSERT_TRUE(DeleteMenu(menu.get(), 0, MF_BYPOSITION));
  EXPECT_FALSE(IsMenu(gone));
  EXPECT_FALSE(IsMenu(inner));
  EXPECT_EQ(GetMenuItemCount(menu.get()), 0);
  EXPECT_FALSE(RemoveMenu(menu.get(), 0, MF_BYPOSITION));

  AppendMenuW(menu.get(), MF_POPUP, reinterpret_cast<UINT_PTR>(kept), u"A");
  ASSERT_TRUE(DestroyMenu(menu.get()));
  EXPECT_FALSE(IsMenu(kept));
  EXPECT_FALSE(DestroyMenu(menu.get()));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_MENU_HANDLE));
  EXPECT_EQ(GetMenuItemCount(menu.get()), -1);
}

TEST(Menus, APopupItemNeedsAMenu) {
  OwnedMenu menu(CreatePopupMenu());
  EXPECT_FALSE(AppendMenuW(menu.get(), MF_POPUP, 0x1234, u"x"));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_MENU_HANDLE));
  EXPECT_FALSE(AppendMenuW(nullptr, MF_STRING, 1, u"x"));
  EXPECT_EQ(GetMenuItemCount(menu.get()), 0);
}

TEST(Menus, ItemInformationAttachesAPopupAndReadsTexts) {
  OwnedMenu menu(CreatePopupMenu());
  const HMENU encodings = CreatePopupMenu();
  AppendMenuW(encodings, MF_STRING, 900, u"UTF-8");
  MENUITEMINFOW info{};
  info.cbSize = sizeof info;
  info.fMask = MIIM_ID | MIIM_STRING | MIIM_STATE | MIIM_DATA;
  info.wID = 42;
  info.fState = MFS_CHECKED;
  info.dwItemData = 77;
  info.dwTypeData = const_cast<LPWSTR>(u"Codierung");
  ASSERT_TRUE(InsertMenuItemW(menu.get(), 0, TRUE, &info));

  MENUITEMINFOW attach{};
  attach.cbSize = sizeof attach;
  attach.fMask = MIIM_SUBMENU;
  attach.hSubMenu = encodings;
  ASSERT_TRUE(SetMenuItemInfoW(menu.get(), 42, FALSE, &attach));
  EXPECT_EQ(GetSubMenu(menu.get(), 0), encodings);

  WCHAR text[5] = {};
  MENUITEMINFOW read{};
  read.cbSize = sizeof read;
  read.fMask = MIIM_ID | MIIM_STRING | MIIM_STATE | MIIM_DATA | MIIM_SUBMENU;
  read.dwTypeData = text;
  read.cch = 5;
  ASSERT_TRUE(GetMenuItemInfoW(menu.get(), 0, TRUE, &read));
  EXPECT_EQ(read.wID, 42u);
  EXPECT_EQ(read.fState, MFS_CHECKED);
  EXPECT_EQ(read.dwItemData, 77u);
  EXPECT_EQ(read.hSubMenu, encodings);
  EXPECT_EQ(std::u16string(text), u"Codi");
  EXPECT_EQ(read.cch, 4u);
  read.dwTypeData = nullptr;
  ASSERT_TRUE(GetMenuItemInfoW(menu.get(), 0, TRUE, &read));
  EXPECT_EQ(read.cch, 9u);

  read.cbSize = 12;
  EXPECT_FALSE(GetMenuItemInfoW(menu.get(), 0, TRUE, &read));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

TEST(MenuTemplates, ATemplateBecomesAMenuBarWithItsPopupsAndStates) {
  const std::vector<WORD> units = UnitsOf(SampleTemplate());
  OwnedMenu bar(platform::ReadMenuTemplate(units.data(), units.size() * 2));
  ASSERT_NE(bar.get(), nullptr);
  ASSERT_EQ(GetMenuItemCount(bar.get()), 2);
  const HMENU file = GetSubMenu(bar.get(), 0);
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(MenuString(bar.get(), 0, MF_BYPOSITION), u"&File");
  ASSERT_EQ(GetMenuItemCount(file), 3);
  EXPECT_EQ(GetMenuItemID(file, 0), 101u);
  EXPECT_EQ(GetMenuState(file, 1, MF_BYPOSITION), MF_SEPARATOR);
  const HMENU recent = GetSubMenu(file, 2);
  ASSERT_NE(recent, nullptr);
  EXPECT_EQ(GetMenuState(recent, 0, MF_BYPOSITION), MF_GRAYED);
  EXPECT_EQ(GetMenuState(bar.get(), 104, MF_BYCOMMAND), MF_CHECKED);
  EXPECT_EQ(MenuString(bar.get(), 103, MF_BYCOMMAND), u"Last");

  OwnedMenu indirect(LoadMenuIndirectW(units.data()));
  EXPECT_EQ(GetMenuItemCount(indirect.get()), 2);
}

TEST(MenuTemplates, ATemplateThatIsNotWholeMakesNoMenu) {
  const std::vector<WORD> whole = UnitsOf(SampleTemplate());
  struct Case {
    const char* what;
    std::vector<WORD> units;
  };
  std::vector<Case> cases = {
      {"empty", {}},
      {"header only", {0, 0}},
      {"extended version", {1, 4, 0, 0}},
      {"offset past the end", {0, 40}},
      {"no last item", {0, 0, 0, 5, 'a', 0}},
      {"text without end", {0, 0, MF_END, 5, 'a'}},
      {"popup without items", {0, 0, MF_POPUP | MF_END, 'p', 0}},
  };
  std::vector<WORD> trailing = whole;
  trailing.push_back(0);
  cases.push_back({"bytes after the last item", trailing});
  for (size_t cut = 1; cut < whole.size(); cut += 3) {
    cases.push_back({"cut short", std::vector<WORD>(whole.begin(), whole.begin() + static_cast<ptrdiff_t>(cut))});
  }
  for (const Case& c : cases) {
    SetLastError(0);
    EXPECT_EQ(platform::ReadMenuTemplate(c.units.data(), c.units.size() * 2), nullptr) << c.what;
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_DATA)) << c.what;
  }
}

TEST(MenuTemplates, AModuleWithoutTheMenuAnswersTheResourceError) {
  SetLastError(0);
  EXPECT_EQ(LoadMenuW(nullptr, MAKEINTRESOURCEW(1)), nullptr);
  EXPECT_NE(GetLastError(), 0u);
}

}  // namespace
