// The class library's window object: binding per thread, subclassing from the first message, the window calls it
// wraps (places, z order and topmost, styles, texts, timers, messages), and the thread objects behind
// AfxGetMainWnd.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <thread>
#include <vector>

#include "platform/mfc/CWinApp.h"
#include "platform/mfc/CWinThread.h"
#include "platform/mfc/CWnd.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Timers.h"
#include "platform/ui/WindowLong.h"
#include "platform/ui/WindowPlacement.h"
#include "platform/ui/WindowState.h"
#include "platform/ui/WindowText.h"
#include "platform/ui/WindowTree.h"
#include "tests/platform/ui/UiTestSupport.h"
#include "tests/support/TempRoot.h"

namespace {

// A window object that records what its WindowProc gets and may answer or use Default.
class RecordingWnd : public CWnd {
 public:
  std::vector<UINT> seen;
  std::vector<UINT_PTR> timers;
  std::vector<WPARAM> commands;
  int postNcDestroys = 0;
  HWND handleAtPostNcDestroy = reinterpret_cast<HWND>(1);
  std::function<bool(UINT, WPARAM, LPARAM, LRESULT*)> answer;

  BOOL CreateRecording(LPCWSTR title, DWORD style = WS_OVERLAPPEDWINDOW, HWND parent = nullptr) {
    return CreateEx(0, uitest::kRecordingClass, title, style, 10, 20, 100, 50, parent, nullptr);
  }

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    seen.push_back(message);
    if (message == WM_TIMER) timers.push_back(wParam);
    LRESULT result = 0;
    if (answer && answer(message, wParam, lParam, &result)) return result;
    return CWnd::WindowProc(message, wParam, lParam);
  }
  BOOL OnCommand(WPARAM wParam, LPARAM) override {
    commands.push_back(wParam);
    return LOWORD(wParam) == 77;
  }
  void PostNcDestroy() override {
    ++postNcDestroys;
    handleAtPostNcDestroy = m_hWnd;
  }

 public:
  using CWnd::Default;
};

class CWndTest : public uitest::UiTest {};

TEST_F(CWndTest, AWindowMadeThroughCWndIsSubclassedFromItsFirstMessageToItsLast) {
  RecordingWnd wnd;
  ASSERT_TRUE(wnd.CreateRecording(u"Fenster"));
  HWND window = wnd.m_hWnd;
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(CWnd::FromHandlePermanent(window), &wnd);
  EXPECT_EQ(CWnd::FromHandle(window), &wnd);
  ASSERT_FALSE(wnd.seen.empty());
  EXPECT_EQ(wnd.seen.front(), WM_NCCREATE);
  // DefWindowProc hands every message on to the class's own procedure.
  EXPECT_EQ(uitest::Log().MessagesOf(window), wnd.seen);
  EXPECT_EQ(platform::WindowTextOf(window), u"Fenster");
  EXPECT_TRUE(wnd.DestroyWindow());
  EXPECT_EQ(wnd.seen.back(), WM_NCDESTROY);
  EXPECT_EQ(wnd.postNcDestroys, 1);
  EXPECT_EQ(wnd.handleAtPostNcDestroy, nullptr);
  EXPECT_EQ(wnd.m_hWnd, nullptr);
  EXPECT_EQ(CWnd::FromHandlePermanent(window), nullptr);
}

TEST_F(CWndTest, PredefinedControlsCanBeMadeWithoutADialog) {
  RecordingWnd parent;
  ASSERT_TRUE(parent.CreateRecording(u"Eltern"));
  RecordingWnd button;
  ASSERT_TRUE(button.Create(u"BUTTON", u"Los", WS_VISIBLE | BS_PUSHBUTTON, RECT{0, 0, 40, 12}, &parent, 31));
  button.SendMessage(BM_CLICK);
  EXPECT_EQ(parent.commands, (std::vector<WPARAM>{MAKEWPARAM(31, BN_CLICKED)}));
  parent.DestroyWindow();
}

