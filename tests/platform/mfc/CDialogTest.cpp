// The class library's dialog: modal runs ended by EndDialog from timers, commands and keys, data exchange, the
// owner disabled while the dialog runs, nested modal loops, modeless dialogs in the modal loop, missing templates.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <thread>
#include <vector>

#include "platform/mfc/CDialog.h"
#include "platform/mfc/CWinThread.h"
#include "platform/ui/Controls.h"
#include "platform/ui/KeyState.h"
#include "platform/ui/MessageLoop.h"
#include "platform/ui/Timers.h"
#include "platform/ui/WindowState.h"
#include "platform/ui/WindowText.h"
#include "platform/ui/WindowTree.h"
#include "tests/platform/ui/DialogTemplateBuilder.h"
#include "tests/platform/ui/UiTestSupport.h"

namespace {

using dlgtest::kNameDialogId;
using dlgtest::kNameEditId;

constexpr WORD kMissingDialogId = 4711;

// A dialog whose reactions a test scripts; it records the messages its WindowProc sees.
class ScriptedDialog : public CDialog {
 public:
  explicit ScriptedDialog(CWnd* parent = nullptr, UINT templateId = kNameDialogId) : CDialog(templateId, parent) {}

  std::function<void(ScriptedDialog&)> onInit;
  std::function<void(ScriptedDialog&, UINT_PTR)> onTimer;
  std::function<bool(ScriptedDialog&, UINT, WPARAM, LPARAM)> onMessage;
  std::vector<UINT> seen;
  CString name;
  bool postNcDestroyed = false;

  using CWnd::Default;

 protected:
  BOOL OnInitDialog() override {
    CDialog::OnInitDialog();
    if (onInit) onInit(*this);
    return TRUE;
  }
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    seen.push_back(message);
    if (message == WM_TIMER && onTimer) onTimer(*this, wParam);
    if (onMessage && onMessage(*this, message, wParam, lParam)) return 0;
    return CDialog::WindowProc(message, wParam, lParam);
  }
  void DoDataExchange(CDataExchange* exchange) override { DDX_Text(exchange, kNameEditId, name); }
  void PostNcDestroy() override { postNcDestroyed = true; }
};

class CDialogTest : public uitest::UiTest {
 protected:
  dlgtest::TemplateModule module_{{{kNameDialogId, dlgtest::BuildExtended(dlgtest::NameDialog())}}};
};

TEST_F(CDialogTest, DoModalEndsWithTheResultOfEndDialogFromATimer) {
  ScriptedDialog dialog;
  int ticks = 0;
  dialog.onInit = [](ScriptedDialog& d) { ASSERT_NE(d.SetTimer(7, 10), 0u); };
  dialog.onTimer = [&](ScriptedDialog& d, UINT_PTR id) {
    EXPECT_EQ(id, 7u);
    if (++ticks == 3) d.EndDialog(42);
  };
  HWND seenWindow = nullptr;
  dialog.onMessage = [&](ScriptedDialog& d, UINT message, WPARAM, LPARAM) {
    if (message == WM_INITDIALOG) seenWindow = d.m_hWnd;
    return false;
  };
  EXPECT_EQ(dialog.DoModal(), 42);
  EXPECT_EQ(ticks, 3);
  EXPECT_FALSE(IsWindow(seenWindow));
  EXPECT_EQ(dialog.m_hWnd, nullptr);
  EXPECT_TRUE(dialog.postNcDestroyed);
}

TEST_F(CDialogTest, TimersRunOnThePlatformClock) {
  uitest::ClockAtStart start;
  std::atomic<bool> done{false};
  std::thread mover([&] {
    uitest::AdvanceUntil(
        start.Clock(), [&] { return done.load(); }, 500);
  });
  ScriptedDialog dialog;
  ULONGLONG setAt = 0;
  ULONGLONG firedAt = 0;
  dialog.onInit = [&](ScriptedDialog& d) {
    setAt = GetTickCount64();
    d.SetTimer(1, 60000);
  };
  dialog.onTimer = [&](ScriptedDialog& d, UINT_PTR) {
    firedAt = GetTickCount64();
    d.KillTimer(1);
    d.EndDialog(IDRETRY);
  };
  const INT_PTR result = dialog.DoModal();
  done = true;
  mover.join();
  EXPECT_EQ(result, IDRETRY);
  EXPECT_GE(firedAt - setAt, 60000u);
}

