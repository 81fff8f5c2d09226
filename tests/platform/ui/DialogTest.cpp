// Dialogs from templates in a module's resources: the controls they are made of, WM_INITDIALOG, the modal loop of
// DialogBoxParamW with its owner disabled, the default dialog procedure, the dialog keys and the item functions.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/ui/Controls.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/DialogItems.h"
#include "platform/ui/KeyState.h"
#include "platform/ui/Timers.h"
#include "platform/ui/WindowClass.h"
#include "platform/ui/WindowLong.h"
#include "platform/ui/WindowPlacement.h"
#include "platform/ui/WindowState.h"
#include "platform/ui/WindowText.h"
#include "platform/ui/WindowTree.h"
#include "tests/platform/ui/DialogTemplateBuilder.h"
#include "tests/platform/ui/UiTestSupport.h"

namespace {

using dlgtest::kNameDialogId;
using dlgtest::kNameEditId;

constexpr WORD kPixelDialogId = 101;
constexpr WORD kUnknownClassDialogId = 102;
constexpr WORD kGoOnDialogId = 103;
constexpr WORD kVisibleDialogId = 104;
constexpr WORD kAbsoluteDialogId = 105;
constexpr WORD kCutDialogId = 106;
constexpr int kRecordingControlId = 300;
constexpr LPARAM kInitParam = 0x5EED;

struct DialogCall {
  HWND dialog;
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
};

// What the dialog procedure of the tests saw, and how it answers.
std::vector<DialogCall> g_calls;
std::function<INT_PTR(HWND, UINT, WPARAM, LPARAM)> g_answer;

INT_PTR CALLBACK ScriptedDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  g_calls.push_back(DialogCall{dialog, message, wParam, lParam});
  return g_answer ? g_answer(dialog, message, wParam, lParam) : FALSE;
}

dlgtest::Dialog PixelDialog() {
  dlgtest::Dialog d;
  d.style = WS_POPUP | WS_CAPTION | DS_USEPIXELS;
  d.x = 3;
  d.y = 4;
  d.cx = 640;
  d.cy = 480;
  d.caption = u"Pixel";
  d.controls = {{0,
                 uitest::kRecordingClass,
                 kRecordingControlId,
                 u"Aufnahme",
                 7,
                 9,
                 101,
                 53,
                 WS_CHILD | WS_VISIBLE | WS_TABSTOP,
                 0,
                 {0x11, 0x22, 0x33}}};
  return d;
}

dlgtest::Dialog WithUnknownControl(DWORD extraStyle) {
  dlgtest::Dialog d = dlgtest::NameDialog();
  d.style |= extraStyle;
  d.caption = u"Unbekannt";
  d.controls.push_back({0, u"NoSuchControlClass", 900, u"", 0, 0, 5, 5, WS_CHILD | WS_VISIBLE, 0, {}});
  return d;
}

dlgtest::Dialog Styled(DWORD extraStyle) {
  dlgtest::Dialog d = dlgtest::NameDialog();
  d.style |= extraStyle;
  return d;
}

std::vector<BYTE> CutShort(std::vector<BYTE> bytes) {
  bytes.erase(bytes.end() - 3, bytes.end());
  return bytes;
}

class DialogTest : public uitest::UiTest {
 protected:
  void SetUp() override {
    uitest::UiTest::SetUp();
    g_calls.clear();
    g_answer = nullptr;
  }
  void TearDown() override {
    g_answer = nullptr;
    uitest::UiTest::TearDown();
  }

  HINSTANCE Module() const { return module_.Handle(); }

  HWND Create(WORD id, HWND parent = nullptr) {
    return CreateDialogParamW(Module(), MAKEINTRESOURCEW(id), parent, ScriptedDialogProc, kInitParam);
  }

  static size_t CountOf(UINT message) {
    return static_cast<size_t>(
        std::count_if(g_calls.begin(), g_calls.end(), [&](const DialogCall& c) { return c.message == message; }));
  }
  // The messages of the procedure's calls, in order.
  static std::vector<UINT> Messages() {
    std::vector<UINT> messages;
    for (const DialogCall& call : g_calls) messages.push_back(call.message);
    return messages;
  }

