// The service dialog base on the album page template: a scripted state machine driven by the modal loop and the
// step timer, the caught-exception slot, the status line and progress bar, the caption and the owner's wrappers.
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>

#include "platform/kernel/Clock.h"
#include "platform/mfc/AfxResource.h"
#include "platform/ui/Gdi.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/MessageLoop.h"
#include "platform/ui/ProgressBar.h"
#include "platform/ui/WindowMessages.h"
#include "platform/ui/WindowPlacement.h"
#include "platform/ui/WindowStyles.h"
#include "qsa/dialogs/RkQsaDlgBase.h"
#include "tests/qsa/core/RkQsaHostFake.h"
#include "tests/qsa/core/RkQsaTestSupport.h"

namespace {

using rkqsatest::AppFixture;
using rkqsatest::FakeHost;

// Given both to the base constructor and to the modeless Create, so modal and modeless tests run
// on the same template.
constexpr UINT kAlbumPageTemplate = 12200;

// Records that it was deleted, so that a test sees which exceptions the slot let go.
class TracedException : public CException {
 public:
  // The destructor writes through this pointer, so the flag must outlive the exception. The tests
  // therefore declare their flags before the dialog, which may delete a held exception in its own
  // destructor.
  explicit TracedException(bool* deleted) : m_deleted(deleted) {}
  ~TracedException() override { *m_deleted = true; }

 private:
  bool* m_deleted;
};

// A dialog whose steps run the test's script and are counted, with where they ran. Each step moves the test clock
// on by one timer interval, so that the next tick is due once the loop runs out of messages.
class ScriptedDlg : public CRkQsaDlgBase {
 public:
  explicit ScriptedDlg(CRkQsa* owner = nullptr, platform::TestClock* clock = nullptr)
      : CRkQsaDlgBase(owner, kAlbumPageTemplate, nullptr), m_clock(clock) {}

  using CRkQsaDlgBase::m_Icon;
  using CRkQsaDlgBase::m_nFlags;
  using CRkQsaDlgBase::m_Progress;
  using CRkQsaDlgBase::m_Status;
  using CRkQsaDlgBase::m_TimerId;
  using CRkQsaDlgBase::WF_CONTINUEMODAL;

  // Only records the call, so a test can see what the base decided about the status line and how
  // often it did so.
  void ShowStatusLine(bool shown) override { statusLineCalls.push_back(shown); }
  void Step() override {
    // Counted before the script runs, so a script sees its own step number, starting at 1.
    ++steps;
    if (inTimer) ++stepsInTimer;
    if (boxOpen) ++stepsInBox;
    // Done in a destructor so that the clock also moves when the script throws. Otherwise a
    // throwing step would leave the next timer tick without its due time.
    struct MoveClockAfterwards {
      ~MoveClockAfterwards() {
        if (clock != nullptr) clock->Advance(kQsaDlgStepInterval);
      }
      platform::TestClock* clock;
    } moveClock{m_clock};
    if (script) script(*this);
  }
  // Keeps an OK command from ending the dialog, so that the script decides when a run is over.
  void OnOK() override {}

  // May stay empty; a step is then only counted.
  std::function<void(ScriptedDlg&)> script;
  std::vector<bool> statusLineCalls;
  int steps = 0;
  int stepsInTimer = 0;
  int stepsInBox = 0;
  // Counts the timer messages that arrive, whether or not they lead to a step. The message box
  // test depends on this difference.
  int timerMessages = 0;
  bool inTimer = false;
  bool boxOpen = false;

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    // Only timer messages are bracketed by inTimer. A step that runs while it is false was started
    // by the modal loop or by a direct ContinueModal call.
    if (message != WM_TIMER) return CRkQsaDlgBase::WindowProc(message, wParam, lParam);
    ++timerMessages;
    inTimer = true;
    const LRESULT result = CRkQsaDlgBase::WindowProc(message, wParam, lParam);
    inTimer = false;
    return result;
  }

 private:
  // Not owned. It is null in the modeless tests, where steps do not move the time.
  platform::TestClock* m_clock;
};

// The central object with the members the wrappers use.
class OwnerProbe : public CRkQsa2 {
 public:
  explicit OwnerProbe(IUnknown* host) : CRkQsa2(host) {}
  using CRkQsa::CB_SetAddInfo;
  using CRkQsa::CB_SetStatus;
  using CRkQsa::m_pActiveDlg;
  using CRkQsa::m_pCallback;
};