TEST_F(CWndTest, CommandsGoToOnCommandAndHandledOnesStopThere) {
  RecordingWnd wnd;
  ASSERT_TRUE(wnd.CreateRecording(u""));
  uitest::Log().Clear();
  EXPECT_EQ(wnd.SendMessage(WM_COMMAND, MAKEWPARAM(77, 0)), 0);
  wnd.SendMessage(WM_COMMAND, MAKEWPARAM(78, 0));
  EXPECT_EQ(wnd.commands, (std::vector<WPARAM>{77, 78}));
  // Only the command OnCommand left alone reaches the class's procedure.
  EXPECT_EQ(uitest::Log().MessagesOf(wnd.m_hWnd, {WM_COMMAND}), (std::vector<UINT>{WM_COMMAND}));
  wnd.DestroyWindow();
}

TEST_F(CWndTest, DefaultPassesTheMessageBeingHandledOn) {
  RecordingWnd wnd;
  ASSERT_TRUE(wnd.CreateRecording(u"Alt"));
  wnd.answer = [&](UINT message, WPARAM, LPARAM, LRESULT* result) {
    if (message != WM_GETTEXTLENGTH) return false;
    *result = wnd.Default() + 100;
    return true;
  };
  EXPECT_EQ(wnd.GetWindowTextLength(), 103);
  wnd.answer = nullptr;
  wnd.DestroyWindow();
}

TEST_F(CWndTest, ObjectsAreBoundPerThreadAndOthersGetTemporaryOnes) {
  HWND window = uitest::MakeWindow(u"Fremd");
  CWnd* temporary = CWnd::FromHandle(window);
  ASSERT_NE(temporary, nullptr);
  EXPECT_EQ(temporary->m_hWnd, window);
  EXPECT_EQ(CWnd::FromHandle(window), temporary);
  EXPECT_EQ(CWnd::FromHandlePermanent(window), nullptr);
  EXPECT_EQ(CWnd::FromHandle(nullptr), nullptr);
  CWnd::DeleteTempMap();
  EXPECT_EQ(CWnd::FromHandle(window), temporary);

  CWnd bound;
  ASSERT_TRUE(bound.Attach(window));
  EXPECT_FALSE(bound.Attach(window));
  CWnd second;
  EXPECT_FALSE(second.Attach(window));
  EXPECT_EQ(CWnd::FromHandle(window), &bound);
  uitest::OnFreshThread([&] {
    EXPECT_EQ(CWnd::FromHandlePermanent(window), nullptr);
    CWnd* there = CWnd::FromHandle(window);
    EXPECT_NE(there, &bound);
    EXPECT_EQ(there->m_hWnd, window);
  });
  EXPECT_EQ(bound.Detach(), window);
  EXPECT_EQ(bound.m_hWnd, nullptr);
  EXPECT_EQ(CWnd::FromHandlePermanent(window), nullptr);
  DestroyWindow(window);
}

TEST_F(CWndTest, DestroyingAnAttachedWindowUnbindsTheObject) {
  CWnd wnd;
  HWND window = uitest::MakeWindow();
  ASSERT_TRUE(wnd.Attach(window));
  EXPECT_TRUE(wnd.DestroyWindow());
  EXPECT_EQ(wnd.m_hWnd, nullptr);
  EXPECT_EQ(CWnd::FromHandlePermanent(window), nullptr);
  EXPECT_FALSE(wnd.DestroyWindow());
}

TEST_F(CWndTest, SubclassingAWindowThatExistsAndGivingItBack) {
  HWND window = uitest::MakeWindow(u"Vorhanden");
  const LONG_PTR classProcedure = GetWindowLongPtrW(window, GWLP_WNDPROC);
  RecordingWnd wnd;
  ASSERT_TRUE(wnd.SubclassWindow(window));
  uitest::Log().Clear();
  wnd.SendMessage(WM_APP, 1, 2);
  EXPECT_EQ(wnd.seen, (std::vector<UINT>{WM_APP}));
  EXPECT_EQ(uitest::Log().MessagesOf(window), (std::vector<UINT>{WM_APP}));
  EXPECT_EQ(wnd.UnsubclassWindow(), window);
  EXPECT_EQ(GetWindowLongPtrW(window, GWLP_WNDPROC), classProcedure);
  SendMessageW(window, WM_APP, 0, 0);
  EXPECT_EQ(wnd.seen.size(), 1u);
  DestroyWindow(window);
}

