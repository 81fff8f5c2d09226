// The progress bar control and its class-library object: a position kept within its range, the old values each
// change answers, and the range read back either way.
#include <gtest/gtest.h>

#include "UiTestSupport.h"
#include "platform/mfc/CProgressCtrl.h"
#include "platform/ui/ProgressBar.h"

namespace {

class ProgressBarTest : public uitest::UiTest {
 protected:
  void SetUp() override {
    uitest::UiTest::SetUp();
    // The class has to be registered before CreateWindowExW can find it by name.
    platform::RegisterProgressBarClass();
    parent_ = uitest::MakeWindow(u"parent");
    bar_ = CreateWindowExW(0, PROGRESS_CLASSW, u"", WS_CHILD | WS_VISIBLE, 0, 0, 100, 10, parent_, nullptr, nullptr,
                           nullptr);
    ASSERT_NE(bar_, nullptr);
  }
  void TearDown() override {
    DestroyWindow(parent_);
    uitest::UiTest::TearDown();
  }
  int Pos() const { return static_cast<int>(SendMessageW(bar_, PBM_GETPOS, 0, 0)); }

  HWND parent_ = nullptr;
  HWND bar_ = nullptr;
};

TEST_F(ProgressBarTest, APositionStaysWithinTheRangeAndEachChangeAnswersTheOldOne) {
  // With wParam FALSE, PBM_GETRANGE answers the upper limit; with TRUE, the lower one.
  EXPECT_EQ(SendMessageW(bar_, PBM_GETRANGE, FALSE, 0), 100) << "a new bar runs from 0 to 100";
  EXPECT_EQ(SendMessageW(bar_, PBM_SETRANGE, 0, MAKELPARAM(0, 1000)), MAKELPARAM(0, 100));
  struct Case {
    int set;
    int answered;
    int kept;
  };
  // The position carries over from row to row. Setting 1200 answers the previous 500 and is cut to
  // 1000; setting -3 then answers that 1000 and is raised to 0.
  const Case cases[] = {{500, 0, 500}, {1200, 500, 1000}, {-3, 1000, 0}, {999, 0, 999}};
  for (const Case& c : cases) {
    EXPECT_EQ(SendMessageW(bar_, PBM_SETPOS, static_cast<WPARAM>(c.set), 0), c.answered) << c.set;
    EXPECT_EQ(Pos(), c.kept) << c.set;
  }
  SendMessageW(bar_, PBM_SETRANGE32, 10, 20);
  EXPECT_EQ(Pos(), 20) << "a narrower range pulls the position in";
  // A delta also answers the old position: 20 is returned and 20 - 5 = 15 is kept.
  EXPECT_EQ(SendMessageW(bar_, PBM_DELTAPOS, static_cast<WPARAM>(-5), 0), 20);
  EXPECT_EQ(Pos(), 15);
  PBRANGE range{};
  EXPECT_EQ(SendMessageW(bar_, PBM_GETRANGE, TRUE, reinterpret_cast<LPARAM>(&range)), 10);
  EXPECT_EQ(range.iLow, 10);
  EXPECT_EQ(range.iHigh, 20);
}

TEST_F(ProgressBarTest, TheClassLibraryObjectDrivesTheBoundBar) {
  CProgressCtrl control;
  ASSERT_TRUE(control.SubclassWindow(bar_));
  control.SetRange32(0, 1000);
  EXPECT_EQ(control.SetPos(250), 0);
  EXPECT_EQ(control.GetPos(), 250);
  // The starting value -1 is neither limit, so an output left unwritten would be noticed.
  int lower = -1;
  int upper = -1;
  control.GetRange(lower, upper);
  EXPECT_EQ(lower, 0);
  EXPECT_EQ(upper, 1000);
  // The window lives on until TearDown, so it is detached before the local control object goes out
  // of scope.
  control.UnsubclassWindow();
}

}  // namespace