class RkQsaDlgBaseTest : public AppFixture {
 protected:
  // The responder is a global hook, and a test's lambda refers to locals that are gone by now, so
  // it must not stay installed for the next test.
  ~RkQsaDlgBaseTest() override { platform::SetMessageBoxResponder(nullptr); }

  // Made modeless, so that a test calls the operations between messages.
  void Create(ScriptedDlg& dialog) { ASSERT_TRUE(dialog.Create(kAlbumPageTemplate)); }

  static std::u16string TextOf(const CWnd& control) {
    CString text;
    control.GetWindowText(text);
    return text.GetString();
  }

  // The third value is the weekday and the fourth the day of the month, as SYSTEMTIME orders them.
  platform::TestClock m_clock{SYSTEMTIME{2026, 12, 0, 27, 8, 0, 0, 0}, 1000000};
};

TEST_F(RkQsaDlgBaseTest, StepsRunAtTimerTicksAndFromTheModalLoopUntilTheDialogEnds) {
  ScriptedDlg dialog(nullptr, &m_clock);
  dialog.script = [](ScriptedDlg& d) {
    if (d.steps == 12) d.EndDialog(IDCANCEL);
  };
  EXPECT_EQ(dialog.DoModal(), IDCANCEL);
  EXPECT_EQ(dialog.steps, 12) << "no step after EndDialog";
  EXPECT_GT(dialog.stepsInTimer, 0);
  // Together with the check above, this proves that both sources ran steps: if the timer had run
  // all 12, the two counts would be equal.
  EXPECT_LT(dialog.stepsInTimer, dialog.steps) << "the modal loop's own checks run steps too";
  EXPECT_EQ(dialog.m_TimerId, 0u) << "the timer ends with the window";
}

TEST_F(RkQsaDlgBaseTest, AStepWaitingInAMessageBoxRunsNoSecondStep) {
  ScriptedDlg dialog(nullptr, &m_clock);
  int timersInBox = 0;
  // Stands in for the open box and pumps messages as a real one would. Step 1 is still on the
  // stack here, so the timer message that gets through must not start another step.
  platform::SetMessageBoxResponder([&](HWND, std::u16string, std::u16string, UINT) {
    dialog.boxOpen = true;
    const int before = dialog.timerMessages;
    // The waiting step moves the clock only when it returns, so the time has to be advanced by
    // hand for a tick to fall due inside the box.
    m_clock.Advance(kQsaDlgStepInterval);
    // The null window takes messages for the whole thread, the dialog's timer included. The loop
    // ends after one timer message, or when GetMessageW reports quit or an error.
    MSG message{};
    while (dialog.timerMessages == before && GetMessageW(&message, nullptr, 0, 0) > 0) DispatchMessageW(&message);
    timersInBox = dialog.timerMessages - before;
    dialog.boxOpen = false;
    return IDOK;
  });
  dialog.script = [](ScriptedDlg& d) {
    if (d.steps == 1) MessageBoxW(d.m_hWnd, u"Weiter?", u"Test", MB_OK);
    if (d.steps == 2) d.EndDialog(IDOK);
  };
  EXPECT_EQ(dialog.DoModal(), IDOK);
  EXPECT_EQ(timersInBox, 1) << "the timer reached the dialog while the box was open";
  // Shows that the tick was swallowed; the check before it rules out that no tick came at all.
  EXPECT_EQ(dialog.stepsInBox, 0);
  EXPECT_EQ(dialog.steps, 2) << "steps go on once the box is closed";
}

TEST_F(RkQsaDlgBaseTest, TwoStepExceptionsKeepOnlyTheSecond) {
  bool firstDeleted = false;
  bool secondDeleted = false;
  ScriptedDlg dialog(nullptr, &m_clock);
  // Steps 1 and 2 throw and step 3 ends the dialog, so the loop has to survive both exceptions.
  // The second takes the slot and the first is deleted at that moment.
  dialog.script = [&](ScriptedDlg& d) {
    if (d.steps == 1) throw new TracedException(&firstDeleted);
    if (d.steps == 2) throw new TracedException(&secondDeleted);
    d.EndDialog(IDOK);
  };
  EXPECT_EQ(dialog.DoModal(), IDOK);
  EXPECT_TRUE(firstDeleted);
  EXPECT_FALSE(secondDeleted);
  // Taking hands ownership to the caller, which is why the test deletes the exception itself. A
  // second call returns null.
  CException* kept = dialog.TakeCaughtException();
  ASSERT_NE(kept, nullptr);
  EXPECT_EQ(dialog.TakeCaughtException(), nullptr) << "taking empties the slot";
  kept->Delete();
  EXPECT_TRUE(secondDeleted);
}