  // Where a child lies in its parent's client area.
  static RECT PlaceInParent(HWND child) {
    RECT rect{};
    GetWindowRect(child, &rect);
    POINT corner{rect.left, rect.top};
    ScreenToClient(GetParent(child), &corner);
    return RECT{corner.x, corner.y, corner.x + rect.right - rect.left, corner.y + rect.bottom - rect.top};
  }

  static std::u16string ClassOf(HWND window) {
    WCHAR name[64] = {};
    GetClassNameW(window, name, 64);
    return name;
  }

  dlgtest::TemplateModule module_{{{kNameDialogId, dlgtest::BuildExtended(dlgtest::NameDialog())},
                                   {kPixelDialogId, dlgtest::BuildClassic(PixelDialog())},
                                   {kUnknownClassDialogId, dlgtest::BuildExtended(WithUnknownControl(0))},
                                   {kGoOnDialogId, dlgtest::BuildExtended(WithUnknownControl(DS_NOFAILCREATE))},
                                   {kVisibleDialogId, dlgtest::BuildExtended(Styled(WS_VISIBLE))},
                                   {kAbsoluteDialogId, dlgtest::BuildExtended(Styled(DS_ABSALIGN))},
                                   {kCutDialogId, CutShort(dlgtest::BuildExtended(dlgtest::NameDialog()))}}};
};

struct ControlRow {
  int id;
  const char16_t* windowClass;
  const char16_t* text;
  DWORD style;
  RECT place;
};

TEST_F(DialogTest, TheTemplatesControlsBecomeChildWindowsWithTheirIdsTextsStylesAndPlaces) {
  HWND dialog = Create(kNameDialogId);
  ASSERT_NE(dialog, nullptr) << GetLastError();
  EXPECT_EQ(ClassOf(dialog), u"#32770");
  EXPECT_EQ(platform::WindowTextOf(dialog), u"Ihr Name");
  EXPECT_EQ(static_cast<DWORD>(GetWindowLongPtrW(dialog, GWL_STYLE)),
            WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT);
  RECT outer{};
  GetWindowRect(dialog, &outer);
  // 6 by 13 pixels per 4 by 8 dialog units, each edge rounded.
  EXPECT_EQ(outer.left, 15);
  EXPECT_EQ(outer.top, 33);
  EXPECT_EQ(outer.right, 315);
  EXPECT_EQ(outer.bottom, 195);
  const ControlRow rows[] = {
      {-1, u"Static", u"Name:", WS_CHILD | WS_VISIBLE | SS_LEFT, {15, 16, 75, 29}},
      {kNameEditId, u"Edit", u"Anna", WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_BORDER, {75, 16, 225, 36}},
      {IDOK, u"Button", u"OK", WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, {15, 114, 90, 137}},
      {IDCANCEL, u"Button", u"Abbrechen", WS_CHILD | WS_VISIBLE | WS_TABSTOP, {105, 114, 180, 137}},
  };
  std::vector<HWND> children;
  for (HWND child = GetWindow(dialog, GW_CHILD); child != nullptr; child = GetWindow(child, GW_HWNDNEXT)) {
    children.push_back(child);
  }
  ASSERT_EQ(children.size(), std::size(rows));
  for (size_t i = 0; i < std::size(rows); ++i) {
    const ControlRow& row = rows[i];
    SCOPED_TRACE(row.id);
    HWND control = children[i];
    EXPECT_EQ(GetDlgCtrlID(control), row.id);
    if (row.id != -1) {
      EXPECT_EQ(GetDlgItem(dialog, row.id), control);
    }
    EXPECT_EQ(ClassOf(control), row.windowClass);
    EXPECT_EQ(platform::WindowTextOf(control), row.text);
    EXPECT_EQ(static_cast<DWORD>(GetWindowLongPtrW(control, GWL_STYLE)), row.style);
    const RECT place = PlaceInParent(control);
    EXPECT_EQ(place.left, row.place.left);
    EXPECT_EQ(place.top, row.place.top);
    EXPECT_EQ(place.right, row.place.right);
    EXPECT_EQ(place.bottom, row.place.bottom);
  }
  EXPECT_EQ(static_cast<DWORD>(GetWindowLongPtrW(children[1], GWL_EXSTYLE)) & WS_EX_CLIENTEDGE,
            static_cast<DWORD>(WS_EX_CLIENTEDGE));
  EXPECT_TRUE(DestroyWindow(dialog));
}

