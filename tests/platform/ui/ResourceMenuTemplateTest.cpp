// The resource generator's menu-template files: written into a resource bundle as RT_MENU templates that LoadMenuW's
// reader makes into the same menus, and files it refuses with the line that is wrong.
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "platform/system/ResourceBundle.h"
#include "platform/ui/Menu.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/TempRoot.h"
#include "tests/support/TestPrograms.h"

namespace {

class ResourceMenuTemplate : public testing::Test {
 protected:
  // Runs the generator on the menu text, making a bundle; its exit status.
  int Run(const std::string& menu) {
    std::ofstream(root_.Path() + "/sample.menu", std::ios::binary) << menu;
    return testsupport::RunShell("python3 " + std::string(ORVEK_SOURCE_DIR) + "/resources/gen_resources.py --bundle " +
                                 Bundle() + " --menu " + root_.Path() + "/sample.menu 2>" + root_.Path() +
                                 "/errors.txt");
  }
  std::string Bundle() const { return root_.Path() + "/SAMPLE.DLL"; }
  std::string Errors() const { return testsupport::ReadWholeFile(root_.Path() + "/errors.txt"); }

  testsupport::TempRoot root_;
};

std::u16string Text(HMENU menu, int position) {
  WCHAR buffer[64] = {};
  const int length = GetMenuStringW(menu, static_cast<UINT>(position), buffer, 64, MF_BYPOSITION);
  return std::u16string(buffer, static_cast<size_t>(length));
}

TEST_F(ResourceMenuTemplate, ATextFileBecomesAMenuWithItsPopupsStatesAndSeparators) {
  ASSERT_EQ(Run("# a sample\n"
                "menu 4711\n"
                "language 0x0407\n"
                "popup \"&Datei\"\n"
                "  item 10 \"\\u00D6ffnen\"\n"
                "  separator\n"
                "  popup \"Zuletzt\" MF_GRAYED\n"
                "    item 11 \"Eins\" MF_CHECKED|MF_GRAYED\n"
                "  end\n"
                "end\n"
                "item 12 \"Hilfe \\\"?\\\"\"\n"),
            0)
      << Errors();
  const std::unique_ptr<platform::ResourceBundle> bundle = platform::ReadResourceBundle(Bundle());
  ASSERT_NE(bundle, nullptr);
  ASSERT_EQ(bundle->entries.size(), 1u);
  const platform::ResourceEntry& entry = bundle->entries[0];
  EXPECT_EQ(entry.type.number, 4);
  EXPECT_EQ(entry.name.number, 4711);
  EXPECT_EQ(entry.language, 0x0407);
  const HMENU bar = platform::ReadMenuTemplate(entry.data, entry.size);
  ASSERT_NE(bar, nullptr);
  ASSERT_EQ(GetMenuItemCount(bar), 2);
  EXPECT_EQ(Text(bar, 0), u"&Datei");
  EXPECT_EQ(Text(bar, 1), u"Hilfe \"?\"");
  EXPECT_EQ(GetMenuItemID(bar, 1), 12u);
  const HMENU file = GetSubMenu(bar, 0);
  ASSERT_EQ(GetMenuItemCount(file), 3);
  EXPECT_EQ(Text(file, 0), u"Öffnen");
  EXPECT_EQ(GetMenuItemID(file, 0), 10u);
  EXPECT_EQ(GetMenuState(file, 1, MF_BYPOSITION), MF_SEPARATOR);
  EXPECT_EQ(GetMenuState(file, 2, MF_BYPOSITION), MF_POPUP | MF_GRAYED | 1u << 8);
  EXPECT_EQ(GetMenuState(bar, 11, MF_BYCOMMAND), MF_CHECKED | MF_GRAYED);
  DestroyMenu(bar);
}

TEST_F(ResourceMenuTemplate, FilesThatAreNotWholeAreRefusedWithTheirLine) {
  const struct {
    const char* text;
    const char* error;
  } cases[] = {
      {"popup \"x\"\n", "sample.menu:1: a menu template begins with menu ID"},
      {"menu 1\n", "a menu holds at least one item"},
      {"menu 1\npopup \"x\"\nitem 2 \"y\"\n", "sample.menu:2: a popup without its end"},
      {"menu 1\npopup \"x\"\nend\n", "sample.menu:2: a popup holds at least one item"},
      {"menu 1\nitem 2 \"y\" MF_BOLD\n", "sample.menu:2: unknown menu flag 'MF_BOLD'"},
      {"menu 1\nitem 0 \"y\"\n", "sample.menu:2: 0 is outside 1..65535"},
      {"menu 1\nend\n", "sample.menu:2: unknown or malformed statement 'end'"},
      {"menu 1\nitem 2 y\n", "sample.menu:2: expected a quoted text"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Run(c.text), 1) << c.text;
    EXPECT_NE(Errors().find(c.error), std::string::npos) << c.text << " gave " << Errors();
  }
}

}  // namespace