TEST_F(RkQsaDlgBaseTest, AKeptExceptionReplacesTheHeldOneAndTheDialogDeletesWhatIsLeft) {
  bool firstDeleted = false;
  bool secondDeleted = false;
  {
    // The inner block ends the dialog's life before the last check. No window is created, so the
    // slot has to work without one.
    ScriptedDlg dialog;
    dialog.KeepException(new TracedException(&firstDeleted));
    dialog.KeepException(new TracedException(&secondDeleted));
    EXPECT_TRUE(firstDeleted);
    EXPECT_FALSE(secondDeleted);
  }
  EXPECT_TRUE(secondDeleted);
}

TEST_F(RkQsaDlgBaseTest, AnExceptionOfAnotherKindPassesOnAndLeavesStepsPossible) {
  ScriptedDlg dialog;
  Create(dialog);
  // The modal loop is not running, so the flag is set by hand; without it ContinueModal returns
  // false and runs no step.
  dialog.m_nFlags |= ScriptedDlg::WF_CONTINUEMODAL;
  dialog.script = [](ScriptedDlg& d) {
    if (d.steps == 1) throw std::runtime_error("not a class-library exception");
  };
  // Only class-library exceptions go into the slot; this one leaves through the caller. The
  // following call succeeds and reaches step 2, so the mark that a step is running must have been
  // cleared while the exception passed through.
  EXPECT_THROW(dialog.ContinueModal(), std::runtime_error);
  EXPECT_TRUE(dialog.ContinueModal());
  EXPECT_EQ(dialog.steps, 2);
  EXPECT_EQ(dialog.PeekCaughtException(), nullptr);
  dialog.DestroyWindow();
}

// Calls both ways into a step, directly and by a timer message, on a modeless dialog without
// WF_CONTINUEMODAL. Neither may run one.
TEST_F(RkQsaDlgBaseTest, WithoutTheModalLoopNoStepRuns) {
  ScriptedDlg dialog;
  Create(dialog);
  EXPECT_FALSE(dialog.ContinueModal());
  dialog.SendMessage(WM_TIMER, kQsaDlgStepTimer);
  EXPECT_EQ(dialog.steps, 0);
  dialog.DestroyWindow();
}

TEST_F(RkQsaDlgBaseTest, ProgressIsShownPerMilleOfTheStoredMaximum) {
  struct Case {
    INT64 position;
    INT64 maximum;
    int shown;
    bool visible;
    INT64 stored;
  };
  // The rows share one dialog and build on each other, so their order matters. 5 of 10 shows 500,
  // and 20 of 10 stops at 1000. A maximum of 0 is stored as 1. A negative position hides the bar
  // and leaves both its place and the stored maximum alone. A negative maximum also hides it but
  // computes with the stored 4, so 3 gives 750 and 7 stops at 1000. The last row needs 64-bit
  // values and rounds down to 0.
  const Case cases[] = {
      {5, 10, 500, true, 10},     {20, 10, 1000, true, 10}, {3, 0, 1000, true, 1},   {2, 4, 500, true, 4},
      {-1, 10, 500, false, 4},    {3, -1, 750, false, 4},   {7, -1, 1000, false, 4}, {1, 8, 125, true, 8},
      {1, 0x7FFFFFFFFFFF, 0, true, 0x7FFFFFFFFFFF},
  };
  ScriptedDlg dialog;
  Create(dialog);
  int lower = -1;
  int upper = -1;
  dialog.m_Progress.GetRange(lower, upper);
  EXPECT_EQ(lower, 0);
  EXPECT_EQ(upper, kQsaDlgProgressRange);
  for (const Case& c : cases) {
    dialog.SetProgress(c.position, c.maximum);
    const std::string where = std::to_string(c.position) + "/" + std::to_string(c.maximum);
    EXPECT_EQ(dialog.m_Progress.GetPos(), c.shown) << where;
    // Reads the bar's own style bit, which does not depend on whether the dialog around it is
    // visible.
    EXPECT_EQ((dialog.m_Progress.GetStyle() & WS_VISIBLE) != 0, c.visible) << where;
    EXPECT_EQ(dialog.GetProgressMaximum(), c.stored) << where;
  }
  dialog.DestroyWindow();
}

