// Windows: the messages of creation and destruction and their order, creation errors, classes, texts, child
// lookup by id, the search by class and title, long values, showing and enabling, placement, z order, the
// foreground window and the relations between windows.
#include <cstring>

#include "UiTestSupport.h"
#include "platform/ui/Timers.h"
#include "platform/ui/WindowLong.h"
#include "platform/ui/WindowPlacement.h"
#include "platform/ui/WindowState.h"
#include "platform/ui/WindowText.h"
#include "platform/ui/WindowTree.h"

namespace uitest {
namespace {

const HWND kBogusWindow = reinterpret_cast<HWND>(static_cast<ULONG_PTR>(0x7777770));

class WindowTest : public UiTest {};

using Sequence = std::vector<std::pair<HWND, UINT>>;

TEST_F(WindowTest, CreationSendsItsMessagesInOrder) {
  OnFreshThread([] {
    HWND parent = MakeWindow(u"Parent");
    int marker = 0;
    LPVOID seenParam = nullptr;
    std::u16string seenName;
    SetHandler([&](HWND, UINT m, WPARAM, LPARAM lp, LRESULT*) {
      if (m == WM_CREATE) {
        const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lp);
        seenParam = create->lpCreateParams;
        seenName = create->lpszName;
        EXPECT_EQ(create->x, 5);
        EXPECT_EQ(create->cy, 40);
      }
      return false;
    });
    Log().Clear();
    HWND child = CreateWindowExW(0, kRecordingClass, u"Child", WS_CHILD | WS_VISIBLE, 5, 6, 30, 40, parent,
                                 reinterpret_cast<HMENU>(17), nullptr, &marker);
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(Log().MessagesOf(child), (std::vector<UINT>{WM_NCCREATE, WM_CREATE, WM_SIZE, WM_MOVE, WM_SHOWWINDOW}));
    EXPECT_EQ(seenParam, &marker);
    EXPECT_EQ(seenName, u"Child");
    EXPECT_EQ(platform::WindowTextOf(child), u"Child");
    EXPECT_EQ(Log().MessagesOf(parent), std::vector<UINT>{WM_PARENTNOTIFY});
    const std::vector<Call> calls = Log().Calls();
    const auto notify =
        std::find_if(calls.begin(), calls.end(), [](const Call& c) { return c.message == WM_PARENTNOTIFY; });
    ASSERT_NE(notify, calls.end());
    EXPECT_EQ(notify->wParam, MAKEWPARAM(WM_CREATE, 17));
    EXPECT_EQ(notify->lParam, reinterpret_cast<LPARAM>(child));
    EXPECT_FALSE(IsWindowVisible(child)) << "the parent is not visible";
    DestroyWindow(parent);
  });
}

struct CreationFailure {
  const char* name;
  std::function<HWND()> create;
  DWORD error;
};

TEST_F(WindowTest, CreationFailsWithTheWindowsErrors) {
  OnFreshThread([] {
    const CreationFailure cases[] = {
        {"unknown class",
         [] { return CreateWindowExW(0, u"NoSuchClass", u"", 0, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr); },
         ERROR_CANNOT_FIND_WND_CLASS},
        {"child without parent", [] { return MakeWindow(u"", WS_CHILD); }, ERROR_TLW_WITH_WSCHILD},
        {"unknown parent", [] { return MakeWindow(u"", WS_CHILD, kBogusWindow); }, ERROR_INVALID_WINDOW_HANDLE},
    };
    for (const CreationFailure& c : cases) {
      SetLastError(0);
      EXPECT_EQ(c.create(), nullptr) << c.name;
      EXPECT_EQ(GetLastError(), c.error) << c.name;
    }
  });
}

TEST_F(WindowTest, ProcedureCanRefuseTheCreation) {
  const struct {
    UINT message;
    LRESULT answer;
    std::vector<UINT> received;
  } cases[] = {{WM_NCCREATE, FALSE, {WM_NCCREATE, WM_NCDESTROY}},
               {WM_CREATE, -1, {WM_NCCREATE, WM_CREATE, WM_DESTROY, WM_NCDESTROY}}};
  for (const auto& c : cases) {
    OnFreshThread([&] {
      Log().Clear();
      SetHandler([&](HWND, UINT m, WPARAM, LPARAM, LRESULT* result) {
        if (m != c.message) return false;
        *result = c.answer;
        return true;
      });
      EXPECT_EQ(MakeWindow(), nullptr);
      ASSERT_FALSE(Log().Calls().empty());
      const HWND refused = Log().Calls().front().window;
      EXPECT_EQ(Log().MessagesOf(refused), c.received);
      EXPECT_FALSE(IsWindow(refused));
    });
  }
}

TEST_F(WindowTest, DestructionGoesDownTheTreeAndNcDestroyComesBackUp) {
  OnFreshThread([] {
    HWND top = MakeWindow(u"", WS_OVERLAPPEDWINDOW | WS_VISIBLE);
    HWND first = MakeWindow(u"", WS_CHILD, top, 1);
    HWND grandchild = MakeWindow(u"", WS_CHILD, first, 2);
    HWND second = MakeWindow(u"", WS_CHILD, top, 3);
    HWND owned = MakeWindow(u"", WS_POPUP, top);
    ASSERT_TRUE(top && first && grandchild && second && owned);
    ASSERT_TRUE(PostMessageW(grandchild, WM_APP, 0, 0));
    ASSERT_TRUE(PostMessageW(nullptr, WM_APP + 1, 0, 0));
    Log().Clear();
    ASSERT_TRUE(DestroyWindow(top));
    EXPECT_EQ(Log().Sequence({WM_DESTROY, WM_NCDESTROY}), (Sequence{{owned, WM_DESTROY},
                                                                    {owned, WM_NCDESTROY},
                                                                    {top, WM_DESTROY},
                                                                    {first, WM_DESTROY},
                                                                    {grandchild, WM_DESTROY},
                                                                    {second, WM_DESTROY},
                                                                    {second, WM_NCDESTROY},
                                                                    {grandchild, WM_NCDESTROY},
                                                                    {first, WM_NCDESTROY},
                                                                    {top, WM_NCDESTROY}}));
    EXPECT_EQ(Log().MessagesOf(top, {WM_SHOWWINDOW, WM_WINDOWPOSCHANGED}), std::vector<UINT>{WM_WINDOWPOSCHANGED})
        << "a visible window is hidden first";
    for (HWND window : {top, first, grandchild, second, owned}) EXPECT_FALSE(IsWindow(window));
    EXPECT_EQ(DrainMessages(), std::vector<UINT>{WM_APP + 1}) << "messages posted to the windows went with them";
    SetLastError(0);
    EXPECT_FALSE(DestroyWindow(top));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE));
  });
}

