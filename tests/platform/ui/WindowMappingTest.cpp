// Points carried between the client coordinates of windows and the screen, the windows below a window visited in
// order, invalidation, and the work area a test sets.
#include <gtest/gtest.h>

#include <vector>

#include "UiTestSupport.h"
#include "platform/ui/SystemParameters.h"
#include "platform/ui/WindowEnumeration.h"
#include "platform/ui/WindowMapping.h"
#include "platform/ui/WindowPaint.h"

namespace {

using WindowMappingTest = uitest::UiTest;

TEST_F(WindowMappingTest, PointsMoveBetweenAChildTheScreenAndASibling) {
  HWND top = uitest::MakeWindow(u"top", WS_POPUP, nullptr, 0, RECT{100, 200, 500, 600});
  HWND left = uitest::MakeWindow(u"left", WS_CHILD, top, 1, RECT{10, 20, 60, 70});
  HWND right = uitest::MakeWindow(u"right", WS_CHILD, top, 2, RECT{200, 5, 260, 50});
  RECT rect{1, 2, 3, 4};
  EXPECT_EQ(MapWindowPoints(left, nullptr, reinterpret_cast<LPPOINT>(&rect), 2), MAKELONG(110, 220));
  EXPECT_EQ(rect.left, 111);
  EXPECT_EQ(rect.bottom, 224);
  MapWindowPoints(nullptr, top, reinterpret_cast<LPPOINT>(&rect), 2);
  EXPECT_EQ(rect.left, 11);
  EXPECT_EQ(rect.top, 22);
  POINT point{0, 0};
  EXPECT_EQ(MapWindowPoints(left, right, &point, 1), MAKELONG(-190, 15));
  EXPECT_EQ(point.x, -190);
  EXPECT_EQ(point.y, 15);
  DestroyWindow(top);
  SetLastError(0);
  EXPECT_EQ(MapWindowPoints(left, nullptr, &point, 1), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE));
}

TEST_F(WindowMappingTest, ChildWindowsAreVisitedDepthFirstUntilTheVisitorStops) {
  HWND top = uitest::MakeWindow(u"top", WS_POPUP);
  HWND a = uitest::MakeWindow(u"a", WS_CHILD, top, 1);
  HWND inner = uitest::MakeWindow(u"inner", WS_CHILD, a, 3);
  HWND b = uitest::MakeWindow(u"b", WS_CHILD, top, 2);
  struct Visit {
    std::vector<HWND> seen;
    size_t stopAfter;
  };
  const auto record = [](HWND window, LPARAM param) -> BOOL {
    auto* visit = reinterpret_cast<Visit*>(param);
    visit->seen.push_back(window);
    return visit->seen.size() < visit->stopAfter;
  };
  Visit all{{}, 10};
  EXPECT_TRUE(EnumChildWindows(top, record, reinterpret_cast<LPARAM>(&all)));
  EXPECT_EQ(all.seen, (std::vector<HWND>{a, inner, b}));
  Visit two{{}, 2};
  EXPECT_FALSE(EnumChildWindows(top, record, reinterpret_cast<LPARAM>(&two)));
  EXPECT_EQ(two.seen, (std::vector<HWND>{a, inner}));
  Visit none{{}, 10};
  EXPECT_FALSE(EnumChildWindows(b, record, reinterpret_cast<LPARAM>(&none)));
  EXPECT_TRUE(none.seen.empty());
  EXPECT_TRUE(InvalidateRect(a, nullptr, TRUE));
  DestroyWindow(top);
  EXPECT_FALSE(InvalidateRect(a, nullptr, TRUE));
}

TEST(SystemParameters, TheWorkAreaIsTheOneSetLast) {
  RECT area{};
  ASSERT_TRUE(SystemParametersInfoW(SPI_GETWORKAREA, 0, &area, 0));
  EXPECT_EQ(area.right, platform::kDefaultWorkArea.right);
  platform::SetWorkArea(RECT{0, 30, 800, 600});
  ASSERT_TRUE(SystemParametersInfoW(SPI_GETWORKAREA, 0, &area, 0));
  EXPECT_EQ(area.top, 30);
  EXPECT_EQ(area.bottom, 600);
  platform::SetWorkArea(platform::kDefaultWorkArea);
  SetLastError(0);
  EXPECT_FALSE(SystemParametersInfoW(0x0001, 0, &area, 0));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

}  // namespace