TEST_F(DialogTest, InitDialogComesWithTheControlsMadeTheFirstTabStopAndTheParameterBeforeTheDialogShows) {
  bool complete = false;
  bool visible = true;
  g_answer = [&](HWND dialog, UINT message, WPARAM, LPARAM) -> INT_PTR {
    if (message != WM_INITDIALOG) return FALSE;
    complete = GetDlgItem(dialog, IDOK) && GetDlgItem(dialog, IDCANCEL) && GetDlgItem(dialog, kNameEditId);
    visible = IsWindowVisible(dialog) != FALSE;
    return TRUE;
  };
  HWND dialog = Create(kVisibleDialogId);
  ASSERT_NE(dialog, nullptr);
  ASSERT_EQ(CountOf(WM_INITDIALOG), 1u);
  const auto init =
      std::find_if(g_calls.begin(), g_calls.end(), [](const auto& c) { return c.message == WM_INITDIALOG; });
  EXPECT_EQ(init->lParam, kInitParam);
  EXPECT_EQ(reinterpret_cast<HWND>(init->wParam), GetDlgItem(dialog, kNameEditId));
  const std::vector<UINT> messages = Messages();
  const auto shown = std::find(messages.begin(), messages.end(), WM_SHOWWINDOW);
  ASSERT_NE(shown, messages.end());
  EXPECT_LT(std::find(messages.begin(), messages.end(), WM_INITDIALOG), shown);
  EXPECT_TRUE(complete);
  EXPECT_FALSE(visible);
  EXPECT_TRUE(IsWindowVisible(dialog));
  DestroyWindow(dialog);
}

TEST_F(DialogTest, ATemplateWithoutWsVisibleStaysHidden) {
  HWND dialog = Create(kNameDialogId);
  ASSERT_NE(dialog, nullptr);
  EXPECT_FALSE(IsWindowVisible(dialog));
  DestroyWindow(dialog);
}

TEST_F(DialogTest, APixelTemplateKeepsItsNumbersAndANamedClassGetsItsCreationData) {
  std::vector<BYTE> creationData;
  uitest::SetHandler([&](HWND, UINT message, WPARAM, LPARAM lParam, LRESULT*) {
    if (message == WM_CREATE) {
      const auto* data = static_cast<const BYTE*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
      if (data != nullptr) creationData.assign(data, data + 3);
    }
    return false;
  });
  HWND dialog = Create(kPixelDialogId);
  ASSERT_NE(dialog, nullptr) << GetLastError();
  RECT outer{};
  GetWindowRect(dialog, &outer);
  EXPECT_EQ(outer.left, 3);
  EXPECT_EQ(outer.bottom, 484);
  HWND control = GetDlgItem(dialog, kRecordingControlId);
  ASSERT_NE(control, nullptr);
  EXPECT_EQ(ClassOf(control), uitest::kRecordingClass);
  const RECT place = PlaceInParent(control);
  EXPECT_EQ(place.left, 7);
  EXPECT_EQ(place.top, 9);
  EXPECT_EQ(place.right, 108);
  EXPECT_EQ(place.bottom, 62);
  EXPECT_EQ(creationData, (std::vector<BYTE>{0x11, 0x22, 0x33}));
  RECT units{4, 8, 8, 16};
  EXPECT_TRUE(MapDialogRect(dialog, &units));
  EXPECT_EQ(units.right, 8);
  DestroyWindow(dialog);
}

TEST_F(DialogTest, MapDialogRectScalesDialogUnits) {
  HWND dialog = Create(kNameDialogId);
  RECT rect{4, 8, 10, 3};
  ASSERT_TRUE(MapDialogRect(dialog, &rect));
  EXPECT_EQ(rect.left, 6);
  EXPECT_EQ(rect.top, 13);
  EXPECT_EQ(rect.right, 15);
  EXPECT_EQ(rect.bottom, 5);
  HWND plain = uitest::MakeWindow();
  EXPECT_FALSE(MapDialogRect(plain, &rect));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_WINDOW_NOT_DIALOG));
  DestroyWindow(plain);
  DestroyWindow(dialog);
}