TEST_F(WindowTest, ChildTellsItsParentWhenDestroyedUnlessAskedNotTo) {
  OnFreshThread([] {
    HWND parent = MakeWindow();
    HWND loud = MakeWindow(u"", WS_CHILD, parent, 8);
    HWND quiet = CreateWindowExW(WS_EX_NOPARENTNOTIFY, kRecordingClass, u"", WS_CHILD, 0, 0, 1, 1, parent,
                                 reinterpret_cast<HMENU>(9), nullptr, nullptr);
    Log().Clear();
    DestroyWindow(loud);
    DestroyWindow(quiet);
    EXPECT_EQ(Log().MessagesOf(parent), std::vector<UINT>{WM_PARENTNOTIFY});
    EXPECT_EQ(Log().Calls().front().wParam, MAKEWPARAM(WM_DESTROY, 8));
    DestroyWindow(parent);
  });
}

TEST_F(WindowTest, OnlyTheOwningThreadDestroysAndItsEndRemovesItsWindows) {
  HWND survivor = nullptr;
  {
    LoopThread loop;
    survivor = loop.MakeWindow(u"Loop window");
    SetLastError(0);
    EXPECT_FALSE(DestroyWindow(survivor));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    EXPECT_TRUE(IsWindow(survivor));
  }
  EXPECT_FALSE(IsWindow(survivor));
  EXPECT_EQ(FindWindowW(kRecordingClass, u"Loop window"), nullptr);
}

TEST_F(WindowTest, ClassesAreUniqueWithoutRegardToCaseAndKeptWhileUsed) {
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = RecordingProc;
  wc.lpszClassName = u"uitestrecordingWINDOW";
  SetLastError(0);
  EXPECT_EQ(RegisterClassExW(&wc), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_CLASS_ALREADY_EXISTS));

  HWND window = MakeWindow();
  SetLastError(0);
  EXPECT_FALSE(UnregisterClassW(kRecordingClass, nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_CLASS_HAS_WINDOWS));
  DestroyWindow(window);

  SetLastError(0);
  EXPECT_FALSE(UnregisterClassW(u"NoSuchClass", nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_CLASS_DOES_NOT_EXIST));
}