// One message posted from OnInitDialog, to the dialog or one of its controls, and the result it ends DoModal with.
struct EndingRow {
  const char* name;
  int targetId;  // 0: the dialog itself
  UINT message;
  WPARAM wParam;
  INT_PTR expected;
};

class CDialogEnding : public CDialogTest, public ::testing::WithParamInterface<EndingRow> {};

TEST_P(CDialogEnding, EndsTheModalLoop) {
  const EndingRow& row = GetParam();
  ScriptedDialog dialog;
  dialog.onInit = [&](ScriptedDialog& d) {
    HWND target = row.targetId ? ::GetDlgItem(d.m_hWnd, row.targetId) : d.m_hWnd;
    ASSERT_NE(target, nullptr);
    PostMessageW(target, row.message, row.wParam, 0);
  };
  EXPECT_EQ(dialog.DoModal(), row.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Commands, CDialogEnding,
    ::testing::Values(EndingRow{"PostedOk", 0, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), IDOK},
                      EndingRow{"PostedCancel", 0, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), IDCANCEL},
                      EndingRow{"EscapeInTheEdit", kNameEditId, WM_KEYDOWN, VK_ESCAPE, IDCANCEL},
                      EndingRow{"EnterPressesTheDefaultButton", kNameEditId, WM_KEYDOWN, VK_RETURN, IDOK},
                      EndingRow{"CloseBecomesCancel", 0, WM_CLOSE, 0, IDCANCEL},
                      EndingRow{"ClickOnCancel", IDCANCEL, BM_CLICK, 0, IDCANCEL}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(CDialogTest, DataExchangeFillsTheControlsAndOkReadsThemBack) {
  ScriptedDialog dialog;
  dialog.name = u"Carla";
  CString shown;
  dialog.onInit = [&](ScriptedDialog& d) {
    d.GetDlgItemText(kNameEditId, shown);
    d.SetDlgItemText(kNameEditId, u"Bert");
    d.PostMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED));
  };
  EXPECT_EQ(dialog.DoModal(), IDOK);
  EXPECT_EQ(CString(shown), CString(u"Carla"));
  EXPECT_EQ(dialog.name, CString(u"Bert"));
}

TEST_F(CDialogTest, CancelLeavesTheMembersAlone) {
  ScriptedDialog dialog;
  dialog.name = u"Carla";
  dialog.onInit = [](ScriptedDialog& d) {
    d.SetDlgItemText(kNameEditId, u"Bert");
    d.PostMessage(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED));
  };
  EXPECT_EQ(dialog.DoModal(), IDCANCEL);
  EXPECT_EQ(dialog.name, CString(u"Carla"));
}

TEST_F(CDialogTest, WindowProcSeesCreationBeforeInitDialogAndInitDialogBeforeShowing) {
  ScriptedDialog dialog;
  bool controlsThere = false;
  bool visibleAtInit = true;
  dialog.onInit = [&](ScriptedDialog& d) {
    controlsThere = d.GetDlgItem(IDOK) != nullptr && d.GetDlgItem(IDCANCEL) != nullptr;
    visibleAtInit = d.IsWindowVisible() != FALSE;
    d.SetTimer(1, 10);
  };
  // Shown once the loop is idle, so the dialog must still run then.
  dialog.onTimer = [](ScriptedDialog& d, UINT_PTR) { d.EndDialog(IDOK); };
  ASSERT_EQ(dialog.DoModal(), IDOK);
  const auto at = [&](UINT message) { return std::find(dialog.seen.begin(), dialog.seen.end(), message); };
  ASSERT_FALSE(dialog.seen.empty());
  EXPECT_EQ(dialog.seen.front(), WM_NCCREATE);
  EXPECT_LT(at(WM_CREATE), at(WM_INITDIALOG));
  ASSERT_NE(at(WM_SHOWWINDOW), dialog.seen.end());
  EXPECT_LT(at(WM_INITDIALOG), at(WM_SHOWWINDOW));
  EXPECT_EQ(dialog.seen.back(), WM_NCDESTROY);
  EXPECT_TRUE(controlsThere);
  EXPECT_FALSE(visibleAtInit);
}

