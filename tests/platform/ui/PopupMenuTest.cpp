// Popup menus shown to the menu responder: WM_INITMENUPOPUP reaching the owner for the menu and each popup below it
// before the responder looks, the choice coming back as the answer (TPM_RETURNCMD) or as a posted WM_COMMAND,
// choices the menu does not offer, and owners and menus that are not there.
#include <gtest/gtest.h>

#include <vector>

#include "UiTestSupport.h"
#include "platform/ui/PopupMenu.h"

namespace {

// Sets a responder for one test and restores the default after it.
class ResponderScope {
 public:
  explicit ResponderScope(platform::MenuResponder responder) { platform::SetMenuResponder(std::move(responder)); }
  // The default is restored, not the responder set before, so scopes must not be nested. Under the
  // default a menu closes without a choice.
  ~ResponderScope() { platform::SetMenuResponder(nullptr); }
  // A copy would reset the responder when it was destroyed, while the original scope was still in
  // use.
  ResponderScope(const ResponderScope&) = delete;
  ResponderScope& operator=(const ResponderScope&) = delete;
};

// The menu built here has command 11 at position 0, a popup holding command 21 at position 1, a
// separator at 2 and the grayed command 13 at 3. The tests rely on both the ids and the positions.
class PopupMenus : public uitest::UiTest {
 protected:
  void SetUp() override {
    uitest::UiTest::SetUp();
    owner_ = uitest::MakeWindow(u"owner");
    menu_ = CreatePopupMenu();
    sub_ = CreatePopupMenu();
    AppendMenuW(sub_, MF_STRING, 21, u"Innen");
    AppendMenuW(menu_, MF_STRING, 11, u"&Kopieren");
    AppendMenuW(menu_, MF_POPUP, reinterpret_cast<UINT_PTR>(sub_), u"Mehr");
    AppendMenuW(menu_, MF_SEPARATOR, 0, nullptr);
    AppendMenuW(menu_, MF_STRING | MF_GRAYED, 13, u"Grau");
  }
  void TearDown() override {
    // The submenu was attached with MF_POPUP and is destroyed along with its parent menu, so sub_
    // gets no call of its own.
    DestroyMenu(menu_);
    DestroyWindow(owner_);
    // A test's handler may capture the fixture or locals of the test, so it must not stay set
    // beyond the test.
    uitest::SetHandler(nullptr);
    uitest::UiTest::TearDown();
  }

  // Filters the shared call log down to the owner's WM_INITMENUPOPUP calls and keeps their order,
  // which shows which popup was prepared first.
  std::vector<uitest::Call> InitCalls() const {
    std::vector<uitest::Call> calls;
    for (const uitest::Call& call : uitest::Log().Calls()) {
      if (call.window == owner_ && call.message == WM_INITMENUPOPUP) calls.push_back(call);
    }
    return calls;
  }

