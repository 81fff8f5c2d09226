// The trackbar control: range and position kept within each other, tick counts, and the keys that move it, each
// move reported to the parent as WM_HSCROLL (WM_VSCROLL when vertical) with TB_ENDTRACK when the key is let go.
#include <gtest/gtest.h>

#include <vector>

#include "UiTestSupport.h"
#include "platform/ui/Controls.h"
#include "platform/ui/KeyState.h"
#include "platform/ui/Trackbar.h"

namespace {

class TrackbarTest : public uitest::UiTest {
 protected:
  void SetUp() override {
    uitest::UiTest::SetUp();
    platform::RegisterTrackbarClass();
    parent_ = uitest::MakeWindow(u"parent");
  }
  void TearDown() override {
    DestroyWindow(parent_);
    uitest::UiTest::TearDown();
  }

  HWND Make(DWORD style = 0) {
    return CreateWindowExW(0, TRACKBAR_CLASSW, u"", WS_CHILD | WS_VISIBLE | style, 0, 0, 100, 20, parent_,
                           reinterpret_cast<HMENU>(static_cast<UINT_PTR>(7)), nullptr, nullptr);
  }
  static LONG Pos(HWND trackbar) { return static_cast<LONG>(SendMessageW(trackbar, TBM_GETPOS, 0, 0)); }

  // The scroll messages the parent received from the trackbar: (message, code, position word).
  struct Scroll {
    UINT message;
    WORD code;
    WORD position;
    bool operator==(const Scroll&) const = default;
  };
  std::vector<Scroll> Scrolls(HWND trackbar) const {
    std::vector<Scroll> scrolls;
    for (const uitest::Call& call : uitest::Log().Calls()) {
      if (call.window != parent_ || (call.message != WM_HSCROLL && call.message != WM_VSCROLL)) continue;
      EXPECT_EQ(reinterpret_cast<HWND>(call.lParam), trackbar);
      scrolls.push_back({call.message, LOWORD(call.wParam), HIWORD(call.wParam)});
    }
    return scrolls;
  }

  HWND parent_ = nullptr;
};

TEST_F(TrackbarTest, StartsAtZeroOfAHundredAndKeepsThePositionInTheRange) {
  const HWND trackbar = Make();
  ASSERT_NE(trackbar, nullptr);
  EXPECT_EQ(SendMessageW(trackbar, TBM_GETRANGEMIN, 0, 0), 0);
  EXPECT_EQ(SendMessageW(trackbar, TBM_GETRANGEMAX, 0, 0), 100);
  EXPECT_EQ(Pos(trackbar), 0);
  SendMessageW(trackbar, TBM_SETRANGE, FALSE, MAKELPARAM(2, 64));
  EXPECT_EQ(Pos(trackbar), 2) << "moved into the new range";
  for (const auto& [asked, kept] : std::vector<std::pair<LONG, LONG>>{{32, 32}, {100, 64}, {1, 2}, {-5, 2}, {64, 64}}) {
    SendMessageW(trackbar, TBM_SETPOS, TRUE, asked);
    EXPECT_EQ(Pos(trackbar), kept) << asked;
  }
  SendMessageW(trackbar, TBM_SETRANGEMAX, TRUE, 40);
  EXPECT_EQ(Pos(trackbar), 40);
  SendMessageW(trackbar, TBM_SETRANGEMIN, TRUE, 45);
  EXPECT_EQ(SendMessageW(trackbar, TBM_GETRANGEMIN, 0, 0), 45);
  EXPECT_EQ(Pos(trackbar), 45) << "a minimum above the maximum wins";
}

TEST_F(TrackbarTest, TicksFollowTheFrequencyWithAutomaticTicks) {
  const HWND automatic = Make(TBS_AUTOTICKS | TBS_BOTH);
  SendMessageW(automatic, TBM_SETRANGE, FALSE, MAKELPARAM(2, 64));
  SendMessageW(automatic, TBM_SETTICFREQ, 2, 0);
  EXPECT_EQ(SendMessageW(automatic, TBM_GETNUMTICS, 0, 0), 32) << "2, 4, ... 64";
  SendMessageW(automatic, TBM_SETTICFREQ, 5, 0);
  EXPECT_EQ(SendMessageW(automatic, TBM_GETNUMTICS, 0, 0), 14) << "2, 7, ... 62 and the end";
  EXPECT_EQ(SendMessageW(Make(), TBM_GETNUMTICS, 0, 0), 2) << "only the ends";
  EXPECT_EQ(SendMessageW(Make(TBS_NOTICKS), TBM_GETNUMTICS, 0, 0), 0);
}

TEST_F(TrackbarTest, KeysMoveThePositionAndTellTheParent) {
  const HWND trackbar = Make();
  SendMessageW(trackbar, TBM_SETRANGE, FALSE, MAKELPARAM(2, 64));
  SendMessageW(trackbar, TBM_SETPOS, TRUE, 10);
  EXPECT_EQ(SendMessageW(trackbar, TBM_SETPAGESIZE, 0, 8), 20) << "the previous page size";
  struct Step {
    WPARAM key;
    LONG position;
    WORD code;
  };
  const Step steps[] = {{VK_RIGHT, 11, TB_LINEDOWN}, {VK_DOWN, 12, TB_LINEDOWN}, {VK_LEFT, 11, TB_LINEUP},
                        {VK_UP, 10, TB_LINEUP},      {VK_NEXT, 18, TB_PAGEDOWN}, {VK_PRIOR, 10, TB_PAGEUP},
                        {VK_END, 64, TB_BOTTOM},     {VK_RIGHT, 64, TB_LINEDOWN}, {VK_HOME, 2, TB_TOP},
                        {VK_PRIOR, 2, TB_PAGEUP}};
  std::vector<Scroll> expected;
  for (const Step& step : steps) {
    SendMessageW(trackbar, WM_KEYDOWN, step.key, 0);
    EXPECT_EQ(Pos(trackbar), step.position) << step.key;
    SendMessageW(trackbar, WM_KEYUP, step.key, 0);
    expected.push_back({WM_HSCROLL, step.code, 0});
    expected.push_back({WM_HSCROLL, TB_ENDTRACK, 0});
  }
  EXPECT_EQ(Scrolls(trackbar), expected);
}

TEST_F(TrackbarTest, AVerticalTrackbarReportsVerticalScrollsAndOtherKeysPassBy) {
  const HWND trackbar = Make(TBS_VERT);
  SendMessageW(trackbar, TBM_SETLINESIZE, 0, 5);
  SendMessageW(trackbar, WM_KEYDOWN, VK_DOWN, 0);
  EXPECT_EQ(Pos(trackbar), 5);
  SendMessageW(trackbar, WM_KEYDOWN, 'A', 0);
  SendMessageW(trackbar, WM_KEYUP, 'A', 0);
  EXPECT_EQ(Scrolls(trackbar), (std::vector<Scroll>{{WM_VSCROLL, TB_LINEDOWN, 0}}));
  EXPECT_EQ(SendMessageW(trackbar, WM_GETDLGCODE, 0, 0), static_cast<LRESULT>(DLGC_WANTARROWS));
}

}  // namespace