TEST_F(CWndTest, TheDestructorDestroysTheBoundWindow) {
  HWND window = nullptr;
  {
    RecordingWnd wnd;
    ASSERT_TRUE(wnd.CreateRecording(u""));
    window = wnd.m_hWnd;
  }
  EXPECT_FALSE(IsWindow(window));
}

TEST_F(CWndTest, SetWindowPosPlacesTheWindowTopmostAndBack) {
  CWnd first;
  CWnd second;
  ASSERT_TRUE(first.Attach(uitest::MakeWindow(u"Erstes", WS_OVERLAPPEDWINDOW | WS_VISIBLE)));
  ASSERT_TRUE(second.Attach(uitest::MakeWindow(u"Zweites", WS_OVERLAPPEDWINDOW | WS_VISIBLE)));
  ASSERT_TRUE(first.SetWindowPos(&CWnd::wndTopMost, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE));
  EXPECT_TRUE(first.GetExStyle() & WS_EX_TOPMOST);
  EXPECT_EQ(GetWindow(second.m_hWnd, GW_HWNDFIRST), first.m_hWnd);
  RECT place{};
  first.GetWindowRect(&place);
  EXPECT_EQ(place.left, 10);
  EXPECT_EQ(place.right, 110);
  ASSERT_TRUE(first.SetWindowPos(&CWnd::wndNoTopMost, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE));
  EXPECT_FALSE(first.GetExStyle() & WS_EX_TOPMOST);
  ASSERT_TRUE(first.SetWindowPos(&CWnd::wndBottom, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE));
  EXPECT_EQ(GetWindow(first.m_hWnd, GW_HWNDNEXT), nullptr);
  ASSERT_TRUE(first.SetWindowPos(&CWnd::wndTop, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE));
  EXPECT_EQ(GetWindow(second.m_hWnd, GW_HWNDFIRST), first.m_hWnd);
  second.BringWindowToTop();
  EXPECT_EQ(GetWindow(first.m_hWnd, GW_HWNDFIRST), second.m_hWnd);
  EXPECT_TRUE(first.SetForegroundWindow());
  EXPECT_EQ(CWnd::GetForegroundWindow(), &first);
  first.DestroyWindow();
  second.DestroyWindow();
}

TEST_F(CWndTest, ModifyStyleAndModifyStyleEx) {
  RecordingWnd wnd;
  ASSERT_TRUE(wnd.CreateRecording(u"", WS_POPUP | WS_CAPTION));
  EXPECT_FALSE(wnd.ModifyStyle(WS_VISIBLE, 0));
  EXPECT_TRUE(wnd.ModifyStyle(WS_CAPTION, WS_THICKFRAME));
  EXPECT_EQ(wnd.GetStyle(), WS_POPUP | WS_THICKFRAME);
  wnd.seen.clear();
  EXPECT_TRUE(wnd.ModifyStyleEx(0, WS_EX_TOOLWINDOW, SWP_FRAMECHANGED));
  EXPECT_EQ(wnd.GetExStyle(), static_cast<DWORD>(WS_EX_TOOLWINDOW));
  EXPECT_NE(std::find(wnd.seen.begin(), wnd.seen.end(), WM_STYLECHANGED), wnd.seen.end());
  EXPECT_NE(std::find(wnd.seen.begin(), wnd.seen.end(), WM_WINDOWPOSCHANGED), wnd.seen.end());
  EXPECT_FALSE(wnd.ModifyStyleEx(0, WS_EX_TOOLWINDOW));
  wnd.DestroyWindow();
}