  HWND owner_ = nullptr;
  HMENU menu_ = nullptr;
  HMENU sub_ = nullptr;
};

TEST_F(PopupMenus, TheChoiceIsTheAnswerWithReturnCmdAndNothingIsPosted) {
  platform::ShownMenu seen;
  ResponderScope scope([&](const platform::ShownMenu& menu) {
    seen = menu;
    return 21u;
  });
  // With TPM_RETURNCMD the result is the chosen command id, here one inside the submenu, and not a
  // success flag.
  EXPECT_EQ(TrackPopupMenu(menu_, TPM_RETURNCMD | TPM_RIGHTBUTTON, 30, 40, 0, owner_, nullptr), 21);
  EXPECT_EQ(seen.owner, owner_);
  EXPECT_EQ(seen.menu, menu_);
  EXPECT_EQ(seen.point.x, 30);
  EXPECT_EQ(seen.point.y, 40);
  EXPECT_EQ(seen.flags, TPM_RETURNCMD | TPM_RIGHTBUTTON);
  ASSERT_EQ(seen.items.size(), 4u);
  EXPECT_EQ(seen.items[0].text, u"&Kopieren");
  EXPECT_TRUE(seen.items[1].IsPopup());
  ASSERT_EQ(seen.items[1].items.size(), 1u);
  EXPECT_EQ(seen.items[1].items[0].id, 21u);
  EXPECT_TRUE(seen.items[2].IsSeparator());
  EXPECT_FALSE(seen.items[3].IsEnabled());
  // The lookup ignores the & that marks the access key, and it answers a pointer into the given
  // items, not a copy.
  EXPECT_EQ(platform::FindShownMenuItem(seen.items, u"Kopieren"), &seen.items[0]);
  EXPECT_EQ(uitest::DrainMessages(owner_, WM_COMMAND, WM_COMMAND), std::vector<UINT>{});
}

TEST_F(PopupMenus, WithoutReturnCmdTheChoiceIsPostedAsCommand) {
  ResponderScope scope([](const platform::ShownMenu&) { return 11u; });
  EXPECT_EQ(TrackPopupMenu(menu_, TPM_LEFTALIGN, 0, 0, 0, owner_, nullptr), TRUE);
  MSG message{};
  ASSERT_TRUE(PeekMessageW(&message, owner_, WM_COMMAND, WM_COMMAND, PM_REMOVE));
  EXPECT_EQ(message.wParam, 11u);
  EXPECT_EQ(message.lParam, 0);
}

TEST_F(PopupMenus, TheOwnerPreparesEachPopupBeforeTheResponderLooks) {
  // Both changes reverse what SetUp built: 21 becomes grayed and 13 enabled. The responder can see
  // that state only if the owner was called for both popups beforehand.
  uitest::SetHandler([&](HWND, UINT message, WPARAM wParam, LPARAM, LRESULT* result) {
    if (message != WM_INITMENUPOPUP) return false;
    const auto popup = reinterpret_cast<HMENU>(wParam);
    if (popup == sub_) EnableMenuItem(popup, 21, MF_BYCOMMAND | MF_GRAYED);
    if (popup == menu_) EnableMenuItem(popup, 13, MF_BYCOMMAND | MF_ENABLED);
    *result = 0;
    return true;
  });
  std::vector<bool> enabled;
  ResponderScope scope([&](const platform::ShownMenu& menu) {
    enabled = {menu.items[3].IsEnabled(), menu.items[1].items[0].IsEnabled()};
    return 21u;
  });
  // The responder picks 21, but the owner has just grayed it, so the answer is 0.
  EXPECT_EQ(TrackPopupMenuEx(menu_, TPM_RETURNCMD, 0, 0, owner_, nullptr), 0);
  EXPECT_EQ(enabled, (std::vector<bool>{true, false}));
  const std::vector<uitest::Call> calls = InitCalls();
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0].wParam, reinterpret_cast<WPARAM>(menu_));
  EXPECT_EQ(calls[0].lParam, MAKELPARAM(0, FALSE));
  EXPECT_EQ(calls[1].wParam, reinterpret_cast<WPARAM>(sub_));
  // The low word is the popup's position in its parent menu, 1 for the submenu; the high word is
  // FALSE because this is not a window menu.
  EXPECT_EQ(calls[1].lParam, MAKELPARAM(1, FALSE));
}

TEST_F(PopupMenus, NoNotifySendsNothingAndPostsNothing) {
  ResponderScope scope([](const platform::ShownMenu&) { return 11u; });
  // Without TPM_RETURNCMD the choice would normally be posted; TPM_NONOTIFY suppresses that too,
  // yet the call still reports success.
  EXPECT_EQ(TrackPopupMenu(menu_, TPM_NONOTIFY, 0, 0, 0, owner_, nullptr), TRUE);
  EXPECT_TRUE(InitCalls().empty());
  EXPECT_EQ(uitest::DrainMessages(owner_, WM_COMMAND, WM_COMMAND), std::vector<UINT>{});
}