TEST_F(WindowTest, RegistrationRefusesBadRecords) {
  const auto base = [] {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = RecordingProc;
    wc.lpszClassName = u"UiTestBadClass";
    return wc;
  };
  const struct {
    const char* name;
    std::function<void(WNDCLASSEXW*)> spoil;
  } cases[] = {
      {"wrong size", [](WNDCLASSEXW* wc) { wc->cbSize = sizeof(WNDCLASSW); }},
      {"no name", [](WNDCLASSEXW* wc) { wc->lpszClassName = nullptr; }},
      {"empty name", [](WNDCLASSEXW* wc) { wc->lpszClassName = u""; }},
      {"no procedure", [](WNDCLASSEXW* wc) { wc->lpfnWndProc = nullptr; }},
      {"negative extra bytes", [](WNDCLASSEXW* wc) { wc->cbWndExtra = -4; }},
      {"too many extra bytes", [](WNDCLASSEXW* wc) { wc->cbClsExtra = platform::kMaxClassExtraBytes + 1; }},
  };
  for (const auto& c : cases) {
    WNDCLASSEXW wc = base();
    c.spoil(&wc);
    SetLastError(0);
    EXPECT_EQ(RegisterClassExW(&wc), 0) << c.name;
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER)) << c.name;
  }
}

TEST_F(WindowTest, ClassInfoNameAndAtomRoundTrip) {
  WNDCLASSEXW info{};
  const BOOL atom = GetClassInfoExW(nullptr, u"UITESTRECORDINGWINDOW", &info);
  ASSERT_NE(atom, 0);
  EXPECT_EQ(info.lpfnWndProc, &RecordingProc);
  EXPECT_EQ(info.cbWndExtra, kExtraBytes);
  EXPECT_EQ(std::u16string(info.lpszClassName), kRecordingClass);
  HWND byAtom = CreateWindowExW(0, MAKEINTATOM(atom), u"", 0, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(byAtom, nullptr);
  WCHAR name[8];
  EXPECT_EQ(GetClassNameW(byAtom, name, 8), 7);
  EXPECT_EQ(std::u16string(name), u"UiTestR");
  DestroyWindow(byAtom);
  SetLastError(0);
  EXPECT_FALSE(GetClassInfoExW(nullptr, u"NoSuchClass", &info));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_CLASS_DOES_NOT_EXIST));
}

struct TextCase {
  int room;
  int expectedCount;
  std::u16string expectedText;
};

TEST_F(WindowTest, TextIsCutToTheRoomAndAlwaysTerminated) {
  HWND window = MakeWindow(u"Orvek");
  const TextCase cases[] = {{0, 0, u"#"},    {1, 0, u""},      {3, 2, u"Or"},
                            {5, 4, u"Orve"}, {6, 5, u"Orvek"}, {64, 5, u"Orvek"}};
  for (const TextCase& c : cases) {
    WCHAR buffer[64];
    std::fill(std::begin(buffer), std::end(buffer), u'#');
    buffer[1] = 0;
    EXPECT_EQ(GetWindowTextW(window, buffer, c.room), c.expectedCount) << c.room;
    EXPECT_EQ(std::u16string(buffer), c.expectedText) << c.room;
    if (c.room > 1 && c.room < 64) {
      EXPECT_EQ(buffer[c.room], u'#') << "written past the room of " << c.room;
    }
  }
  EXPECT_EQ(GetWindowTextLengthW(window), 5);
  EXPECT_TRUE(SetWindowTextW(window, u"Album service"));
  EXPECT_EQ(platform::WindowTextOf(window), u"Album service");
  EXPECT_TRUE(SetWindowTextW(window, nullptr));
  EXPECT_EQ(GetWindowTextLengthW(window), 0);
  DestroyWindow(window);
  WCHAR buffer[4] = {u'x', 0};
  SetLastError(0);
  EXPECT_EQ(GetWindowTextW(window, buffer, 4), 0);
  EXPECT_EQ(buffer[0], 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE));
  EXPECT_FALSE(SetWindowTextW(window, u"gone"));
}