TEST_F(CDialogTest, AMissingTemplateGivesMinusOneWithoutTouchingTheOwner) {
  HWND owner = uitest::MakeWindow(u"Besitzer");
  CWnd ownerWnd;
  ASSERT_TRUE(ownerWnd.Attach(owner));
  ScriptedDialog dialog(&ownerWnd, kMissingDialogId);
  bool initialised = false;
  dialog.onInit = [&](ScriptedDialog&) { initialised = true; };
  EXPECT_EQ(dialog.DoModal(), -1);
  EXPECT_FALSE(initialised);
  EXPECT_TRUE(IsWindowEnabled(owner));
  EXPECT_EQ(dialog.m_hWnd, nullptr);
  ownerWnd.Detach();
  DestroyWindow(owner);
}

TEST_F(CDialogTest, EndDialogInOnInitDialogSkipsTheLoop) {
  ScriptedDialog dialog;
  dialog.onInit = [](ScriptedDialog& d) { d.EndDialog(-1); };
  EXPECT_EQ(dialog.DoModal(), -1);
  EXPECT_EQ(std::count(dialog.seen.begin(), dialog.seen.end(), WM_SHOWWINDOW), 0);
}

TEST_F(CDialogTest, TheOwnerIsDisabledWhileTheDialogRunsAndEnabledAfter) {
  HWND owner = uitest::MakeWindow(u"Besitzer");
  HWND child = uitest::MakeWindow(u"Kind", WS_CHILD | WS_VISIBLE, owner, 5);
  CWnd childWnd;
  ASSERT_TRUE(childWnd.Attach(child));
  ScriptedDialog dialog(&childWnd);
  bool ownerEnabled = true;
  HWND dialogOwner = nullptr;
  dialog.onInit = [&](ScriptedDialog& d) {
    ownerEnabled = IsWindowEnabled(owner) != FALSE;
    dialogOwner = GetWindow(d.m_hWnd, GW_OWNER);
    d.PostMessage(WM_COMMAND, IDCANCEL);
  };
  EXPECT_EQ(dialog.DoModal(), IDCANCEL);
  EXPECT_FALSE(ownerEnabled);
  EXPECT_EQ(dialogOwner, owner);
  EXPECT_TRUE(IsWindowEnabled(owner));
  childWnd.Detach();
  DestroyWindow(owner);
}

TEST_F(CDialogTest, WithoutParentTheThreadsMainWindowOwnsTheDialog) {
  HWND main = uitest::MakeWindow(u"Hauptfenster");
  CWnd mainWnd;
  ASSERT_TRUE(mainWnd.Attach(main));
  CWinThread thread;
  thread.AttachToCurrentThread();
  thread.m_pMainWnd = &mainWnd;
  ScriptedDialog dialog;
  bool mainEnabled = true;
  dialog.onInit = [&](ScriptedDialog& d) {
    mainEnabled = IsWindowEnabled(main) != FALSE;
    EXPECT_EQ(GetWindow(d.m_hWnd, GW_OWNER), main);
    d.PostMessage(WM_COMMAND, IDOK);
  };
  EXPECT_EQ(dialog.DoModal(), IDOK);
  EXPECT_FALSE(mainEnabled);
  EXPECT_TRUE(IsWindowEnabled(main));
  mainWnd.Detach();
  DestroyWindow(main);
}

TEST_F(CDialogTest, AModelessDialogWithoutParentIsOwnedByTheMainWindow) {
  HWND main = uitest::MakeWindow(u"Hauptfenster");
  CWnd mainWnd;
  ASSERT_TRUE(mainWnd.Attach(main));
  CWinThread thread;
  thread.AttachToCurrentThread();
  thread.m_pMainWnd = &mainWnd;
  ScriptedDialog dialog;
  ASSERT_TRUE(dialog.Create(kNameDialogId));
  EXPECT_EQ(GetWindow(dialog.m_hWnd, GW_OWNER), main);
  EXPECT_TRUE(IsWindowEnabled(main));
  dialog.DestroyWindow();
  mainWnd.Detach();
  DestroyWindow(main);
}