TEST_F(RkQsaDlgBaseTest, ALongStatusTextIsShortenedInTheMiddleByTheFontsWidth) {
  ScriptedDlg dialog;
  Create(dialog);
  RECT rect{};
  dialog.m_Status.GetWindowRect(&rect);
  const LONG width = rect.right - rect.left;
  const std::u16string text(200, u'x');

  dialog.SetStatusText(CString(text.c_str()));
  // The limit is the number of whole characters that fit the control's width. The three dots count
  // towards it.
  EXPECT_EQ(TextOf(dialog.m_Status).size(), static_cast<size_t>(width / 5)) << "without a font, 5 pixels a character";

  LOGFONTW description{};
  description.lfWidth = 8;
  HFONT font = CreateFontIndirectW(&description);
  // The control uses the font without owning it, so the test deletes it, and only after the window
  // is gone.
  dialog.m_Status.SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
  // Distinct words at both ends make it visible that the cut is taken from the middle: the first 7
  // and the last 5 characters must survive around the dots.
  const std::u16string other = u"Anfang " + std::u16string(200, u'-') + u" Ende";
  dialog.SetStatusText(CString(other.c_str()));
  const std::u16string shown = TextOf(dialog.m_Status);
  EXPECT_EQ(shown.size(), static_cast<size_t>(width / 8));
  EXPECT_EQ(shown.substr(0, 7), u"Anfang ");
  EXPECT_EQ(shown.substr(shown.size() - 5), u" Ende");
  EXPECT_NE(shown.find(u"..."), std::u16string::npos);

  // A text that fits is shown unchanged, also after a shortened one.
  dialog.SetStatusText(u"Kurz");
  EXPECT_EQ(TextOf(dialog.m_Status), u"Kurz");
  dialog.DestroyWindow();
  DeleteObject(font);
}