TEST_F(PopupMenus, AChoiceTheMenuDoesNotOfferIsNoChoice) {
  // The answers stand for no choice, a grayed command and an id the menu lacks. Each gives 0 with
  // TPM_RETURNCMD, but TRUE without it, because showing the menu itself succeeded.
  for (UINT answer : {0u, 13u, 99u}) {
    ResponderScope scope([answer](const platform::ShownMenu&) { return answer; });
    EXPECT_EQ(TrackPopupMenu(menu_, TPM_RETURNCMD, 0, 0, 0, owner_, nullptr), 0) << answer;
    EXPECT_EQ(TrackPopupMenu(menu_, 0, 0, 0, 0, owner_, nullptr), TRUE) << answer;
    EXPECT_EQ(uitest::DrainMessages(owner_, WM_COMMAND, WM_COMMAND), std::vector<UINT>{}) << answer;
  }
}

TEST_F(PopupMenus, ACommandBelowAGrayedPopupCannotBeChosen) {
  // Addressed by position, since the popup entry was added with a menu handle in place of a
  // command id. Command 21 stays enabled itself, so only the grayed entry above it blocks the
  // choice.
  EnableMenuItem(menu_, 1, MF_BYPOSITION | MF_GRAYED);
  ResponderScope scope([](const platform::ShownMenu&) { return 21u; });
  EXPECT_EQ(TrackPopupMenu(menu_, TPM_RETURNCMD, 0, 0, 0, owner_, nullptr), 0);
  EnableMenuItem(menu_, 1, MF_BYPOSITION | MF_ENABLED);
  EXPECT_EQ(TrackPopupMenu(menu_, TPM_RETURNCMD, 0, 0, 0, owner_, nullptr), 21);
}

TEST_F(PopupMenus, WithoutAResponderTheMenuClosesWithoutAChoice) {
  EXPECT_EQ(TrackPopupMenu(menu_, TPM_RETURNCMD, 0, 0, 0, owner_, nullptr), 0);
}

TEST_F(PopupMenus, AMissingMenuOrOwnerFails) {
  ResponderScope scope([](const platform::ShownMenu&) { return 11u; });
  EXPECT_EQ(TrackPopupMenu(reinterpret_cast<HMENU>(0x99), TPM_RETURNCMD, 0, 0, 0, owner_, nullptr), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_MENU_HANDLE));
  EXPECT_EQ(TrackPopupMenu(menu_, TPM_RETURNCMD, 0, 0, 0, nullptr, nullptr), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE));
  uitest::LoopThread other;
  const HWND foreign = other.MakeWindow(u"other");
  EXPECT_EQ(TrackPopupMenu(menu_, TPM_RETURNCMD, 0, 0, 0, foreign, nullptr), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE));
  // A window can be destroyed only by the thread that owns it, so the call is handed to that
  // thread.
  other.Run([&] { DestroyWindow(foreign); });
}

TEST_F(PopupMenus, AMenuShownFromTheResponderNeedsRecurse) {
  std::vector<BOOL> inner;
  ResponderScope scope([&](const platform::ShownMenu& shown) {
    // The responder is called again for the submenu shown with TPM_RECURSE; without this check it
    // would keep opening menus from within itself.
    if (shown.menu == menu_) {
      inner.push_back(TrackPopupMenu(sub_, TPM_RETURNCMD, 0, 0, 0, owner_, nullptr));
      // Read before the next call, which could overwrite the error of the refused one.
      inner.push_back(static_cast<BOOL>(GetLastError()));
      inner.push_back(TrackPopupMenu(sub_, TPM_RETURNCMD | TPM_RECURSE, 0, 0, 0, owner_, nullptr));
    }
    return 21u;
  });
  EXPECT_EQ(TrackPopupMenu(menu_, TPM_RETURNCMD, 0, 0, 0, owner_, nullptr), 21);
  EXPECT_EQ(inner, (std::vector<BOOL>{0, ERROR_POPUP_ALREADY_ACTIVE, 21}));
  // Once the outer menu has closed, the submenu can be shown without TPM_RECURSE, so no menu is
  // still counted as active.
  EXPECT_EQ(TrackPopupMenu(sub_, TPM_RETURNCMD, 0, 0, 0, owner_, nullptr), 21);
}

}  // namespace