TEST_F(DialogTest, APopupDialogIsPlacedFromItsOwnersCornerUnlessAbsolute) {
  HWND owner = uitest::MakeWindow(u"Besitzer", WS_OVERLAPPEDWINDOW, nullptr, 0, RECT{100, 200, 500, 600});
  HWND relative = Create(kNameDialogId, owner);
  HWND absolute = Create(kAbsoluteDialogId, owner);
  RECT place{};
  GetWindowRect(relative, &place);
  EXPECT_EQ(place.left, 115);
  EXPECT_EQ(place.top, 233);
  EXPECT_EQ(GetWindow(relative, GW_OWNER), owner);
  GetWindowRect(absolute, &place);
  EXPECT_EQ(place.left, 15);
  EXPECT_EQ(place.top, 33);
  DestroyWindow(owner);
  EXPECT_FALSE(IsWindow(relative));
}

TEST_F(DialogTest, MissingTemplatesAndControlsOfUnknownClassesFail) {
  EXPECT_EQ(Create(4711), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_RESOURCE_NAME_NOT_FOUND));
  EXPECT_EQ(DialogBoxParamW(Module(), MAKEINTRESOURCEW(4711), nullptr, ScriptedDialogProc, 0), -1);
  EXPECT_EQ(Create(kUnknownClassDialogId), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_CANNOT_FIND_WND_CLASS));
  EXPECT_EQ(FindWindowW(u"#32770", u"Unbekannt"), nullptr);
  EXPECT_EQ(CountOf(WM_INITDIALOG), 0u);
  EXPECT_EQ(Create(kCutDialogId), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_DATA));
}

TEST_F(DialogTest, DsNoFailCreateGoesOnWithoutTheControl) {
  HWND dialog = Create(kGoOnDialogId);
  ASSERT_NE(dialog, nullptr);
  EXPECT_NE(GetDlgItem(dialog, IDOK), nullptr);
  EXPECT_EQ(GetDlgItem(dialog, 900), nullptr);
  DestroyWindow(dialog);
}

TEST_F(DialogTest, DialogBoxRunsUntilEndDialogWithTheOwnerDisabled) {
  HWND owner = uitest::MakeWindow(u"Besitzer");
  HWND ownerChild = uitest::MakeWindow(u"Kind", WS_CHILD, owner, 7);
  bool ownerEnabled = true;
  HWND seenDialog = nullptr;
  int ticks = 0;
  g_answer = [&](HWND dialog, UINT message, WPARAM, LPARAM) -> INT_PTR {
    if (message == WM_INITDIALOG) {
      seenDialog = dialog;
      ownerEnabled = IsWindowEnabled(owner) != FALSE;
      SetTimer(dialog, 1, 10, nullptr);
      return TRUE;
    }
    if (message == WM_TIMER && ++ticks == 2) EndDialog(dialog, 321);
    return FALSE;
  };
  EXPECT_EQ(DialogBoxParamW(Module(), MAKEINTRESOURCEW(kNameDialogId), ownerChild, ScriptedDialogProc, 0), 321);
  EXPECT_FALSE(ownerEnabled);
  EXPECT_TRUE(IsWindowEnabled(owner));
  EXPECT_FALSE(IsWindow(seenDialog));
  EXPECT_EQ(ticks, 2);
  DestroyWindow(owner);
}

// A message posted to the running dialog (or one of its controls) and the command it makes.
struct KeyRow {
  const char* name;
  int targetId;  // 0: the dialog
  UINT message;
  WPARAM wParam;
  int newDefaultId;  // 0: leave the default button alone
  bool disableDefault;
  int expectedCommand;  // 0: none
};

class DialogKeys : public DialogTest, public ::testing::WithParamInterface<KeyRow> {};