TEST_F(WindowTest, TextCallsGoThroughTheWindowProcedure) {
  HWND window = MakeWindow(u"stored");
  SetHandler([](HWND, UINT m, WPARAM wp, LPARAM lp, LRESULT* result) {
    if (m == WM_GETTEXTLENGTH) {
      *result = 3;
      return true;
    }
    if (m == WM_GETTEXT && wp >= 4) {
      std::memcpy(reinterpret_cast<WCHAR*>(lp), u"own", 4 * sizeof(WCHAR));
      *result = 3;
      return true;
    }
    if (m == WM_SETTEXT) {
      *result = FALSE;  // refuses every new text
      return true;
    }
    return false;
  });
  WCHAR buffer[16];
  EXPECT_EQ(GetWindowTextW(window, buffer, 16), 3);
  EXPECT_EQ(std::u16string(buffer), u"own");
  EXPECT_EQ(GetWindowTextLengthW(window), 3);
  EXPECT_FALSE(SetWindowTextW(window, u"new"));
  EXPECT_EQ(platform::WindowTextOf(window), u"stored");
  SetHandler({});
  DestroyWindow(window);
}

TEST_F(WindowTest, TextOfAnotherThreadsWindowIsAskedOfThatThread) {
  LoopThread loop;
  HWND window = loop.MakeWindow(u"Remote title");
  WCHAR buffer[32];
  EXPECT_EQ(GetWindowTextW(window, buffer, 32), 12);
  EXPECT_EQ(std::u16string(buffer), u"Remote title");
  EXPECT_TRUE(SetWindowTextW(window, u"Changed"));
  EXPECT_EQ(platform::WindowTextOf(window), u"Changed");
  for (const Call& call : Log().Calls()) {
    if (call.message == WM_GETTEXT || call.message == WM_SETTEXT) {
      EXPECT_EQ(call.threadId, loop.Id());
    }
  }
}

TEST_F(WindowTest, ControlsAreFoundByIdAmongTheDirectChildren) {
  HWND dialog = MakeWindow(u"Dialog");
  HWND ok = MakeWindow(u"OK", WS_CHILD, dialog, 1);
  HWND cancel = MakeWindow(u"Cancel", WS_CHILD, dialog, 2);
  HWND group = MakeWindow(u"", WS_CHILD, dialog, 3);
  HWND nested = MakeWindow(u"", WS_CHILD, group, 4);
  EXPECT_EQ(GetDlgItem(dialog, 1), ok);
  EXPECT_EQ(GetDlgItem(dialog, 2), cancel);
  EXPECT_EQ(GetDlgItem(group, 4), nested);
  SetLastError(0);
  EXPECT_EQ(GetDlgItem(dialog, 4), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_CONTROL_ID_NOT_FOUND));
  EXPECT_EQ(GetDlgCtrlID(cancel), 2);
  EXPECT_EQ(GetDlgCtrlID(dialog), 0);
  EXPECT_EQ(GetWindowLongPtrW(ok, GWLP_ID), 1);
  EXPECT_EQ(SetWindowLongPtrW(ok, GWLP_ID, 11), 1);
  EXPECT_EQ(GetDlgItem(dialog, 11), ok);
  DestroyWindow(dialog);
}