TEST_F(RkQsaDlgBaseTest, TheTextAlreadyShownIsNotShortenedAgain) {
  ScriptedDlg dialog;
  Create(dialog);
  const std::u16string text(40, u'y');
  dialog.SetStatusText(CString(text.c_str()));
  ASSERT_EQ(TextOf(dialog.m_Status), text);
  // At 5 pixels a character, 50 pixels hold only 10 of the 40 characters. Setting the same text
  // again would cut it if the dialog did not first compare it with what is shown.
  dialog.m_Status.SetWindowPos(nullptr, 0, 0, 50, 10, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  dialog.SetStatusText(CString(text.c_str()));
  EXPECT_EQ(TextOf(dialog.m_Status), text);
  dialog.DestroyWindow();
}

TEST_F(RkQsaDlgBaseTest, TheTitleKeepsDoubledAmpersandsAndShowsOne) {
  ScriptedDlg dialog;
  // Set before the window exists, so the title has to be kept and applied when the dialog is
  // created.
  dialog.SetTitle(u"Fotos && Videos");
  Create(dialog);
  EXPECT_EQ(std::u16string(dialog.GetTitle().GetString()), u"Fotos && Videos");
  EXPECT_EQ(TextOf(dialog), u"Fotos & Videos");
  // An empty title changes nothing: the stored text and the caption both stay as they were.
  dialog.SetTitle(u"");
  EXPECT_EQ(std::u16string(dialog.GetTitle().GetString()), u"Fotos && Videos");
  EXPECT_EQ(TextOf(dialog), u"Fotos & Videos");
  dialog.SetTitle(u"A && B && C");
  EXPECT_EQ(TextOf(dialog), u"A & B & C");
  dialog.DestroyWindow();
}

TEST_F(RkQsaDlgBaseTest, InitialisationSetsTheIconsTheRectanglesAndTheStepTimer) {
  ScriptedDlg dialog;
  Create(dialog);
  const auto small = reinterpret_cast<HICON>(dialog.SendMessage(WM_GETICON, ICON_SMALL));
  const auto big = reinterpret_cast<HICON>(dialog.SendMessage(WM_GETICON, ICON_BIG));
  ASSERT_NE(small, nullptr);
  // One icon handle serves both sizes.
  EXPECT_EQ(small, big);
  SIZE size{};
  EXPECT_TRUE(platform::IconSize(small, &size));
  EXPECT_NE(dialog.m_Icon.GetSafeHwnd(), nullptr);
  // The member holds the running timer's id and goes back to 0 once the window is destroyed, so 0
  // means that no timer runs.
  EXPECT_EQ(dialog.m_TimerId, kQsaDlgStepTimer);
  EXPECT_EQ(dialog.statusLineCalls, std::vector<bool>{true}) << "without an owner the line is shown";
  EXPECT_EQ(TextOf(dialog), u"ORVEK Online Album") << "no title keeps the template's caption";
  dialog.DestroyWindow();
  EXPECT_EQ(dialog.m_TimerId, 0u);
}

class RkQsaDlgBaseOwnerTest : public RkQsaDlgBaseTest {
 protected:
  // The owner is created without a host, and the fake is then attached as its callback, offering
  // the status interface. A test can withdraw it before creating its dialog.
  RkQsaDlgBaseOwnerTest() : m_owner(new OwnerProbe(nullptr)) {
    m_owner->m_pCallback = m_host.Unknown();
    m_host.Offer(IID_IRkQsaCB_ActionStatusInfo);
  }
  // The test's dialog is already destroyed, so the owner must not keep pointing to it when it
  // goes. A result of 0 from Release shows that no dialog left a reference to the owner behind.
  ~RkQsaDlgBaseOwnerTest() override {
    m_owner->m_pActiveDlg = nullptr;
    m_owner->m_pCallback = nullptr;
    EXPECT_EQ(m_owner->Release(), 0u);
  }

  FakeHost m_host;
  OwnerProbe* m_owner;
};

TEST_F(RkQsaDlgBaseOwnerTest, TheWrappersShowStatusAndProgressInTheRunningDialog) {
  ScriptedDlg dialog(m_owner);
  Create(dialog);
  // Done by hand because the dialog is modeless here; the wrappers reach a dialog only through
  // this pointer.
  m_owner->m_pActiveDlg = &dialog;
  m_owner->CB_SetAddInfo(u"Bilder werden hochgeladen");
  EXPECT_EQ(TextOf(dialog.m_Status), u"Bilder werden hochgeladen");
  m_owner->CB_SetStatus(5, 10);
  EXPECT_EQ(dialog.m_Progress.GetPos(), 500);
  m_owner->m_pActiveDlg = nullptr;
  // Would show 100 if it still reached the dialog, so the unchanged 500 proves that it did not.
  m_owner->CB_SetStatus(1, 10);
  EXPECT_EQ(dialog.m_Progress.GetPos(), 500) << "no running dialog, nothing shown";
  dialog.DestroyWindow();
}

TEST_F(RkQsaDlgBaseOwnerTest, AHostThatHidesTheStatusLineKeepsTheDialogsLineAndBarAsTheyAre) {
  // Has to be set before Create, because the dialog calls ShowStatusLine while it initialises.
  m_host.hideStatusLine = TRUE;
  ScriptedDlg dialog(m_owner);
  Create(dialog);
  EXPECT_EQ(dialog.statusLineCalls, std::vector<bool>{false});
  m_owner->m_pActiveDlg = &dialog;
  // The text is compared with what was there before, so the test does not depend on what the
  // template puts into the line.
  const std::u16string before = TextOf(dialog.m_Status);
  m_owner->CB_SetAddInfo(u"Verborgen");
  m_owner->CB_SetStatus(5, 10);
  EXPECT_EQ(TextOf(dialog.m_Status), before);
  EXPECT_EQ(dialog.m_Progress.GetPos(), 0);
  dialog.DestroyWindow();
}

TEST_F(RkQsaDlgBaseOwnerTest, WithoutTheHostsStatusInterfaceTheDialogStillShowsProgress) {
  // Withdraws the interface that the fixture offered. A host that cannot be asked counts as one
  // that does not hide the line, so text and progress (3 of 4 gives 750) still appear.
  m_host.offered.clear();
  ScriptedDlg dialog(m_owner);
  Create(dialog);
  m_owner->m_pActiveDlg = &dialog;
  m_owner->CB_SetAddInfo(u"Verbinden");
  m_owner->CB_SetStatus(3, 4);
  EXPECT_EQ(TextOf(dialog.m_Status), u"Verbinden");
  EXPECT_EQ(dialog.m_Progress.GetPos(), 750);
  dialog.DestroyWindow();
}

}  // namespace