TEST_F(CWndTest, ShowingEnablingMovingAndTexts) {
  RecordingWnd parent;
  ASSERT_TRUE(parent.CreateRecording(u"Eltern"));
  RecordingWnd child;
  ASSERT_TRUE(child.Create(uitest::kRecordingClass, u"Kind", WS_VISIBLE, RECT{1, 2, 31, 42}, &parent, 12));
  EXPECT_EQ(child.GetDlgCtrlID(), 12);
  EXPECT_EQ(parent.GetDlgItem(12), &child);
  EXPECT_EQ(parent.GetDlgItem(13), nullptr);
  EXPECT_EQ(child.GetParent(), &parent);
  EXPECT_FALSE(child.IsWindowVisible());
  parent.ShowWindow(SW_SHOW);
  EXPECT_TRUE(child.IsWindowVisible());
  EXPECT_FALSE(child.EnableWindow(FALSE));
  EXPECT_FALSE(child.IsWindowEnabled());
  child.EnableWindow();
  child.MoveWindow(5, 6, 20, 10);
  RECT client{};
  child.GetClientRect(&client);
  EXPECT_EQ(client.right, 20);
  EXPECT_EQ(client.bottom, 10);
  child.SetWindowText(u"Neu");
  CString text;
  child.GetWindowText(text);
  EXPECT_EQ(text, CString(u"Neu"));
  WCHAR buffer[3] = {};
  EXPECT_EQ(child.GetWindowText(buffer, 3), 2);
  parent.SetDlgItemText(12, u"Über");
  EXPECT_EQ(parent.GetDlgItemText(12, text), 4);
  EXPECT_EQ(text, CString(u"Über"));
  EXPECT_EQ(parent.GetDlgItemText(99, text), 0);
  EXPECT_TRUE(text.IsEmpty());
  parent.DestroyWindow();
  EXPECT_EQ(child.m_hWnd, nullptr);
  EXPECT_EQ(child.postNcDestroys, 1);
}

TEST_F(CWndTest, TimersAndPostedMessagesReachWindowProc) {
  RecordingWnd wnd;
  ASSERT_TRUE(wnd.CreateRecording(u""));
  ASSERT_EQ(wnd.SetTimer(9, 10), 9u);
  ASSERT_TRUE(wnd.PostMessage(WM_APP + 3, 1, 2));
  platform::PumpMessagesWhile([&] { return wnd.timers.size() < 2; }, INFINITE);
  EXPECT_TRUE(wnd.KillTimer(9));
  EXPECT_FALSE(wnd.KillTimer(9));
  EXPECT_EQ(wnd.timers, (std::vector<UINT_PTR>{9, 9}));
  EXPECT_NE(std::find(wnd.seen.begin(), wnd.seen.end(), WM_APP + 3), wnd.seen.end());
  wnd.DestroyWindow();
}

TEST_F(CWndTest, TheMainWindowIsTheCurrentThreadObjects) {
  testsupport::TempRoot root;
  CWnd mainWnd;
  ASSERT_TRUE(mainWnd.Attach(uitest::MakeWindow(u"Haupt")));
  {
    CWinApp app(u"Testprogramm");
    app.m_pMainWnd = &mainWnd;
    EXPECT_EQ(AfxGetThread(), &app);
    EXPECT_EQ(AfxGetMainWnd(), &mainWnd);
    CWnd otherMain;
    uitest::OnFreshThread([&] {
      EXPECT_EQ(AfxGetThread(), nullptr);
      EXPECT_EQ(AfxGetMainWnd(), nullptr);
      CWinThread thread;
      thread.AttachToCurrentThread();
      thread.m_pMainWnd = &otherMain;
      EXPECT_EQ(AfxGetThread(), &thread);
      EXPECT_EQ(AfxGetMainWnd(), &otherMain);
      EXPECT_EQ(thread.m_nThreadID, GetCurrentThreadId());
    });
    EXPECT_EQ(AfxGetMainWnd(), &mainWnd);
  }
  EXPECT_EQ(AfxGetThread(), nullptr);
  EXPECT_EQ(AfxGetMainWnd(), nullptr);
  mainWnd.DestroyWindow();
}

}  // namespace