TEST_F(WindowTest, FindWindowMatchesClassAndTitleWithoutRegardToCase) {
  HWND first = MakeWindow(u"Orvek Online");
  HWND second = MakeWindow(u"Other");
  HWND child = MakeWindow(u"Orvek Online", WS_CHILD, second, 1);
  HWND hidden =
      CreateWindowExW(0, kRecordingClass, u"Messages", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
  ASSERT_TRUE(first && second && child && hidden);
  EXPECT_EQ(FindWindowW(kRecordingClass, u"orvek online"), first);
  EXPECT_EQ(FindWindowW(u"UITESTRECORDINGWINDOW", u"OTHER"), second);
  EXPECT_EQ(FindWindowW(nullptr, u"Other"), second);
  EXPECT_EQ(FindWindowW(u"NoSuchClass", nullptr), nullptr);
  EXPECT_EQ(FindWindowW(kRecordingClass, u"Orvek"), nullptr) << "titles match whole";
  EXPECT_EQ(FindWindowW(nullptr, u"Messages"), nullptr) << "message-only windows are not top-level";
  EXPECT_EQ(FindWindowExW(HWND_MESSAGE, nullptr, nullptr, u"Messages"), hidden);
  EXPECT_EQ(FindWindowExW(nullptr, nullptr, nullptr, u"Messages"), hidden);
  EXPECT_EQ(FindWindowExW(second, nullptr, kRecordingClass, u"Orvek Online"), child);
  // The newest top-level window lies on top, so the search meets `second` first.
  const HWND top = FindWindowExW(nullptr, nullptr, kRecordingClass, nullptr);
  EXPECT_EQ(top, second);
  EXPECT_EQ(FindWindowExW(nullptr, top, kRecordingClass, nullptr), first);
  EXPECT_EQ(FindWindowExW(nullptr, first, kRecordingClass, nullptr), nullptr);
  for (HWND window : {first, second, hidden}) DestroyWindow(window);
}

TEST_F(WindowTest, LongValuesReadAndWriteAsOnSixtyFourBitWindows) {
  HWND window = MakeWindow();
  const LONG_PTR big = static_cast<LONG_PTR>(0x1234567890ABCDEFll);
  EXPECT_EQ(SetWindowLongPtrW(window, GWLP_USERDATA, big), 0);
  EXPECT_EQ(GetWindowLongPtrW(window, GWLP_USERDATA), big);
  EXPECT_EQ(GetWindowLongW(window, GWLP_USERDATA), static_cast<LONG>(big));
  EXPECT_EQ(SetWindowLongPtrW(window, 0, big), 0);
  EXPECT_EQ(GetWindowLongPtrW(window, 0), big);
  EXPECT_EQ(SetWindowLongW(window, kExtraBytes - 4, -7), 0);
  EXPECT_EQ(GetWindowLongW(window, kExtraBytes - 4), -7);
  EXPECT_EQ(GetWindowLongPtrW(window, GWLP_WNDPROC), reinterpret_cast<LONG_PTR>(&RecordingProc));
  const struct {
    const char* name;
    std::function<LONG_PTR()> call;
  } refused[] = {
      {"pointer past the extra bytes", [&] { return GetWindowLongPtrW(window, kExtraBytes - 4); }},
      {"write past the extra bytes", [&] { return SetWindowLongW(window, kExtraBytes, 1); }},
      {"unknown negative index", [&] { return GetWindowLongPtrW(window, -2); }},
      {"procedure as 32 bits", [&] { return GetWindowLongW(window, GWLP_WNDPROC); }},
      {"owner as 32 bits", [&] { return SetWindowLongW(window, GWLP_HWNDPARENT, 0); }},
  };
  for (const auto& c : refused) {
    SetLastError(0);
    EXPECT_EQ(c.call(), 0) << c.name;
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_INDEX)) << c.name;
  }
  SetLastError(0);
  EXPECT_EQ(GetWindowLongPtrW(kBogusWindow, GWLP_USERDATA), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE));
  DestroyWindow(window);
}

TEST_F(WindowTest, StyleChangesAreAnnouncedAndTheProcedureMayAmendThem) {
  HWND window = MakeWindow(u"", WS_POPUP);
  SetHandler([](HWND, UINT m, WPARAM wp, LPARAM lp, LRESULT*) {
    if (m == WM_STYLECHANGING && wp == static_cast<WPARAM>(GWL_STYLE)) {
      reinterpret_cast<STYLESTRUCT*>(lp)->styleNew |= WS_BORDER;
    }
    return false;
  });
  Log().Clear();
  EXPECT_EQ(static_cast<DWORD>(SetWindowLongW(window, GWL_STYLE, static_cast<LONG>(WS_POPUP | WS_CAPTION))), WS_POPUP);
  EXPECT_EQ(static_cast<DWORD>(GetWindowLongW(window, GWL_STYLE)), WS_POPUP | WS_CAPTION | WS_BORDER);
  EXPECT_EQ(Log().MessagesOf(window), (std::vector<UINT>{WM_STYLECHANGING, WM_STYLECHANGED}));
  SetHandler({});
  DestroyWindow(window);
}

LRESULT CALLBACK SubclassProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
WNDPROC g_original = nullptr;

LRESULT CALLBACK SubclassProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_APP) return 1000 + CallWindowProcW(g_original, window, message, wParam, lParam);
  return CallWindowProcW(g_original, window, message, wParam, lParam);
}

