// The predefined controls dialogs are made of (buttons report clicks and keep their check, edit controls take
// typing within their limit, statics keep their text) and the creation hooks the class library binds windows in.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/ui/Controls.h"
#include "platform/ui/Hooks.h"
#include "platform/ui/KeyState.h"
#include "platform/ui/WindowLong.h"
#include "platform/ui/WindowState.h"
#include "platform/ui/WindowText.h"
#include "tests/platform/ui/UiTestSupport.h"

namespace {

// Drives buttons, edit controls and statics through real messages, and checks both their own state
// and the WM_COMMAND messages their parent receives. The fixture registers the dialog classes
// before it creates the parent; the tests then create a control, clear the shared log so that
// setup traffic does not count, act, and compare. A second fixture installs two creation hooks
// that record their calls in globals, which shows the order in which hooks run, how one refuses a
// window, and which thread they belong to.
class DialogControls : public uitest::UiTest {
 protected:
  void SetUp() override {
    uitest::UiTest::SetUp();
    platform::RegisterDialogClasses();
    parent_ = uitest::MakeWindow(u"Eltern");
  }
  void TearDown() override {
    DestroyWindow(parent_);
    uitest::UiTest::TearDown();
  }

  // For a child window the menu parameter carries the control's id. The id is widened through
  // INT_PTR first, so that a negative one such as -1 keeps its sign. The result is null if the
  // creation fails; the parent owns the control and destroys it in TearDown.
  HWND Control(LPCWSTR windowClass, DWORD style, int id, LPCWSTR text = u"") {
    return CreateWindowExW(0, windowClass, text, WS_CHILD | WS_VISIBLE | style, 0, 0, 50, 14, parent_,
                           reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), nullptr, nullptr);
  }

  // The WM_COMMAND wParams the parent received.
  std::vector<WPARAM> Commands() const {
    std::vector<WPARAM> commands;
    for (const uitest::Call& call : uitest::Log().Calls()) {
      if (call.window == parent_ && call.message == WM_COMMAND) commands.push_back(call.wParam);
    }
    return commands;
  }

  HWND parent_ = nullptr;
};

struct ClickRow {
  const char* name;
  DWORD kind;
  UINT before;
  UINT after;
};

class ButtonClicks : public DialogControls, public ::testing::WithParamInterface<ClickRow> {};

TEST_P(ButtonClicks, ReportTheClickAndChangeTheCheckAsTheKindSays) {
  const ClickRow& row = GetParam();
  HWND button = Control(u"BUTTON", row.kind, 40, u"Knopf");
  ASSERT_NE(button, nullptr);
  ASSERT_TRUE(CheckDlgButton(parent_, 40, row.before));
  // Cleared after the check is set, so that only messages caused by the click are counted.
  uitest::Log().Clear();
  SendMessageW(button, BM_CLICK, 0, 0);
  EXPECT_EQ(IsDlgButtonChecked(parent_, 40), row.after);
  ASSERT_EQ(Commands(), (std::vector<WPARAM>{MAKEWPARAM(40, BN_CLICKED)}));
  const auto calls = uitest::Log().Calls();
  // The assertion on Commands() has already stopped the test if no WM_COMMAND was logged, so the
  // iterator found here can be dereferenced.
  const auto command = std::find_if(calls.begin(), calls.end(), [](const auto& c) { return c.message == WM_COMMAND; });
  EXPECT_EQ(reinterpret_cast<HWND>(command->lParam), button);
}