TEST_F(CDialogTest, ModalLoopsNest) {
  ScriptedDialog outer;
  INT_PTR innerResult = 0;
  bool outerEnabledDuringInner = true;
  outer.onInit = [](ScriptedDialog& d) { d.SetTimer(1, 10); };
  outer.onTimer = [&](ScriptedDialog& d, UINT_PTR) {
    d.KillTimer(1);
    ScriptedDialog inner(&d);
    inner.onInit = [&](ScriptedDialog& i) {
      outerEnabledDuringInner = d.IsWindowEnabled() != FALSE;
      i.SetTimer(2, 10);
    };
    // The outer dialog's loop is not running meanwhile: ending it only takes effect after the inner one ends.
    inner.onTimer = [&](ScriptedDialog& i, UINT_PTR) {
      d.EndDialog(5);
      i.EndDialog(6);
    };
    innerResult = inner.DoModal();
    EXPECT_TRUE(d.IsWindowEnabled());
  };
  EXPECT_EQ(outer.DoModal(), 5);
  EXPECT_EQ(innerResult, 6);
  EXPECT_FALSE(outerEnabledDuringInner);
}

TEST_F(CDialogTest, AModelessDialogRunsInTheModalLoopUntilEndModalLoop) {
  constexpr UINT kFinish = WM_APP + 1;
  ScriptedDialog dialog;
  dialog.onMessage = [](ScriptedDialog& d, UINT message, WPARAM wParam, LPARAM) {
    if (message != kFinish) return false;
    d.EndModalLoop(static_cast<int>(wParam));
    return true;
  };
  ASSERT_TRUE(dialog.Create(kNameDialogId));
  EXPECT_EQ(::GetWindow(dialog.m_hWnd, GW_OWNER), nullptr);
  dialog.ShowWindow(SW_HIDE);
  dialog.PostMessage(kFinish, 77);
  EXPECT_EQ(dialog.RunModalLoop(0), 77);
  EXPECT_TRUE(IsWindow(dialog.m_hWnd));
  EXPECT_FALSE(dialog.IsWindowVisible());
  EXPECT_TRUE(dialog.DestroyWindow());
  EXPECT_EQ(dialog.m_hWnd, nullptr);
}

TEST_F(CDialogTest, EndDialogEndsAModelessDialogsLoopAndHidesIt) {
  ScriptedDialog dialog;
  ASSERT_TRUE(dialog.Create(kNameDialogId));
  dialog.ShowWindow(SW_SHOW);
  dialog.SetTimer(3, 10);
  dialog.onTimer = [](ScriptedDialog& d, UINT_PTR) { d.EndDialog(1188); };
  EXPECT_EQ(dialog.RunModalLoop(0), 1188);
  EXPECT_TRUE(IsWindow(dialog.m_hWnd));
  EXPECT_FALSE(dialog.IsWindowVisible());
  dialog.DestroyWindow();
}

TEST_F(CDialogTest, DestroyingAModelessDialogEndsItsModalLoop) {
  ScriptedDialog dialog;
  ASSERT_TRUE(dialog.Create(kNameDialogId));
  dialog.SetTimer(3, 10);
  dialog.onTimer = [](ScriptedDialog& d, UINT_PTR) { d.DestroyWindow(); };
  EXPECT_EQ(dialog.RunModalLoop(0), -1);
  EXPECT_EQ(dialog.m_hWnd, nullptr);
  EXPECT_TRUE(dialog.postNcDestroyed);
}

TEST_F(CDialogTest, QuitEndsTheModalLoopWithMinusOneAndIsPostedAgain) {
  ScriptedDialog dialog;
  dialog.onInit = [](ScriptedDialog&) { PostQuitMessage(3); };
  EXPECT_EQ(dialog.DoModal(), -1);
  MSG message{};
  ASSERT_TRUE(PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(message.message, WM_QUIT);
  EXPECT_EQ(message.wParam, 3u);
}

TEST_F(CDialogTest, TheDestructorDestroysAModelessDialog) {
  HWND window = nullptr;
  {
    ScriptedDialog dialog;
    ASSERT_TRUE(dialog.Create(kNameDialogId));
    window = dialog.m_hWnd;
    EXPECT_EQ(CWnd::FromHandlePermanent(window), &dialog);
  }
  EXPECT_FALSE(IsWindow(window));
  EXPECT_EQ(CWnd::FromHandlePermanent(window), nullptr);
}

}  // namespace