TEST_F(WindowTest, SubclassingReplacesTheProcedureAndChainsToTheOldOne) {
  HWND window = MakeWindow();
  g_original =
      reinterpret_cast<WNDPROC>(SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&SubclassProc)));
  EXPECT_EQ(g_original, &RecordingProc);
  SetHandler([](HWND, UINT m, WPARAM, LPARAM, LRESULT* result) {
    if (m != WM_APP) return false;
    *result = 7;
    return true;
  });
  EXPECT_EQ(SendMessageW(window, WM_APP, 0, 0), 1007);
  EXPECT_EQ(Log().Count(window, WM_APP), 1u);
  SetHandler({});
  DestroyWindow(window);
}

TEST_F(WindowTest, ShowAndEnableReportThePreviousStateAndTellTheWindow) {
  HWND parent = MakeWindow();
  HWND child = MakeWindow(u"", WS_CHILD | WS_VISIBLE, parent, 1);
  Log().Clear();
  EXPECT_FALSE(IsWindowVisible(child));
  EXPECT_FALSE(ShowWindow(parent, SW_SHOW));
  EXPECT_TRUE(ShowWindow(parent, SW_SHOWNA));
  EXPECT_TRUE(IsWindowVisible(child));
  EXPECT_EQ(Log().Count(parent, WM_SHOWWINDOW), 1u);
  EXPECT_TRUE(ShowWindow(parent, SW_MAXIMIZE));
  EXPECT_TRUE(GetWindowLongW(parent, GWL_STYLE) & WS_MAXIMIZE);
  const Call sized = Log().Calls().back();
  EXPECT_EQ(sized.message, static_cast<UINT>(WM_SIZE));
  EXPECT_EQ(sized.wParam, static_cast<WPARAM>(SIZE_MAXIMIZED));
  EXPECT_TRUE(ShowWindow(parent, SW_HIDE));
  EXPECT_FALSE(IsWindowVisible(child));
  EXPECT_FALSE(IsWindowVisible(parent));

  EXPECT_TRUE(IsWindowEnabled(child));
  EXPECT_FALSE(EnableWindow(child, FALSE));
  EXPECT_TRUE(EnableWindow(child, FALSE));
  EXPECT_FALSE(IsWindowEnabled(child));
  EXPECT_TRUE(EnableWindow(child, TRUE));
  EXPECT_TRUE(IsWindowEnabled(child));
  EXPECT_EQ(Log().MessagesOf(child, {WM_ENABLE}), (std::vector<UINT>{WM_ENABLE, WM_ENABLE}));
  DestroyWindow(parent);
}

TEST_F(WindowTest, MovingTellsTheWindowWhatChanged) {
  HWND parent = MakeWindow(u"", WS_OVERLAPPED, nullptr, 0, RECT{100, 200, 500, 600});
  HWND child = MakeWindow(u"", WS_CHILD, parent, 1, RECT{10, 20, 60, 50});
  RECT rect{};
  ASSERT_TRUE(GetWindowRect(child, &rect));
  EXPECT_EQ((std::vector<LONG>{rect.left, rect.top, rect.right, rect.bottom}), (std::vector<LONG>{110, 220, 160, 250}));
  ASSERT_TRUE(GetClientRect(child, &rect));
  EXPECT_EQ((std::vector<LONG>{rect.left, rect.top, rect.right, rect.bottom}), (std::vector<LONG>{0, 0, 50, 30}));
  POINT point{5, 5};
  ASSERT_TRUE(ClientToScreen(child, &point));
  EXPECT_EQ(point.x, 115);
  EXPECT_EQ(point.y, 225);
  ASSERT_TRUE(ScreenToClient(parent, &point));
  EXPECT_EQ(point.x, 15);

  const std::vector<UINT> placement = {WM_WINDOWPOSCHANGING, WM_WINDOWPOSCHANGED, WM_MOVE, WM_SIZE};
  Log().Clear();
  ASSERT_TRUE(MoveWindow(child, 30, 40, 50, 30, TRUE));
  EXPECT_EQ(Log().MessagesOf(child, placement),
            (std::vector<UINT>{WM_WINDOWPOSCHANGING, WM_WINDOWPOSCHANGED, WM_MOVE}));
  Log().Clear();
  ASSERT_TRUE(SetWindowPos(child, nullptr, 0, 0, 70, 80, SWP_NOMOVE | SWP_NOZORDER));
  EXPECT_EQ(Log().MessagesOf(child, placement),
            (std::vector<UINT>{WM_WINDOWPOSCHANGING, WM_WINDOWPOSCHANGED, WM_SIZE}));
  EXPECT_EQ(Log().Calls().back().lParam, MAKELPARAM(70, 80));

  SetHandler([](HWND, UINT m, WPARAM, LPARAM lp, LRESULT*) {
    if (m == WM_WINDOWPOSCHANGING) reinterpret_cast<WINDOWPOS*>(lp)->cx = 25;
    return false;
  });
  ASSERT_TRUE(SetWindowPos(child, nullptr, 1, 2, 99, 99, SWP_NOZORDER));
  ASSERT_TRUE(GetClientRect(child, &rect));
  EXPECT_EQ(rect.right, 25);
  EXPECT_EQ(rect.bottom, 99);
  SetHandler({});
  DestroyWindow(parent);
}