// The automatic kinds change their own check: a three-state button goes from checked to
// indeterminate and then to unchecked. BS_CHECKBOX only reports the click and leaves the change to
// its owner, so its state stays the same.
INSTANTIATE_TEST_SUITE_P(
    Kinds, ButtonClicks,
    ::testing::Values(ClickRow{"PushButtonKeepsItsState", BS_PUSHBUTTON, BST_UNCHECKED, BST_UNCHECKED},
                      ClickRow{"AutoCheckBoxChecks", BS_AUTOCHECKBOX, BST_UNCHECKED, BST_CHECKED},
                      ClickRow{"AutoCheckBoxUnchecks", BS_AUTOCHECKBOX, BST_CHECKED, BST_UNCHECKED},
                      ClickRow{"AutoThreeStateGoesOn", BS_AUTO3STATE, BST_CHECKED, BST_INDETERMINATE},
                      ClickRow{"AutoThreeStateWrapsAround", BS_AUTO3STATE, BST_INDETERMINATE, BST_UNCHECKED},
                      ClickRow{"AutoRadioButtonChecks", BS_AUTORADIOBUTTON, BST_UNCHECKED, BST_CHECKED},
                      ClickRow{"PlainCheckBoxLeavesItToTheOwner", BS_CHECKBOX, BST_UNCHECKED, BST_UNCHECKED}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(DialogControls, ADisabledButtonIgnoresClicks) {
  HWND button = Control(u"Button", BS_AUTOCHECKBOX, 41);
  EnableWindow(button, FALSE);
  uitest::Log().Clear();
  SendMessageW(button, BM_CLICK, 0, 0);
  EXPECT_TRUE(Commands().empty());
  EXPECT_EQ(IsDlgButtonChecked(parent_, 41), static_cast<UINT>(BST_UNCHECKED));
  // No control has the id 99: reading its check gives 0, the same value as unchecked, while
  // setting it fails.
  EXPECT_EQ(IsDlgButtonChecked(parent_, 99), 0u);
  EXPECT_FALSE(CheckDlgButton(parent_, 99, BST_CHECKED));
}

struct CodeRow {
  const char16_t* windowClass;
  DWORD style;
  LRESULT code;
};

class DialogCodes : public DialogControls, public ::testing::WithParamInterface<CodeRow> {};

TEST_P(DialogCodes, TellTheDialogWhichKeysTheControlWants) {
  HWND control = Control(GetParam().windowClass, GetParam().style, 50);
  EXPECT_EQ(SendMessageW(control, WM_GETDLGCODE, 0, 0), GetParam().code);
}

// The push button rows differ only in the default flag, which lets a dialog tell its default
// button from the others. The last row adds DLGC_WANTALLKEYS, because a multiline edit control
// with ES_WANTRETURN takes the Enter key for itself.
INSTANTIATE_TEST_SUITE_P(
    Controls, DialogCodes,
    ::testing::Values(CodeRow{u"Button", BS_DEFPUSHBUTTON, DLGC_BUTTON | DLGC_DEFPUSHBUTTON},
                      CodeRow{u"Button", BS_PUSHBUTTON, DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON},
                      CodeRow{u"Button", BS_AUTORADIOBUTTON, DLGC_BUTTON | DLGC_RADIOBUTTON},
                      CodeRow{u"Button", BS_AUTOCHECKBOX, DLGC_BUTTON}, CodeRow{u"Static", SS_LEFT, DLGC_STATIC},
                      CodeRow{u"Edit", ES_LEFT, DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS},
                      CodeRow{u"Edit", ES_MULTILINE | ES_WANTRETURN,
                              DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS | DLGC_WANTALLKEYS}));

TEST_F(DialogControls, AStaticKeepsItsText) {
  HWND label = Control(u"STATIC", SS_CENTER, -1, u"Bitte warten");
  EXPECT_EQ(platform::WindowTextOf(label), u"Bitte warten");
  SetWindowTextW(label, u"Fertig");
  EXPECT_EQ(platform::WindowTextOf(label), u"Fertig");
}

// Sends one WM_CHAR per UTF-16 unit directly to the control, so no key state, focus or message
// queue is involved. Each character is handled before the next is sent.
void Type(HWND edit, const std::u16string& keys) {
  for (char16_t key : keys) SendMessageW(edit, WM_CHAR, key, 0);
}

TEST_F(DialogControls, TypingIntoAnEditControlWithinItsLimit) {
  HWND edit = Control(u"Edit", ES_AUTOHSCROLL, 60, u"ab");
  uitest::Log().Clear();
  // The text goes from "ab" to "abc", "abcd" and back to "abc". Each of the three steps changes
  // it, hence the three EN_CHANGE notes expected below.
  Type(edit, u"cd\b");
  EXPECT_EQ(platform::WindowTextOf(edit), u"abc");
  EXPECT_EQ(Commands(), (std::vector<WPARAM>(3, MAKEWPARAM(60, EN_CHANGE))));
  EXPECT_EQ(SendMessageW(edit, EM_GETLIMITTEXT, 0, 0), static_cast<LRESULT>(platform::kDefaultEditLimit));
  // "abc" already holds three units, so with a limit of 4 only the x fits, and y and z are
  // dropped.
  SendMessageW(edit, EM_SETLIMITTEXT, 4, 0);
  Type(edit, u"xyz");
  EXPECT_EQ(platform::WindowTextOf(edit), u"abcx");
  // Set texts are not limited.
  SetWindowTextW(edit, u"much longer");
  EXPECT_EQ(platform::WindowTextOf(edit), u"much longer");
  uitest::Log().Clear();
  Type(edit, u"\x01\x1B");
  EXPECT_TRUE(Commands().empty());
  // The log is not cleared again here, so the last check also shows that setting the text sends no
  // EN_CHANGE, nor does a backspace in an empty control.
  SetWindowTextW(edit, u"");
  Type(edit, u"\b");
  EXPECT_TRUE(Commands().empty());
}

TEST_F(DialogControls, NumberAndReadOnlyEditControlsRefuseWhatTheyMayNotTake) {
  HWND number = Control(u"Edit", ES_NUMBER, 61);
  // The letter and the minus sign are dropped one by one; the digits around them still go in,
  // which gives "123".
  Type(number, u"1a2-3");
  EXPECT_EQ(platform::WindowTextOf(number), u"123");
  HWND readOnly = Control(u"Edit", ES_READONLY, 62, u"fest");
  uitest::Log().Clear();
  Type(readOnly, u"x\b");
  EXPECT_EQ(platform::WindowTextOf(readOnly), u"fest");
  EXPECT_TRUE(Commands().empty());
}

// The creation hooks of the test thread, newest first, and what they answer.
std::vector<std::pair<int, HWND>> g_hookCalls;
// Hook procedures are plain functions without a context argument, so the handles they pass on and
// the calls they record have to be globals. SetUp resets the record and the refusal flag for each
// test.
HHOOK g_firstHook = nullptr;
HHOOK g_secondHook = nullptr;
bool g_refuse = false;

// Records the new window's handle, which arrives in wParam. A nonzero answer refuses the window
// and leaves the older hook uncalled; otherwise the answer is that of the rest of the chain.
LRESULT CALLBACK FirstHook(int code, WPARAM wParam, LPARAM lParam) {
  g_hookCalls.emplace_back(1, reinterpret_cast<HWND>(wParam));
  const auto* record = reinterpret_cast<CBT_CREATEWNDW*>(lParam);
  EXPECT_EQ(code, HCBT_CREATEWND);
  EXPECT_EQ(std::u16string(record->lpcs->lpszName), u"Neu");
  return g_refuse ? 1 : CallNextHookEx(g_firstHook, code, wParam, lParam);
}

LRESULT CALLBACK SecondHook(int code, WPARAM wParam, LPARAM lParam) {
  g_hookCalls.emplace_back(2, reinterpret_cast<HWND>(wParam));
  return CallNextHookEx(g_secondHook, code, wParam, lParam);
}

class CreationHooks : public uitest::UiTest {
 protected:
  void SetUp() override {
    uitest::UiTest::SetUp();
    g_hookCalls.clear();
    g_refuse = false;
    // The hook installed last runs first, so SecondHook has to be set before FirstHook. One is set
    // with thread id 0 and the other with the thread's own id, and both must run for windows of
    // this thread.
    g_secondHook = SetWindowsHookExW(WH_CBT, SecondHook, nullptr, 0);
    g_firstHook = SetWindowsHookExW(WH_CBT, FirstHook, nullptr, GetCurrentThreadId());
    ASSERT_NE(g_firstHook, nullptr);
    ASSERT_NE(g_secondHook, nullptr);
  }
  void TearDown() override {
    UnhookWindowsHookEx(g_firstHook);
    UnhookWindowsHookEx(g_secondHook);
    uitest::UiTest::TearDown();
  }
};

TEST_F(CreationHooks, RunNewestFirstBeforeTheWindowsFirstMessage) {
  HWND window = uitest::MakeWindow(u"Neu");
  ASSERT_NE(window, nullptr);
  ASSERT_EQ(g_hookCalls.size(), 2u);
  EXPECT_EQ(g_hookCalls[0], std::make_pair(1, window));
  EXPECT_EQ(g_hookCalls[1], std::make_pair(2, window));
  EXPECT_EQ(uitest::Log().MessagesOf(window).front(), WM_NCCREATE);
  DestroyWindow(window);
}

TEST_F(CreationHooks, ARefusingHookEndsTheCreationBeforeAnyMessage) {
  g_refuse = true;
  EXPECT_EQ(uitest::MakeWindow(u"Neu"), nullptr);
  ASSERT_EQ(g_hookCalls.size(), 1u);
  // The hook was given a handle while the window was being created; after the refusal that handle
  // names no window.
  EXPECT_FALSE(IsWindow(g_hookCalls[0].second));
  EXPECT_TRUE(uitest::Log().Calls().empty());
}

TEST_F(CreationHooks, OnlyTheCallingThreadsHooksOfKnownKindsAreKept) {
  EXPECT_EQ(SetWindowsHookExW(7, SecondHook, nullptr, 0), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  EXPECT_EQ(SetWindowsHookExW(WH_CBT, SecondHook, nullptr, GetCurrentThreadId() + 1), nullptr);
  EXPECT_EQ(SetWindowsHookExW(WH_CBT, nullptr, nullptr, 0), nullptr);
  // Neither hook may run for a window of another thread, not even the one set with thread id 0,
  // and that thread cannot remove this thread's hook either.
  uitest::OnFreshThread([] {
    HWND window = uitest::MakeWindow(u"Neu");
    EXPECT_NE(window, nullptr);
    DestroyWindow(window);
    EXPECT_FALSE(UnhookWindowsHookEx(g_firstHook));
  });
  EXPECT_TRUE(g_hookCalls.empty());
  HHOOK extra = SetWindowsHookExW(WH_CBT, SecondHook, nullptr, 0);
  EXPECT_TRUE(UnhookWindowsHookEx(extra));
  // A handle can be removed just once; the second attempt fails.
  EXPECT_FALSE(UnhookWindowsHookEx(extra));
}

}  // namespace
