// What the central object asks of the album page dialog while it runs: the largest page the screen's work area
// holds, which the engage request reports, and whether a close is queued, which stops transfers through the
// progress wrapper.
#include <gtest/gtest.h>

#include <algorithm>
#include <mutex>
#include <optional>
#include <string>

#include "platform/kernel/Clock.h"
#include "platform/ui/SystemParameters.h"
#include "platform/ui/WindowPlacement.h"
#include "platform/ui/WindowTree.h"
#include "tests/qsa/dialogs/RkQsaDlgTestFixture.h"

namespace {

using qsadlgtest::Answer;
using qsadlgtest::RkQsaDlgTest;

// SYSTEMTIME puts the day of the week before the day of the month, so the 0 stands for Sunday and
// the 27 is the day.
constexpr SYSTEMTIME kSomeDay{2026, 12, 0, 27, 9, 0, 0, 0};

// Right and bottom lie just outside the rectangle, so the plain difference is the size wherever
// the rectangle starts: 100 to 900 gives 800.
LONG Width(const RECT& rect) { return rect.right - rect.left; }
LONG Height(const RECT& rect) { return rect.bottom - rect.top; }

// Puts the work area back to the layer's default when the test ends.
class WorkAreaScope {
 public:
  // The work area outlives the dialog, so a test that left its own behind would change the sizes
  // of later ones. The destructor also runs when an ASSERT leaves the test early. It sets the
  // default and not the area found before, so scopes must not be nested.
  explicit WorkAreaScope(const RECT& area) { platform::SetWorkArea(area); }
  ~WorkAreaScope() { platform::SetWorkArea(platform::kDefaultWorkArea); }
  WorkAreaScope(const WorkAreaScope&) = delete;
  WorkAreaScope& operator=(const WorkAreaScope&) = delete;
};

struct WorkAreaCase {
  const char* name;
  RECT area;
  BOOL hideStatusLine;
  bool reported;
};

class RkQsaDlgMaxSizeTest : public RkQsaDlgTest, public ::testing::WithParamInterface<WorkAreaCase> {};

TEST_P(RkQsaDlgMaxSizeTest, TheEngageRequestReportsTheLargestPageTheWorkAreaHolds) {
  const WorkAreaCase& row = GetParam();
  // Set before Run, because the dialog works out its largest page while it runs.
  const WorkAreaScope area(row.area);
  m_host.Offer(IID_IRkQsaCB_ActionStatusInfo);
  m_host.hideStatusLine = row.hideStatusLine;
  // The engage handler runs on a thread of the server while the test's thread reads the body, so
  // both take this lock around the string.
  std::mutex lock;
  std::string engage;
  m_server.Post("/engage", [&](const httplib::Request& request, httplib::Response& response) {
    {
      const std::lock_guard<std::mutex> hold(lock);
      engage = request.body;
    }
    Answer(response, "<zem><response status=\"0\"><url value=\"" + m_server.Url("/page") + "\"/></response></zem>",
           "text/xml");
  });
  ServePage("/page", "<action value=\"close\"/>");
  // The dialog's frame around the browser, as the first step finds it laid out.
  std::optional<SIZE> frame;
  // Only the first step measures; later ones return at once, so a later change of the window
  // cannot alter the numbers. The difference between window and browser takes in borders, caption
  // and whatever else the dialog shows around the page.
  m_poll = [&](CRkQsaDlg& dialog) {
    if (frame) return;
    RECT window{};
    RECT browser{};
    ::GetWindowRect(dialog.m_hWnd, &window);
    ::GetWindowRect(::GetDlgItem(dialog.m_hWnd, IDC_QSADLG_BROWSER), &browser);
    frame = SIZE{Width(window) - Width(browser), Height(window) - Height(browser)};
  };
  ASSERT_EQ(Run(), S_OK);
  ASSERT_TRUE(frame.has_value());
  const std::lock_guard<std::mutex> hold(lock);
  // The small screen from (100, 50) to (900, 650) is 800 wide and 600 high, so the request must
  // name 800 and 600, each less the measured frame.
  const std::string expected = "<maxiesize height=\"" + std::to_string(Height(row.area) - frame->cy) +
                               "\" width=\"" + std::to_string(Width(row.area) - frame->cx) + "\"/>";
  // The full element proves the numbers. The bare element name is looked for as well, so that the
  // row without room fails if a size with other numbers is sent.
  EXPECT_EQ(engage.find(expected) != std::string::npos, row.reported) << expected << "\n" << engage;
  EXPECT_EQ(engage.find("<maxiesize") != std::string::npos, row.reported) << engage;
}

// The screen off the origin would catch right and bottom being taken for width and height, 900 for
// 800. With the status line hidden the frame is measured anew, so the expected height follows by
// itself. A width of 0 less the frame leaves nothing to report.
INSTANTIATE_TEST_SUITE_P(
    WorkAreas, RkQsaDlgMaxSizeTest,
    ::testing::Values(WorkAreaCase{"TheDefaultScreen", platform::kDefaultWorkArea, FALSE, true},
                      WorkAreaCase{"ASmallScreenOffTheOrigin", RECT{100, 50, 900, 650}, FALSE, true},
                      WorkAreaCase{"AHiddenStatusLineLeavesMoreHeight", RECT{0, 0, 800, 600}, TRUE, true},
                      WorkAreaCase{"AScreenWithoutRoomIsNotReported", RECT{0, 0, 0, 600}, FALSE, false}),
    [](const ::testing::TestParamInfo<WorkAreaCase>& info) { return std::string(info.param.name); });

// The result is that of the progress report; the run itself ends with S_OK in both rows.
struct PendingCase {
  const char* name;
  // The commands queued behind a wait while the progress is reported.
  const char* queued;
  HRESULT result;
};

class RkQsaDlgClosePendingTest : public RkQsaDlgTest, public ::testing::WithParamInterface<PendingCase> {};

TEST_P(RkQsaDlgClosePendingTest, AQueuedCloseFailsTheProgressReportSoThatTransfersStop) {
  const PendingCase& row = GetParam();
  platform::TestClock clock{kSomeDay, 1000000};
  StepWhenIdle();
  m_host.Offer(IID_IRkQsaCB_ActionStatusInfo);
  // The wait keeps the rest of the block queued behind it, which gives the poll a known moment at
  // which to report progress.
  ServePage("/page", std::string("<action value=\"wait\" id=\"60000\"/>") + row.queued);
  std::optional<HRESULT> reported;
  m_poll = [&](CRkQsaDlg& dialog) {
    if (reported || dialog.GetState() != QSADLG_ST_WAIT) return;
    reported = m_object->CB_SetStatus(1, 10);
    // The test clock stands still unless moved, so the wait of 60000 would never end; one
    // millisecond more than that lets the queued commands run and the close end the run.
    clock.Advance(60001);
  };
  EXPECT_EQ(Run(), S_OK);
  ASSERT_TRUE(reported.has_value());
  EXPECT_EQ(*reported, row.result);
  EXPECT_NE(std::find(m_host.statusCalls.begin(), m_host.statusCalls.end(), "set 1"), m_host.statusCalls.end())
      << "the host is told the progress all the same";
}

// In the second row a close is queued too, but behind another command, and the report succeeds:
// only a close that comes next counts as pending.
INSTANTIATE_TEST_SUITE_P(
    Queues, RkQsaDlgClosePendingTest,
    ::testing::Values(PendingCase{"CloseNext", "<action value=\"close\"/>", E_FAIL},
                      PendingCase{"AnotherCommandNext", "<action value=\"nonsense\"/><action value=\"close\"/>", S_OK}),
    [](const ::testing::TestParamInfo<PendingCase>& info) { return std::string(info.param.name); });

}  // namespace