TEST_P(DialogKeys, BecomeCommands) {
  const KeyRow& row = GetParam();
  std::vector<WPARAM> commands;
  g_answer = [&](HWND dialog, UINT message, WPARAM wParam, LPARAM) -> INT_PTR {
    if (message == WM_INITDIALOG) {
      if (row.newDefaultId) SendMessageW(dialog, DM_SETDEFID, row.newDefaultId, 0);
      if (row.disableDefault) EnableWindow(GetDlgItem(dialog, IDOK), FALSE);
      HWND target = row.targetId ? GetDlgItem(dialog, row.targetId) : dialog;
      PostMessageW(target, row.message, row.wParam, 0);
      // Posted after the key and again when it comes, so it ends the dialog after whatever the key posted.
      PostMessageW(dialog, WM_APP, 0, 0);
      return TRUE;
    }
    if (message == WM_COMMAND) commands.push_back(wParam);
    if (message == WM_APP) PostMessageW(dialog, WM_APP + 1, 0, 0);
    if (message == WM_APP + 1) EndDialog(dialog, 0);
    return FALSE;
  };
  EXPECT_EQ(DialogBoxParamW(Module(), MAKEINTRESOURCEW(kNameDialogId), nullptr, ScriptedDialogProc, 0), 0);
  if (row.expectedCommand == 0) {
    EXPECT_TRUE(commands.empty());
  } else {
    ASSERT_EQ(commands.size(), 1u);
    EXPECT_EQ(commands[0], MAKEWPARAM(row.expectedCommand, BN_CLICKED));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Keys, DialogKeys,
    ::testing::Values(KeyRow{"EnterInTheEdit", kNameEditId, WM_KEYDOWN, VK_RETURN, 0, false, IDOK},
                      KeyRow{"EnterOnTheDialog", 0, WM_KEYDOWN, VK_RETURN, 0, false, IDOK},
                      KeyRow{"EnterAfterDmSetDefId", kNameEditId, WM_KEYDOWN, VK_RETURN, IDCANCEL, false, IDCANCEL},
                      KeyRow{"EnterOnADisabledDefault", kNameEditId, WM_KEYDOWN, VK_RETURN, 0, true, 0},
                      KeyRow{"Escape", kNameEditId, WM_KEYDOWN, VK_ESCAPE, 0, false, IDCANCEL},
                      KeyRow{"CloseIsCancel", 0, WM_CLOSE, 0, 0, false, IDCANCEL},
                      KeyRow{"ClickOnOk", IDOK, BM_CLICK, 0, 0, false, IDOK},
                      KeyRow{"OtherKeysAreNoCommand", IDOK, WM_KEYDOWN, 'A', 0, false, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(DialogTest, TheDefaultProcedureAnswersFromDwlpMsgResultAndLeavesTheDialogOnClose) {
  g_answer = [](HWND dialog, UINT message, WPARAM, LPARAM) -> INT_PTR {
    if (message != WM_APP) return FALSE;
    SetWindowLongPtrW(dialog, DWLP_MSGRESULT, 1234);
    return TRUE;
  };
  HWND dialog = Create(kNameDialogId);
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(SendMessageW(dialog, WM_APP, 0, 0), 1234);
  EXPECT_EQ(SendMessageW(dialog, WM_GETTEXTLENGTH, 0, 0), 8);
  EXPECT_EQ(SendMessageW(dialog, DM_GETDEFID, 0, 0), MAKELONG(IDOK, DC_HASDEFID));
  EXPECT_EQ(SendMessageW(dialog, WM_CLOSE, 0, 0), 0);
  EXPECT_TRUE(IsWindow(dialog));
  MSG message{};
  ASSERT_TRUE(PeekMessageW(&message, dialog, 0, 0, PM_REMOVE));
  EXPECT_EQ(message.message, WM_COMMAND);
  EXPECT_EQ(message.wParam, MAKEWPARAM(IDCANCEL, BN_CLICKED));
  EXPECT_EQ(reinterpret_cast<HWND>(message.lParam), GetDlgItem(dialog, IDCANCEL));
  EnableWindow(GetDlgItem(dialog, IDCANCEL), FALSE);
  SendMessageW(dialog, WM_CLOSE, 0, 0);
  EXPECT_FALSE(PeekMessageW(&message, dialog, WM_COMMAND, WM_COMMAND, PM_REMOVE));
  DestroyWindow(dialog);
}

TEST_F(DialogTest, EndDialogHidesAModelessDialogAndRefusesOtherWindows) {
  HWND dialog = Create(kVisibleDialogId);
  ASSERT_TRUE(IsWindowVisible(dialog));
  EXPECT_TRUE(EndDialog(dialog, 5));
  EXPECT_FALSE(IsWindowVisible(dialog));
  EXPECT_TRUE(IsWindow(dialog));
  HWND plain = uitest::MakeWindow();
  EXPECT_FALSE(EndDialog(plain, 5));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_WINDOW_NOT_DIALOG));
  DestroyWindow(plain);
  DestroyWindow(dialog);
  EXPECT_FALSE(EndDialog(dialog, 5));
}

TEST_F(DialogTest, IsDialogMessageLeavesOtherWindowsAloneAndHandsWantedKeysToTheControl) {
  uitest::SetHandler([](HWND, UINT message, WPARAM, LPARAM, LRESULT* result) {
    if (message != WM_GETDLGCODE) return false;
    *result = DLGC_WANTALLKEYS;
    return true;
  });
  HWND dialog = Create(kPixelDialogId);
  HWND other = uitest::MakeWindow();
  MSG foreign{other, WM_KEYDOWN, VK_ESCAPE, 0, 0, {}};
  EXPECT_FALSE(IsDialogMessageW(dialog, &foreign));
  HWND control = GetDlgItem(dialog, kRecordingControlId);
  uitest::Log().Clear();
  MSG wanted{control, WM_KEYDOWN, VK_ESCAPE, 0, 0, {}};
  EXPECT_TRUE(IsDialogMessageW(dialog, &wanted));
  EXPECT_EQ(uitest::Log().Count(control, WM_KEYDOWN), 1u);
  EXPECT_EQ(CountOf(WM_COMMAND), 0u);
  DestroyWindow(other);
  DestroyWindow(dialog);
}

struct NumberRow {
  const char16_t* text;
  BOOL isSigned;
  BOOL translated;
  UINT value;
};

class DialogNumbers : public DialogTest, public ::testing::WithParamInterface<NumberRow> {};

TEST_P(DialogNumbers, ReadTheTextAsADecimalNumber) {
  HWND dialog = Create(kNameDialogId);
  ASSERT_TRUE(SetDlgItemTextW(dialog, kNameEditId, GetParam().text));
  BOOL translated = !GetParam().translated;
  EXPECT_EQ(GetDlgItemInt(dialog, kNameEditId, &translated, GetParam().isSigned), GetParam().value);
  EXPECT_EQ(translated, GetParam().translated);
  DestroyWindow(dialog);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, DialogNumbers,
    ::testing::Values(NumberRow{u"42", FALSE, TRUE, 42}, NumberRow{u"  -17 ", TRUE, TRUE, 0u - 17},
                      NumberRow{u"-17", FALSE, FALSE, 0}, NumberRow{u"12abc", FALSE, FALSE, 0},
                      NumberRow{u"", FALSE, FALSE, 0}, NumberRow{u" ", TRUE, FALSE, 0}, NumberRow{u"-", TRUE, FALSE, 0},
                      NumberRow{u"4294967295", FALSE, TRUE, 4294967295u}, NumberRow{u"4294967296", FALSE, FALSE, 0},
                      NumberRow{u"2147483647", TRUE, TRUE, 2147483647u}, NumberRow{u"2147483648", TRUE, FALSE, 0},
                      NumberRow{u"-2147483648", TRUE, TRUE, 0x80000000u},
                      NumberRow{u"99999999999999999999999", FALSE, FALSE, 0}));

TEST_F(DialogTest, ItemTextsAndNumbers) {
  HWND dialog = Create(kNameDialogId);
  ASSERT_TRUE(SetDlgItemInt(dialog, kNameEditId, static_cast<UINT>(-5), TRUE));
  EXPECT_EQ(platform::WindowTextOf(GetDlgItem(dialog, kNameEditId)), u"-5");
  ASSERT_TRUE(SetDlgItemInt(dialog, kNameEditId, static_cast<UINT>(-5), FALSE));
  EXPECT_EQ(platform::WindowTextOf(GetDlgItem(dialog, kNameEditId)), u"4294967291");
  WCHAR buffer[3] = {u'x', u'x', u'x'};
  EXPECT_EQ(GetDlgItemTextW(dialog, kNameEditId, buffer, 3), 2u);
  EXPECT_EQ(std::u16string(buffer), u"42");
  EXPECT_EQ(GetDlgItemTextW(dialog, 555, buffer, 3), 0u);
  EXPECT_EQ(buffer[0], 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_CONTROL_ID_NOT_FOUND));
  EXPECT_FALSE(SetDlgItemTextW(dialog, 555, u"x"));
  BOOL translated = TRUE;
  EXPECT_EQ(GetDlgItemInt(dialog, 555, &translated, FALSE), 0u);
  EXPECT_FALSE(translated);
  EXPECT_EQ(SendDlgItemMessageW(dialog, kNameEditId, WM_GETTEXTLENGTH, 0, 0), 10);
  DestroyWindow(dialog);
}

}  // namespace
