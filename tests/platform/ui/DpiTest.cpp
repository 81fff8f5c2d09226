// The display's resolution: 96 until it is set, answered alike by the display's and the windows' contexts and the
// DPI calls, and MulDiv, which scales sizes by it.
#include <gtest/gtest.h>

#include <climits>

#include "UiTestSupport.h"
#include "platform/ui/DeviceContext.h"
#include "platform/ui/Dpi.h"

namespace {

class Dpi : public uitest::UiTest {
 protected:
  void TearDown() override {
    platform::SetDisplayDpi(0, 0);
    uitest::UiTest::TearDown();
  }
};

TEST_F(Dpi, NinetySixUntilSetThenWhatWasSetEverywhere) {
  const HWND window = uitest::MakeWindow(u"dpi");
  struct Case {
    UINT x, y;
    int expectX, expectY;
  };
  for (const Case& c : {Case{0, 0, 96, 96}, Case{120, 120, 120, 120}, Case{144, 192, 144, 192}, Case{0, 0, 96, 96}}) {
    platform::SetDisplayDpi(c.x, c.y);
    const HDC display = CreateDCW(u"DISPLAY", nullptr, nullptr, nullptr);
    ASSERT_NE(display, nullptr);
    EXPECT_EQ(GetDeviceCaps(display, LOGPIXELSX), c.expectX);
    EXPECT_EQ(GetDeviceCaps(display, LOGPIXELSY), c.expectY);
    EXPECT_TRUE(DeleteDC(display));
    const HDC client = GetDC(window);
    EXPECT_EQ(GetDeviceCaps(client, LOGPIXELSY), c.expectY);
    EXPECT_EQ(ReleaseDC(window, client), 1);
    EXPECT_EQ(GetDpiForWindow(window), static_cast<UINT>(c.expectX));
    EXPECT_EQ(GetDpiForSystem(), static_cast<UINT>(c.expectX));
  }
  DestroyWindow(window);
}

TEST_F(Dpi, ContextsThatAreNotOutAnswerNothing) {
  EXPECT_EQ(CreateDCW(u"PRINTER", nullptr, nullptr, nullptr), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  const HDC screen = GetDC(nullptr);
  ASSERT_NE(screen, nullptr);
  EXPECT_EQ(GetDeviceCaps(screen, 12), 0);
  EXPECT_FALSE(DeleteDC(screen));
  EXPECT_EQ(ReleaseDC(nullptr, screen), 1);
  EXPECT_EQ(ReleaseDC(nullptr, screen), 0);
  EXPECT_EQ(GetDeviceCaps(screen, LOGPIXELSX), 0);
  EXPECT_EQ(GetDC(reinterpret_cast<HWND>(0x4321)), nullptr);
  EXPECT_EQ(GetDpiForWindow(nullptr), 0u);
}

TEST(MulDiv, RoundsHalfAwayFromZeroAndFailsOutsideThirtyTwoBits) {
  struct Case {
    int number, numerator, denominator, expect;
  };
  for (const Case& c : {Case{350, 120, 96, 438}, Case{284, 144, 96, 426}, Case{5, 1, 2, 3}, Case{-5, 1, 2, -3},
                        Case{5, -1, 2, -3}, Case{5, 1, -2, -3}, Case{-5, -1, -2, -3}, Case{7, 1, 3, 2},
                        Case{INT_MAX, 2, 2, INT_MAX}, Case{INT_MAX, 2, 1, -1}, Case{1, 1, 0, -1},
                        Case{INT_MIN, 1, 1, INT_MIN}}) {
    EXPECT_EQ(MulDiv(c.number, c.numerator, c.denominator), c.expect)
        << c.number << " * " << c.numerator << " / " << c.denominator;
  }
}

}  // namespace