TEST_F(WindowTest, ForegroundAndZOrderFollowActivation) {
  HWND first = MakeWindow(u"first", WS_OVERLAPPEDWINDOW | WS_VISIBLE);
  HWND second = MakeWindow(u"second", WS_OVERLAPPEDWINDOW | WS_VISIBLE);
  HWND child = MakeWindow(u"", WS_CHILD | WS_VISIBLE, first, 1);
  EXPECT_EQ(GetForegroundWindow(), second) << "a new visible top-level window is activated";
  EXPECT_TRUE(SetForegroundWindow(child));
  EXPECT_EQ(GetForegroundWindow(), first) << "a child brings its top-level window to the foreground";
  EXPECT_EQ(GetWindow(second, GW_HWNDFIRST), first);
  EXPECT_TRUE(BringWindowToTop(second));
  EXPECT_EQ(GetForegroundWindow(), second);
  EXPECT_EQ(GetWindow(first, GW_HWNDPREV), second);
  ASSERT_TRUE(SetWindowPos(first, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE));
  EXPECT_TRUE(GetWindowLongW(first, GWL_EXSTYLE) & WS_EX_TOPMOST);
  EXPECT_EQ(GetForegroundWindow(), second);
  DestroyWindow(second);
  EXPECT_EQ(GetForegroundWindow(), nullptr);
  SetLastError(0);
  EXPECT_FALSE(SetForegroundWindow(kBogusWindow));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE));
  DestroyWindow(first);
}

TEST_F(WindowTest, ParentsOwnersAndAncestors) {
  HWND main = MakeWindow(u"main");
  HWND popup = MakeWindow(u"popup", WS_POPUP, main);
  HWND owned = MakeWindow(u"owned", WS_OVERLAPPED, popup);
  HWND child = MakeWindow(u"child", WS_CHILD, main, 1);
  HWND grandchild = MakeWindow(u"grandchild", WS_CHILD, child, 2);
  EXPECT_EQ(GetParent(child), main);
  EXPECT_EQ(GetParent(popup), main) << "a popup's parent is its owner";
  EXPECT_EQ(GetParent(owned), nullptr) << "an overlapped window has no parent";
  EXPECT_EQ(GetWindow(owned, GW_OWNER), popup);
  EXPECT_EQ(GetWindowLongPtrW(owned, GWLP_HWNDPARENT), reinterpret_cast<LONG_PTR>(popup));
  EXPECT_EQ(GetAncestor(grandchild, GA_PARENT), child);
  EXPECT_EQ(GetAncestor(grandchild, GA_ROOT), main);
  EXPECT_EQ(GetAncestor(owned, GA_ROOTOWNER), main);
  EXPECT_TRUE(IsChild(main, grandchild));
  EXPECT_FALSE(IsChild(child, main));
  EXPECT_EQ(GetWindow(main, GW_CHILD), child);

  SetLastError(0);
  EXPECT_EQ(SetParent(child, grandchild), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  EXPECT_EQ(SetParent(grandchild, main), child);
  EXPECT_EQ(GetParent(grandchild), main);
  EXPECT_EQ(GetDlgItem(main, 2), grandchild);
  EXPECT_EQ(GetWindow(main, GW_CHILD), grandchild) << "a new child goes on top";

  DWORD processId = 0;
  EXPECT_EQ(GetWindowThreadProcessId(child, &processId), GetCurrentThreadId());
  EXPECT_EQ(processId, GetCurrentProcessId());
  EXPECT_EQ(GetWindowThreadProcessId(kBogusWindow, nullptr), 0u);
  DestroyWindow(main);
  EXPECT_FALSE(IsWindow(owned)) << "owned windows go with their owner";
}

}  // namespace
}  // namespace uitest
