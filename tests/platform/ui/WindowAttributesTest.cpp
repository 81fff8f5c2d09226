// What a window keeps for others to ask: its font, its small and big icons, the image of a static control.
#include <gtest/gtest.h>

#include "UiTestSupport.h"
#include "platform/mfc/CStatic.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Gdi.h"
#include "platform/ui/Images.h"

namespace {

using WindowAttributesTest = uitest::UiTest;

TEST_F(WindowAttributesTest, AWindowKeepsTheFontItWasGiven) {
  HWND window = uitest::MakeWindow();
  EXPECT_EQ(SendMessageW(window, WM_GETFONT, 0, 0), 0);
  LOGFONTW description{};
  HFONT font = CreateFontIndirectW(&description);
  SendMessageW(window, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
  EXPECT_EQ(reinterpret_cast<HFONT>(SendMessageW(window, WM_GETFONT, 0, 0)), font);
  DestroyWindow(window);
  DeleteObject(font);
}

TEST_F(WindowAttributesTest, SmallAndBigIconsAreKeptApart) {
  HWND window = uitest::MakeWindow();
  HICON small = platform::MakeIcon(16, 16);
  HICON big = platform::MakeIcon(32, 32);
  EXPECT_EQ(SendMessageW(window, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(big)), 0);
  EXPECT_EQ(reinterpret_cast<HICON>(SendMessageW(window, WM_GETICON, ICON_SMALL2, 0)), big)
      << "without a small icon ICON_SMALL2 answers the big one";
  EXPECT_EQ(SendMessageW(window, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(small)), 0);
  EXPECT_EQ(reinterpret_cast<HICON>(SendMessageW(window, WM_GETICON, ICON_SMALL, 0)), small);
  EXPECT_EQ(reinterpret_cast<HICON>(SendMessageW(window, WM_GETICON, ICON_BIG, 0)), big);
  EXPECT_EQ(reinterpret_cast<HICON>(SendMessageW(window, WM_SETICON, ICON_BIG, 0)), big) << "answers the old one";
  DestroyWindow(window);
  DestroyIcon(small);
  DestroyIcon(big);
}

TEST_F(WindowAttributesTest, AStaticShowsOneImageAndAnswersTheOldOneOfTheSameType) {
  platform::RegisterDialogClasses();
  HWND parent = uitest::MakeWindow();
  HWND picture = CreateWindowExW(0, u"STATIC", u"", WS_CHILD | SS_BITMAP, 0, 0, 16, 16, parent, nullptr, nullptr,
                                 nullptr);
  CStatic control;
  ASSERT_TRUE(control.SubclassWindow(picture));
  HBITMAP first = platform::MakeBitmap(1, 1, 24, std::vector<BYTE>(4));
  HBITMAP second = platform::MakeBitmap(1, 1, 24, std::vector<BYTE>(4));
  HICON icon = platform::MakeIcon(16, 16);
  EXPECT_EQ(control.SetBitmap(first), nullptr);
  EXPECT_EQ(control.SetBitmap(second), first);
  EXPECT_EQ(control.GetBitmap(), second);
  EXPECT_EQ(control.GetIcon(), nullptr) << "the image shown is a bitmap";
  EXPECT_EQ(control.SetIcon(icon), nullptr);
  EXPECT_EQ(control.GetIcon(), icon);
  EXPECT_EQ(reinterpret_cast<HICON>(SendMessageW(picture, STM_GETICON, 0, 0)), icon);
  control.UnsubclassWindow();
  DestroyWindow(parent);
  DeleteObject(first);
  DeleteObject(second);
  DestroyIcon(icon);
}

}  // namespace
