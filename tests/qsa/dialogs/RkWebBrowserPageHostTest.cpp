// The IE host window as page host, played by the page driver against a local server: host flags and context-menu
// kinds from the settings, the owner's menu over the browser's page menu (greyed items, chosen commands, no page
// menu library), keys, script errors and page messages, new windows taken over, closing and resizing.
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "platform/browser/HtmlDocument.h"
#include "platform/browser/PageDriver.h"
#include "platform/com/ComObject.h"
#include "platform/inet/FeatureControls.h"
#include "platform/kernel/Process.h"
#include "platform/mfc/CException.h"
#include "platform/system/LinuxHooks.h"
#include "platform/system/Module.h"
#include "platform/types/WideString.h"
#include "platform/ui/Hooks.h"
#include "platform/ui/KeyState.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/MessageLoop.h"
#include "platform/ui/MessagePost.h"
#include "platform/ui/MessageSend.h"
#include "platform/ui/PopupMenu.h"
#include "platform/ui/Window.h"
#include "platform/ui/WindowClass.h"
#include "platform/ui/WindowLong.h"
#include "platform/ui/WindowProcedure.h"
#include "platform/ui/WindowMessages.h"
#include "platform/ui/WindowStyles.h"
#include "qsa/core/OrvekQsaApp.h"
#include "qsa/dialogs/RkWebBrowser.h"
#include "support/HttpTestServer.h"
#include "support/MenuTemplateWriter.h"
#include "support/ResourceBundleWriter.h"
#include "support/TempRoot.h"
#include "tests/qsa/transport/HttpFileTestSupport.h"

namespace {

using platform::browser::PageDriver;
using testsupport::HttpTestServer;

// The resource id of the test menu, and below it the command ids of its four items. None is 0,
// because 0 stands for no command chosen.
constexpr UINT kHostMenuId = 500;
constexpr UINT kSavePicture = 901;
constexpr UINT kShare = 902;
constexpr UINT kPrint = 903;
constexpr UINT kExport = 904;
// What GetHostInfo must answer when the settings name no flags; together 0x4004020.
constexpr DWORD kDefaultUIFlags = 0x20 | 0x4000 | 0x4000000;

// The ids are the targets of the driver's clicks. Only this page has the picture, so
// Has(u"picture") tells it from /second after going back.
constexpr char kPage[] =
    "<html><head><title>Page</title></head><body><p id=\"text\">text</p><img id=\"picture\" src=\"x.gif\">"
    "<a id=\"link\" href=\"/second\">second</a></body></html>";

// The owner: records its events, answers the window's closing and new windows, and the menu questions.
class Owner final : public ComObject<Owner, Answers<IRkNotifyEvents, IRkNotifyExtendedMenuEvents>, IRkNotifyEvents,
                                     IRkNotifyExtendedMenuEvents> {
 public:
  // Each new window overwrites the browser kept here, so a test with two windows must copy the
  // first control before it creates the second.
  HRESULT STDMETHODCALLTYPE NotifyCreate(HWND, IWebBrowser2* created) override {
    browser = created;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE NotifyDestroy(HWND) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE NotifySecure(BOOL) override { return S_OK; }
  // The answer decides the closing: S_OK keeps the window open, S_FALSE lets the page close it.
  HRESULT STDMETHODCALLTYPE NotifyWindowClosing() override {
    events.push_back("WindowClosing");
    return closingAnswer;
  }
  HRESULT STDMETHODCALLTYPE NotifyBeforeNavigate(VARIANT*, VARIANT*, VARIANT*, VARIANT*, VARIANT*,
                                                 VARIANT_BOOL*) override {
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE NotifyNavigateComplete(VARIANT*) override { return S_OK; }
  // Throws before recording, so a text whose event failed is missing from events.
  HRESULT STDMETHODCALLTYPE NotifyStatusText(BSTR text) override {
    if (throwOnStatus) AfxThrowUserException();
    events.push_back("Status " + Utf16ToUtf8(std::u16string(BstrView(text))));
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE NotifyProgress(long progress, long maximum) override {
    events.push_back("Progress " + std::to_string(progress) + "/" + std::to_string(maximum));
    return S_OK;
  }
  // The answer and the cancel flag are set separately, because the new-window tests need all four
  // combinations of the two.
  HRESULT STDMETHODCALLTYPE NotifyNewWindow(BSTR, BSTR url, VARIANT_BOOL* cancel) override {
    events.push_back("NewWindow " + Utf16ToUtf8(std::u16string(BstrView(url))));
    *cancel = newWindowCancel;
    return newWindowAnswer;
  }
  HRESULT STDMETHODCALLTYPE NotifyTitle(BSTR) override { return S_OK; }
  // The count that Load and the tests compare to learn that another document has finished loading.
  HRESULT STDMETHODCALLTYPE NotifyDocumentComplete(VARIANT*) override {
    ++documents;
    return S_OK;
  }
  // The command is recorded before the throw, so a test can see that the owner was asked even when
  // its answer is an exception.
  HRESULT STDMETHODCALLTYPE NotifyMenuCommand(UINT command, IHTMLElement* element) override {
    commands.push_back(command);
    commandHadElement = element != nullptr;
    menuElement = element;
    if (throwInCommand) AfxThrowInvalidArgException();
    return commandAnswer;
  }
  // A failing answer greys the item. Throwing comes after the element is stored, which lets the
  // test count the references left on it.
  HRESULT STDMETHODCALLTYPE NotifyMenuItemState(UINT item, IHTMLElement* element) override {
    menuElement = element;
    if (throwInItemState) AfxThrowInvalidArgException();
    return item == greyed ? E_FAIL : S_OK;
  }

  // The control of the window created last; Driver() works on this one.
  CComPtr<IWebBrowser2> browser;
  std::vector<std::string> events;
  int documents = 0;
  bool throwOnStatus = false;
  HRESULT closingAnswer = S_OK;
  HRESULT newWindowAnswer = S_OK;
  VARIANT_BOOL newWindowCancel = VARIANT_FALSE;
  std::vector<UINT> commands;
  bool commandHadElement = false;
  HRESULT commandAnswer = S_OK;
  // The one item to refuse. The host items start at 901, so the default 0 refuses none of them.
  UINT greyed = 0;
  bool throwInItemState = false;
  bool throwInCommand = false;
  // The element of the last menu question, kept so that the references others hold on it can be counted.
  CComPtr<IHTMLElement> menuElement;
};

// The references held on an object besides the caller's own.
ULONG ReferencesHeld(IUnknown* object) {
  // AddRef and Release cancel out, and the value returned by Release is the count as it stood
  // before: an object held by a single CComPtr gives 1.
  object->AddRef();
  return object->Release();
}

// Gives each test an app with its settings, a parent window, a recording owner and a local server
// with two pages. Tests write their settings first, then call Show, then act through Driver().
class RkWebBrowserPageHostTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(m_app.InitInstance());
    // A class name can be registered only once per process while SetUp runs for every test, so the
    // result is kept in a static.
    static const bool registered = [] {
      WNDCLASSW windowClass{};
      windowClass.lpfnWndProc = DefWindowProcW;
      windowClass.lpszClassName = u"RkWebBrowserPageHostParent";
      return RegisterClassW(&windowClass) != 0;
    }();
    ASSERT_TRUE(registered);
    m_parent = CreateWindowExW(0, u"RkWebBrowserPageHostParent", u"parent", WS_OVERLAPPEDWINDOW, 0, 0, 400, 300,
                               nullptr, nullptr, nullptr, nullptr);
    // Attach takes over the new object's reference instead of adding one, so the owner goes when
    // the fixture does.
    m_owner.Attach(new Owner);
    m_server.Get("/page", [](const httplib::Request&, httplib::Response& response) {
      response.set_content(kPage, "text/html");
    });
    m_server.Get("/second", [](const httplib::Request&, httplib::Response& response) {
      response.set_content("<html><body>second</body></html>", "text/html");
    });
  }
  // The responders are process-wide and capture locals of the test body by reference, so they must
  // not outlive the test. The menu module is freed last, once the parent window is gone.
  void TearDown() override {
    if (IsWindow(m_parent)) DestroyWindow(m_parent);
    platform::SetMenuResponder({});
    platform::SetMessageBoxResponder({});
    if (m_hostMenus != nullptr) FreeLibrary(m_hostMenus);
  }

  // A window with the settings as they stand, showing the page.
  CComPtr<CRkWebBrowser> Show(DWORD flags = RKWB_NO_BLANK_FIRST) {
    // Settings the window reads when it is made must be written before this call.
    CComPtr<CRkWebBrowser> browser = CRkWebBrowser::New();
    const RECT rect{0, 0, 300, 200};
    EXPECT_EQ(browser->Create(m_owner, m_parent, &rect, u"browser", flags), S_OK);
    Load(*browser, "/page");
    return browser;
  }
  void Load(CRkWebBrowser& browser, const std::string& path) {
    // The count is taken before navigating and the pump runs until it changes, or for 20 seconds
    // at most. A failed ASSERT here ends only Load, and the calling test goes on.
    const int before = m_owner->documents;
    ASSERT_EQ(browser.Navigate(m_server.WideUrl(path).c_str()), S_OK);
    ASSERT_EQ(platform::PumpMessagesWhile([&] { return m_owner->documents == before; }, 20000),
              platform::PumpResult::kConditionMet);
  }
  // Built anew on each call, so it follows the owner's browser to the window created last.
  PageDriver Driver() const { return PageDriver(m_owner->browser); }
  // A host module with a menu of four commands, one of them in a popup and one in a popup of that, under the menu
  // bar's first entry.
  TExtendedMenuInfo HostMenu(const std::u16string& caption = u"Album") {
    // Several records may be made in one test; they share one module, written and loaded on the
    // first call.
    if (m_hostMenus == nullptr) {
      // The popup Host holds three entries: two commands and the popup Mehr, which holds kPrint
      // and the popup Weitere with kExport. This gives one greyable item at each depth.
      const std::string menu = testsupport::MenuTemplateBytes(
          {{0, u"Host", 0,
            {{kSavePicture, u"Bild speichern", 0, {}},
             {kShare, u"Teilen", 0, {}},
             {0, u"Mehr", 0, {{kPrint, u"Drucken", 0, {}}, {0, u"Weitere", 0, {{kExport, u"Exportieren", 0, {}}}}}}}}});
      testsupport::WriteBytes(m_root.DriveC() + "/hostmenu.dll",
                              testsupport::BundleBytes({{4, static_cast<uint16_t>(kHostMenuId), 0, menu}}));
      m_hostMenus = LoadLibraryW(u"C:\\hostmenu.dll");
      EXPECT_NE(m_hostMenus, nullptr);
    }
    TExtendedMenuInfo info{};
    info.cbSize = sizeof(info);
    info.module = m_hostMenus;
    info.menuId = kHostMenuId;
    // copy writes no terminator. The zeroed record supplies it, and the limit of one less than the
    // array leaves room for it.
    caption.copy(info.caption, kExtendedMenuCaptionChars - 1);
    return info;
  }

  testsupport::TempRoot m_root;
  COrvekQsaApp m_app;
  HttpTestServer m_server;
  HWND m_parent = nullptr;
  CComPtr<Owner> m_owner;
  // Stays null until HostMenu is first called, and TearDown frees it only when it is set.
  HMODULE m_hostMenus = nullptr;
};

// One row of settings with the flag word they must give.
struct HostFlagsRow {
  const char* name;
  // Null leaves the setting unwritten, so the defaults apply; an empty string is a written setting
  // that names no flags and gives 0.
  const char16_t* uiFlags;
  int dpiAware;
  DWORD expected;
};

class RkWebBrowserHostFlagsTest : public RkWebBrowserPageHostTest,
                                  public testing::WithParamInterface<HostFlagsRow> {};

TEST_P(RkWebBrowserHostFlagsTest, TheHostFlagsAreTheNamesOfTheSettingTrimmedInAnyCase) {
  if (GetParam().uiFlags != nullptr) {
    ASSERT_TRUE(m_app.WriteProfileString(u"ie", u"EnableUIFlags", GetParam().uiFlags));
  }
  ASSERT_TRUE(m_app.WriteProfileInt(u"ie", u"EnableDPIAWARE", GetParam().dpiAware));
  // No window is needed: the host flags are answered by the object alone.
  CComPtr<CRkWebBrowser> browser = CRkWebBrowser::New();
  DOCHOSTUIINFO info{};
  ASSERT_EQ(browser->GetHostInfo(&info), S_OK);
  // The record goes in zeroed, so the size found here was filled in by GetHostInfo and is not
  // expected from the caller.
  EXPECT_EQ(info.cbSize, 28u);
  EXPECT_EQ(info.dwFlags, GetParam().expected);
  EXPECT_EQ(info.dwDoubleClick, 0u);
  EXPECT_EQ(browser->GetHostInfo(nullptr), E_POINTER);
}

// In the TrimmedAnyCase row the text is split at the bars: dialog gives 0x1, NoPics without its
// blanks gives 0x100000, and the unknown name and the empty pieces add nothing, which makes
// 0x100001. The DPI setting only adds its own bit to the rest.
INSTANTIATE_TEST_SUITE_P(
    Settings, RkWebBrowserHostFlagsTest,
    testing::Values(HostFlagsRow{"Default", nullptr, 0, kDefaultUIFlags},
                    HostFlagsRow{"DefaultDpiAware", nullptr, 1, kDefaultUIFlags | 0x40000000},
                    HostFlagsRow{"TrimmedAnyCase", u"dialog| NoPics |NOT_A_FLAG||", 0, 0x1 | 0x100000},
                    HostFlagsRow{"Empty", u"", 0, 0}),
    [](const testing::TestParamInfo<HostFlagsRow>& info) { return std::string(info.param.name); });

TEST_F(RkWebBrowserPageHostTest, FeatureNamesSwitchFeaturesOnAndATildeSwitchesThemOff) {
  // Both features start in the state opposite to the one expected, so neither check can pass
  // unless the setting really changed something.
  ASSERT_EQ(CoInternetSetFeatureEnabled(FEATURE_XMLHTTP, SET_FEATURE_ON_PROCESS, TRUE), S_OK);
  ASSERT_EQ(CoInternetSetFeatureEnabled(FEATURE_MIME_SNIFFING, SET_FEATURE_ON_PROCESS, FALSE), S_OK);
  ASSERT_TRUE(m_app.WriteProfileString(u"ie", u"FeatureFlags", u"FEATURE_MIME_SNIFFING|~FEATURE_XMLHTTP|FEATURE_NONE"));
  // Creating the object is enough to apply the feature names; no window is created.
  CComPtr<CRkWebBrowser> browser = CRkWebBrowser::New();
  EXPECT_EQ(CoInternetIsFeatureEnabled(FEATURE_MIME_SNIFFING, GET_FEATURE_FROM_PROCESS), S_OK);
  EXPECT_EQ(CoInternetIsFeatureEnabled(FEATURE_XMLHTTP, GET_FEATURE_FROM_PROCESS), S_FALSE);
  // The switch holds for the whole process, so it is turned off again for the tests that follow.
  CoInternetSetFeatureEnabled(FEATURE_MIME_SNIFFING, SET_FEATURE_ON_PROCESS, FALSE);
}

TEST_F(RkWebBrowserPageHostTest, ByDefaultOnlyLinkAndSelectionMenusAreShownAndTheyAreTheBrowsers) {
  CComPtr<CRkWebBrowser> browser = Show();
  PageDriver driver = Driver();
  // RightClick is true when the browser's own menu comes up and false when none does or the host
  // dealt with it. The second argument makes the click fall on selected text.
  EXPECT_FALSE(driver.RightClick(u"picture")) << "no menu at all";
  EXPECT_FALSE(driver.RightClick(u"text"));
  EXPECT_TRUE(driver.RightClick(u"text", true)) << "the browser's own";
  EXPECT_TRUE(driver.RightClick(u"link"));
  // The names are accepted in any case. Setting one kind leaves the others alone: pictures get a
  // menu and links lose theirs.
  browser->SetContextMenuFlag(u"context_menu_image", true);
  browser->SetContextMenuFlag(u"CONTEXT_MENU_ANCHOR", false);
  browser->SetContextMenuFlag(u"CONTEXT_MENU_NONE", true);
  // A null name must be ignored, not read.
  browser->SetContextMenuFlag(nullptr, true);
  EXPECT_TRUE(driver.RightClick(u"picture"));
  EXPECT_FALSE(driver.RightClick(u"link"));
  // Switching on the none kind does not give plain text a menu.
  EXPECT_FALSE(driver.RightClick(u"text"));
}

TEST_F(RkWebBrowserPageHostTest, AMenuRecordIsTakenOnlyWhole) {
  CComPtr<CRkWebBrowser> browser = CRkWebBrowser::New();
  TExtendedMenuInfo shortRecord = HostMenu();
  // One byte less than the full 272. Every record here has a single fault, so each refusal can be
  // put down to that fault.
  shortRecord.cbSize = 271;
  TExtendedMenuInfo noModule = HostMenu();
  noModule.module = nullptr;
  TExtendedMenuInfo noMenu = HostMenu();
  noMenu.menuId = 0;
  EXPECT_EQ(browser->SetExtendedContextMenu(nullptr), 0);
  EXPECT_EQ(browser->SetExtendedContextMenu(&shortRecord), 0);
  EXPECT_EQ(browser->SetExtendedContextMenu(&noModule), 0);
  EXPECT_EQ(browser->SetExtendedContextMenu(&noMenu), 0);
  // The same record without a fault is accepted, so the answer 0 above does not come from the
  // helper.
  const TExtendedMenuInfo whole = HostMenu();
  EXPECT_EQ(browser->SetExtendedContextMenu(&whole), 1);
}

// A record as long as its size says and no longer, ending where readable memory ends: reading past it faults.
TEST_F(RkWebBrowserPageHostTest, AShortRecordIsRefusedFromItsSizeWithoutReadingFurther) {
  CComPtr<CRkWebBrowser> browser = CRkWebBrowser::New();
  constexpr size_t kShort = sizeof(TExtendedMenuInfo) - 1;
  const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
  // Two adjoining pages are mapped and the second is then closed to all access, so the first byte
  // beyond the record cannot be read.
  void* pages = mmap(nullptr, 2 * page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  ASSERT_NE(pages, MAP_FAILED);
  auto* end = static_cast<unsigned char*>(pages) + page;
  ASSERT_EQ(mprotect(end, page, PROT_NONE), 0);
  TExtendedMenuInfo record = HostMenu();
  record.cbSize = kShort;
  // The copy ends exactly at the page boundary: with pages of 4096 bytes it starts at offset 3825
  // and fills the last 271. The size is set before copying because it travels inside the record.
  memcpy(end - kShort, &record, kShort);
  httpfiletest::CapturedLog log;
  EXPECT_EQ(browser->SetExtendedContextMenu(reinterpret_cast<const TExtendedMenuInfo*>(end - kShort)), 0);
  const std::u16string text = log.TakeText();
  // The refusal must name the size the record gave, which shows that the size was read before
  // anything else was relied on.
  EXPECT_NE(text.find(u"record of 271 bytes refused"), std::u16string::npos) << Utf16ToUtf8(text);
  munmap(pages, 2 * page);
}

TEST_F(RkWebBrowserPageHostTest, ARefusedRecordLeavesTheMenusAsTheyAre) {
  CComPtr<CRkWebBrowser> browser = Show();
  TExtendedMenuInfo shortRecord = HostMenu();
  shortRecord.cbSize = 271;
  ASSERT_EQ(browser->SetExtendedContextMenu(&shortRecord), 0);
  int shown = 0;
  // The responder is called for a menu that the page host puts up. The browser's own menu does not
  // pass through it, so a count of 0 together with a true click means the browser's.
  platform::SetMenuResponder([&](const platform::ShownMenu&) {
    ++shown;
    return 0u;
  });
  EXPECT_TRUE(Driver().RightClick(u"text", true)) << "the browser's own menu, no host menu";
  EXPECT_EQ(shown, 0);
}

// One choice in the combined menu, with what must reach the owner and what the click must answer.
struct MenuChoice {
  const char* name;
  // The command the user picks: a host item, a browser item (by text) or none.
  UINT command;
  // When set, it decides the choice and command is ignored; the item's id is looked up by its text
  // in the menu shown.
  const char16_t* browserItem;
  std::vector<UINT> expectedCommands;
  // The expected result of RightClick: false when the owner handled the command, true when the
  // choice was the browser's or none was made.
  bool browserMenuFollows;
};

class RkWebBrowserHostMenuTest : public RkWebBrowserPageHostTest, public testing::WithParamInterface<MenuChoice> {};

TEST_P(RkWebBrowserHostMenuTest, TheHostMenuComesFirstInThePageMenuAndOnlyItsCommandsGoToTheOwner) {
  CComPtr<CRkWebBrowser> browser = Show();
  const TExtendedMenuInfo menu = HostMenu();
  ASSERT_EQ(browser->SetExtendedContextMenu(&menu), 1);
  m_owner->greyed = kShare;
  platform::ShownMenu seen;
  platform::SetMenuResponder([&](const platform::ShownMenu& shown) {
    // The menu is copied because the checks run after the responder has returned.
    seen = shown;
    if (GetParam().browserItem == nullptr) return GetParam().command;
    const platform::ShownMenuItem* item = platform::FindShownMenuItem(shown.items, GetParam().browserItem);
    // A text that is not found chooses nothing, so the rows for browser items and for no choice
    // expect the same answers.
    return item == nullptr ? 0u : item->id;
  });
  EXPECT_EQ(Driver().RightClick(u"text", true), GetParam().browserMenuFollows);
  EXPECT_EQ(m_owner->commands, GetParam().expectedCommands);
  // An owner that gets a command must also get the element that was clicked; in the rows without a
  // command the flag stays false.
  EXPECT_EQ(m_owner->commandHadElement, !GetParam().expectedCommands.empty());

  // At least the host's popup, a separator and one browser entry. This is an ASSERT because the
  // next lines index into the list.
  ASSERT_GE(seen.items.size(), 3u);
  // The popup bears the caption from the record and not the name Host from the menu resource.
  EXPECT_EQ(seen.items[0].text, u"Album");
  ASSERT_TRUE(seen.items[0].IsPopup());
  EXPECT_TRUE(seen.items[1].IsSeparator());
  // The search goes down into popups, so kPrint is found although it lies inside Mehr.
  const platform::ShownMenuItem* save = platform::FindShownMenuItem(seen.items, kSavePicture);
  const platform::ShownMenuItem* share = platform::FindShownMenuItem(seen.items, kShare);
  const platform::ShownMenuItem* print = platform::FindShownMenuItem(seen.items, kPrint);
  ASSERT_TRUE(save && share && print);
  EXPECT_TRUE(save->IsEnabled());
  EXPECT_FALSE(share->IsEnabled()) << "the owner answered E_FAIL";
  EXPECT_TRUE(print->IsEnabled());
  // The browser's page menu of selected text follows, with its encoding menu.
  const platform::ShownMenuItem* encoding = platform::FindShownMenuItem(seen.items, u"Codierung");
  ASSERT_NE(encoding, nullptr);
  EXPECT_TRUE(encoding->IsPopup());
  EXPECT_NE(platform::FindShownMenuItem(encoding->items, u"Unicode (UTF-8)"), nullptr);
}

INSTANTIATE_TEST_SUITE_P(
    Choices, RkWebBrowserHostMenuTest,
    testing::Values(MenuChoice{"HostItem", kSavePicture, nullptr, {kSavePicture}, false},
                    MenuChoice{"HostItemInAPopup", kPrint, nullptr, {kPrint}, false},
                    MenuChoice{"BrowserItem", 0, u"Unicode (UTF-8)", {}, true},
                    MenuChoice{"None", 0, nullptr, {}, true}),
    [](const testing::TestParamInfo<MenuChoice>& info) { return std::string(info.param.name); });

TEST_F(RkWebBrowserPageHostTest, AnOwnersFailingCommandAnswerIsTheBrowsersMenu) {
  CComPtr<CRkWebBrowser> browser = Show();
  const TExtendedMenuInfo menu = HostMenu();
  ASSERT_EQ(browser->SetExtendedContextMenu(&menu), 1);
  // The owner still gets the command, but a failing answer turns the click's result from false, as
  // in the HostItem row, to true.
  m_owner->commandAnswer = E_FAIL;
  platform::SetMenuResponder([](const platform::ShownMenu&) { return kSavePicture; });
  EXPECT_TRUE(Driver().RightClick(u"text", true));
  EXPECT_EQ(m_owner->commands, std::vector<UINT>{kSavePicture});
}

// The single command the owner refuses, one for each depth of the test menu.
struct GreyedRow {
  const char* name;
  UINT greyed;
};

class RkWebBrowserGreyedItemTest : public RkWebBrowserPageHostTest, public testing::WithParamInterface<GreyedRow> {};

TEST_P(RkWebBrowserGreyedItemTest, AnItemTheOwnerRefusesIsGreyedAtAnyDepthOfTheHostMenu) {
  CComPtr<CRkWebBrowser> browser = Show();
  const TExtendedMenuInfo menu = HostMenu();
  ASSERT_EQ(browser->SetExtendedContextMenu(&menu), 1);
  m_owner->greyed = GetParam().greyed;
  platform::ShownMenu seen;
  platform::SetMenuResponder([&](const platform::ShownMenu& shown) {
    seen = shown;
    return 0u;
  });
  EXPECT_TRUE(Driver().RightClick(u"text", true));
  // All four commands are checked in every row, so greying a neighbour or a whole popup would fail
  // as well as missing the right item.
  for (const UINT item : {kSavePicture, kShare, kPrint, kExport}) {
    const platform::ShownMenuItem* found = platform::FindShownMenuItem(seen.items, item);
    ASSERT_NE(found, nullptr) << item;
    EXPECT_EQ(found->IsEnabled(), item != GetParam().greyed) << item;
  }
}

INSTANTIATE_TEST_SUITE_P(Depths, RkWebBrowserGreyedItemTest,
                         testing::Values(GreyedRow{"TopLevel", kShare}, GreyedRow{"InAPopup", kPrint},
                                         GreyedRow{"InAPopupOfAPopup", kExport}),
                         [](const testing::TestParamInfo<GreyedRow>& info) { return std::string(info.param.name); });

TEST_F(RkWebBrowserPageHostTest, WithoutAPointOrAnElementNoHostMenuIsShown) {
  CComPtr<CRkWebBrowser> browser = Show();
  const TExtendedMenuInfo menu = HostMenu();
  ASSERT_EQ(browser->SetExtendedContextMenu(&menu), 1);
  int shown = 0;
  platform::SetMenuResponder([&](const platform::ShownMenu&) {
    ++shown;
    return kSavePicture;
  });
  // ShowContextMenu is called directly here, because the test must leave out arguments that a
  // right click supplies.
  platform::browser::HtmlDocument* document = Driver().Document();
  ASSERT_NE(document, nullptr);
  CComPtr<IHTMLElement> element;
  element.Attach(document->Element(u"text"));
  ASSERT_TRUE(element);
  // Going through one named interface settles which IUnknown of the document is handed over.
  IUnknown* commands = static_cast<IOleCommandTarget*>(document);
  POINT point{10, 10};
  const DWORD kind = 4;
  // S_FALSE tells the browser that the host showed nothing and that it may show its own menu. The
  // kind is the same in all three calls, so only the missing argument makes the difference.
  EXPECT_EQ(browser->ShowContextMenu(kind, nullptr, commands, element), S_FALSE);
  EXPECT_EQ(browser->ShowContextMenu(kind, &point, commands, nullptr), S_FALSE);
  EXPECT_EQ(shown, 0);
  EXPECT_TRUE(m_owner->commands.empty());
  EXPECT_EQ(browser->ShowContextMenu(kind, &point, commands, element), S_OK) << "both given: the host menu";
  EXPECT_EQ(shown, 1);
  EXPECT_EQ(m_owner->commands, std::vector<UINT>{kSavePicture});
}

// Chooses which of the two menu callbacks throws, and the commands the owner has still recorded by
// then.
struct ThrowingOwnerRow {
  const char* name;
  bool inItemState;
  std::vector<UINT> expectedCommands;
};

class RkWebBrowserThrowingOwnerTest : public RkWebBrowserPageHostTest,
                                      public testing::WithParamInterface<ThrowingOwnerRow> {};

// An owner's exception out of a menu question is reported, logged and dropped, and the menu leaves nothing behind:
// the document window has its own procedure back, the owner and the element are let go, and the next menu works.
TEST_P(RkWebBrowserThrowingOwnerTest, AnOwnersExceptionIsReportedAndTheMenuCleansUp) {
  CComPtr<CRkWebBrowser> browser = Show();
  const TExtendedMenuInfo menu = HostMenu();
  ASSERT_EQ(browser->SetExtendedContextMenu(&menu), 1);
  HWND owner = nullptr;
  // The first click runs without an exception and gives the values to compare with later: the
  // menu's owner window, its procedure and the references on the owner.
  platform::SetMenuResponder([&](const platform::ShownMenu& shown) {
    owner = shown.owner;
    return kSavePicture;
  });
  ASSERT_FALSE(Driver().RightClick(u"text", true));
  ASSERT_NE(owner, nullptr);
  const LONG_PTR ownProcedure = GetWindowLongPtrW(owner, GWLP_WNDPROC);
  const ULONG ownerReferences = ReferencesHeld(static_cast<IRkNotifyEvents*>(m_owner.p));
  // Cleared so that the next check sees only the commands of the click that throws.
  m_owner->commands.clear();

  std::vector<std::u16string> reports;
  platform::SetMessageBoxResponder([&](HWND, std::u16string text, std::u16string, UINT) {
    reports.push_back(std::move(text));
    return IDOK;
  });
  m_owner->throwInItemState = GetParam().inItemState;
  // Exactly one of the two callbacks throws, so the single report expected below can be traced to
  // it.
  m_owner->throwInCommand = !GetParam().inItemState;
  httpfiletest::CapturedLog log;
  EXPECT_TRUE(Driver().RightClick(u"text", true)) << "the answer reached so far: the browser's menu";
  EXPECT_EQ(m_owner->commands, GetParam().expectedCommands);
  EXPECT_EQ(reports, std::vector<std::u16string>{u"Encountered an improper argument."});
  const std::u16string text = log.TakeText();
  EXPECT_NE(text.find(u"LOG_WRITE[File: "), std::u16string::npos) << Utf16ToUtf8(text);
  EXPECT_NE(text.find(u"Encountered an improper argument."), std::u16string::npos) << Utf16ToUtf8(text);
  // While a menu is up its owner window may be subclassed. A procedure left in place after the
  // exception would still be called by later messages.
  EXPECT_EQ(GetWindowLongPtrW(owner, GWLP_WNDPROC), ownProcedure);
  EXPECT_EQ(ReferencesHeld(static_cast<IRkNotifyEvents*>(m_owner.p)), ownerReferences);
  ASSERT_TRUE(m_owner->menuElement);
  // The recording owner keeps one reference on purpose; a second would mean that the exception
  // skipped a release.
  EXPECT_EQ(ReferencesHeld(m_owner->menuElement), 1u) << "only the owner's own reference is left";

  m_owner->throwInItemState = false;
  m_owner->throwInCommand = false;
  m_owner->commands.clear();
  // A third click without exceptions must work like the first, with no further report.
  EXPECT_FALSE(Driver().RightClick(u"text", true));
  EXPECT_EQ(m_owner->commands, std::vector<UINT>{kSavePicture});
  EXPECT_EQ(GetWindowLongPtrW(owner, GWLP_WNDPROC), ownProcedure);
  EXPECT_EQ(reports.size(), 1u);
}

// An exception while the items are being asked about comes before any command, so that row expects
// none. The other row expects one because the owner records it before throwing.
INSTANTIATE_TEST_SUITE_P(
    Callbacks, RkWebBrowserThrowingOwnerTest,
    testing::Values(ThrowingOwnerRow{"ItemState", true, {}}, ThrowingOwnerRow{"Command", false, {kSavePicture}}),
    [](const testing::TestParamInfo<ThrowingOwnerRow>& info) { return std::string(info.param.name); });

TEST_F(RkWebBrowserPageHostTest, WithTheHostOnlyFlagTheHostMenuIsShownAlone) {
  CComPtr<CRkWebBrowser> browser = Show(RKWB_NO_BLANK_FIRST | RKWB_HOST_MENU_ONLY);
  const TExtendedMenuInfo menu = HostMenu();
  ASSERT_EQ(browser->SetExtendedContextMenu(&menu), 1);
  platform::ShownMenu seen;
  platform::SetMenuResponder([&](const platform::ShownMenu& shown) {
    seen = shown;
    return kShare;
  });
  // Links have a browser menu by default, so the false answer shows that the flag keeps it from
  // following the host's.
  EXPECT_FALSE(Driver().RightClick(u"link"));
  EXPECT_EQ(m_owner->commands, std::vector<UINT>{kShare});
  // The host's entries stand at the top level without the caption popup: two commands and Mehr.
  ASSERT_EQ(seen.items.size(), 3u);
  EXPECT_EQ(seen.items[0].id, kSavePicture);
  EXPECT_EQ(platform::FindShownMenuItem(seen.items, u"Codierung"), nullptr);
}

// The page menu library lies beside the component module: with the component module in a folder without it, the
// window shows the host menu alone only when asked to, and logs that the library is missing.
TEST_F(RkWebBrowserPageHostTest, WithoutThePageMenuLibraryTheHostMenuIsShownOnlyWhenItMayStandAlone) {
  const std::filesystem::path folder = std::filesystem::path(m_root.DriveC()) / "nolibrary";
  std::filesystem::create_directories(folder);
  std::filesystem::copy_file(ORVEK_COMMUNITY_SAMPLE, folder / "libsample.so");
  const HMODULE elsewhere = LoadLibraryW(u"C:\\nolibrary\\libsample.so");
  ASSERT_NE(elsewhere, nullptr);
  CComPtr<CRkWebBrowser> plain = Show();
  // Kept here because the next Show replaces the owner's browser, and the test has to click in
  // both windows.
  const CComPtr<IWebBrowser2> plainControl = m_owner->browser;
  CComPtr<CRkWebBrowser> alone = Show(RKWB_NO_BLANK_FIRST | RKWB_HOST_MENU_ONLY);
  const CComPtr<IWebBrowser2> aloneControl = m_owner->browser;
  const TExtendedMenuInfo menu = HostMenu();
  ASSERT_EQ(plain->SetExtendedContextMenu(&menu), 1);
  ASSERT_EQ(alone->SetExtendedContextMenu(&menu), 1);
  int shown = 0;
  platform::SetMenuResponder([&](const platform::ShownMenu&) {
    ++shown;
    return kSavePicture;
  });
  httpfiletest::CapturedLog log;
  // Both windows exist before the component module is switched, and only the two clicks run with
  // the other module. The results are stored and judged after the module is switched back.
  platform::hooks::SetComponentModule(elsewhere);
  const bool plainShowsBrowsers = PageDriver(plainControl).RightClick(u"text", true);
  // The counter is shared, so its value is noted between the clicks: 0 after the plain window,
  // then 1 in total after the window that may show the host menu alone.
  const int shownForPlain = shown;
  const bool aloneShowsBrowsers = PageDriver(aloneControl).RightClick(u"text", true);
  platform::hooks::ClearComponentModule(elsewhere);
  EXPECT_TRUE(plainShowsBrowsers);
  EXPECT_EQ(shownForPlain, 0);
  EXPECT_FALSE(aloneShowsBrowsers);
  EXPECT_EQ(shown, 1);
  EXPECT_EQ(m_owner->commands, std::vector<UINT>{kSavePicture});
  const std::u16string text = log.TakeText();
  EXPECT_NE(text.find(u"SHDOCLC.DLL not loaded"), std::u16string::npos) << Utf16ToUtf8(text);
  // Freed only after it has been cleared as component module, since the lookup would otherwise go
  // to an unloaded library.
  FreeLibrary(elsewhere);
}

TEST_F(RkWebBrowserPageHostTest, CtrlNIsSwallowedAndBackspaceLeftToTheBrowser) {
  CComPtr<CRkWebBrowser> browser = Show();
  // A second page gives Backspace something to go back to and gives a new window an address to be
  // recognised by.
  Load(*browser, "/second");
  PageDriver driver = Driver();
  // False means that the page host kept the key from the browser. The same key without Ctrl gets
  // through.
  EXPECT_FALSE(driver.PressKey('N', {VK_CONTROL}));
  EXPECT_TRUE(driver.PressKey('N'));
  // If the browser had seen Ctrl+N, it would have asked for a new window on the current page, and
  // the owner would have recorded that address.
  EXPECT_EQ(std::count(m_owner->events.begin(), m_owner->events.end(), "NewWindow " + m_server.Url("/second")), 0);
  EXPECT_TRUE(driver.PressKey(VK_BACK));
  // A character message is no key press and a null message is no message; both are answered with
  // S_FALSE, which leaves them to the browser.
  MSG character{};
  character.message = WM_CHAR;
  character.wParam = 'N';
  EXPECT_EQ(browser->TranslateAccelerator(&character, nullptr, 0), S_FALSE);
  EXPECT_EQ(browser->TranslateAccelerator(nullptr, nullptr, 0), S_FALSE);
}

// The control's window of the owner's browser.
HWND ControlWindow(IWebBrowser2* browser) {
  // The handle stays null when the control does not offer IOleWindow.
  CComPtr<IOleWindow> window;
  HWND handle = nullptr;
  if (SUCCEEDED(browser->QueryInterface(IID_IOleWindow, reinterpret_cast<void**>(&window)))) window->GetWindow(&handle);
  return handle;
}

// Ctrl+N as the thread's message loop delivers it to the control; true when the control acted on it.
bool CtrlNReachesTheControl(IWebBrowser2* browser, Owner& owner) {
  // Any new owner event counts as a reaction of the control, so the owner should be quiet when
  // this is called.
  const size_t before = owner.events.size();
  // WM_KEYDOWN does not carry the modifier, so Ctrl is set as held while the key is delivered. It
  // is released afterwards, or later keys in the same test would count as Ctrl combinations.
  platform::SetKeyState(VK_CONTROL, true);
  PostMessageW(ControlWindow(browser), WM_KEYDOWN, 'N', 0);
  platform::PumpMessagesWhile([] { return false; }, 0);
  platform::SetKeyState(VK_CONTROL, false);
  return owner.events.size() != before;
}

TEST_F(RkWebBrowserPageHostTest, OneKeyboardHookGivesEveryBrowserWindowsKeysToItsPageHostFirst) {
  CComPtr<CRkWebBrowser> first = Show();
  const CComPtr<IWebBrowser2> firstControl = m_owner->browser;
  CComPtr<CRkWebBrowser> second = Show();
  const CComPtr<IWebBrowser2> secondControl = m_owner->browser;
  EXPECT_FALSE(CtrlNReachesTheControl(firstControl, *m_owner)) << "the page host swallows it";
  EXPECT_FALSE(CtrlNReachesTheControl(secondControl, *m_owner));
  // The first window is the one that goes, because a hook tied to the window that installed it
  // would vanish here and let Ctrl+N through to the second.
  first->DestroyWindow();
  EXPECT_FALSE(CtrlNReachesTheControl(secondControl, *m_owner)) << "the hook stays for the other window";
  // A key the page host leaves to the browser gets through: Backspace goes one page back.
  Load(*second, "/second");
  // The count is read before the key is posted, and the pump then waits for the document that
  // going back loads.
  const int before = m_owner->documents;
  PostMessageW(ControlWindow(secondControl), WM_KEYDOWN, VK_BACK, 0);
  ASSERT_EQ(platform::PumpMessagesWhile([&] { return m_owner->documents == before; }, 20000),
            platform::PumpResult::kConditionMet);
  EXPECT_TRUE(PageDriver(secondControl).Has(u"picture"));
}

// A message hook of the test installed before the browser windows, so that it comes after theirs in the thread's
// chain: a probe handed down the chain from a message hook that is installed reaches it, from any other handle not.
HHOOK g_witness = nullptr;
// Only ever counts up; a probe is judged by comparing the value before and after.
int g_witnessed = 0;

// Passes every call on, so the hooks behind it keep working while the test has it installed.
LRESULT CALLBACK Witness(int code, WPARAM wParam, LPARAM lParam) {
  ++g_witnessed;
  return CallNextHookEx(g_witness, code, wParam, lParam);
}

// Does nothing, because only the handle it is given matters.
LRESULT CALLBACK Marker(int, WPARAM, LPARAM) { return 0; }

bool PassesOnToTheWitness(HHOOK hook) {
  // The empty message has no window and no key, so hooks between the probed one and the witness
  // find nothing in it to act on.
  MSG probe{};
  const int before = g_witnessed;
  CallNextHookEx(hook, HC_ACTION, PM_NOREMOVE, reinterpret_cast<LPARAM>(&probe));
  return g_witnessed != before;
}

// A hook handle given out now; the hook goes again at once.
ULONG_PTR NextHookHandle() {
  const HHOOK marker = SetWindowsHookExW(WH_GETMESSAGE, &Marker, nullptr, GetCurrentThreadId());
  UnhookWindowsHookEx(marker);
  return reinterpret_cast<ULONG_PTR>(marker);
}

// The message hooks installed while `make` ran that are still there. Hook handles are given out in increasing
// order and never again, so theirs lie between two handles taken before and after.
template <class Make>
std::vector<HHOOK> MessageHooksLeftBy(Make&& make) {
  // Both ends are markers that are already removed, so the search leaves them out: with 7 before
  // and 10 after, it tries 8 and 9. Hooks removed while make ran no longer lead to the witness and
  // are not listed.
  const ULONG_PTR before = NextHookHandle();
  make();
  const ULONG_PTR after = NextHookHandle();
  std::vector<HHOOK> left;
  for (ULONG_PTR handle = before + 1; handle < after; ++handle) {
    if (PassesOnToTheWitness(reinterpret_cast<HHOOK>(handle))) left.push_back(reinterpret_cast<HHOOK>(handle));
  }
  return left;
}

TEST_F(RkWebBrowserPageHostTest, TheSharedKeyboardHookStaysWhileABrowserWindowIsLeftAndGoesWithTheLast) {
  // Must be installed before the first browser window, since a new hook goes to the front of the
  // chain and the probe only travels towards older ones.
  g_witness = SetWindowsHookExW(WH_GETMESSAGE, &Witness, nullptr, GetCurrentThreadId());
  ASSERT_NE(g_witness, nullptr);
  CComPtr<CRkWebBrowser> first;
  const std::vector<HHOOK> hooks = MessageHooksLeftBy([&] { first = Show(); });
  // An ASSERT because hooks[0] is the handle probed in the rest of the test.
  ASSERT_EQ(hooks.size(), 1u) << "the first browser window hooks the thread";
  CComPtr<CRkWebBrowser> second;
  EXPECT_TRUE(MessageHooksLeftBy([&] { second = Show(); }).empty()) << "the second shares the hook";
  const CComPtr<IWebBrowser2> secondControl = m_owner->browser;

  // The window is destroyed and the last reference released, so neither can be what keeps the
  // hook. The same two steps follow for the second window, and there the hook must go.
  first->DestroyWindow();
  first.Release();
  EXPECT_TRUE(PassesOnToTheWitness(hooks[0])) << "the hook stays for the other window";
  EXPECT_FALSE(CtrlNReachesTheControl(secondControl, *m_owner)) << "its page host still sees its keys first";

  second->DestroyWindow();
  second.Release();
  EXPECT_FALSE(PassesOnToTheWitness(hooks[0])) << "the hook goes with the last browser window";
  // The witness goes last because the check just above still needs it at the end of the chain.
  UnhookWindowsHookEx(g_witness);
  g_witness = nullptr;
}

// Every top-level window of the process hears the hot key that copying in a page sends.
std::vector<std::pair<WPARAM, LPARAM>> g_hotKeys;

LRESULT CALLBACK HotKeyRecorder(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  // Records both parameters and still lets the default procedure handle the message.
  if (message == WM_HOTKEY) g_hotKeys.emplace_back(wParam, lParam);
  return DefWindowProcW(window, message, wParam, lParam);
}

TEST_F(RkWebBrowserPageHostTest, CopyingInThePageSendsTheHostsHotKeyToEveryTopLevelWindow) {
  static const bool registered = [] {
    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = &HotKeyRecorder;
    windowClass.lpszClassName = u"RkWebBrowserHotKeyRecorder";
    return RegisterClassW(&windowClass) != 0;
  }();
  ASSERT_TRUE(registered);
  // Created without a parent, which makes it a top-level window and so one of those to be
  // notified.
  const HWND recorder = CreateWindowExW(0, u"RkWebBrowserHotKeyRecorder", u"recorder", WS_OVERLAPPEDWINDOW, 0, 0, 10,
                                        10, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(recorder, nullptr);
  // The list is global and may hold entries from before this test.
  g_hotKeys.clear();
  CComPtr<CRkWebBrowser> browser = Show();
  // No messages are pumped before the check, so the hot key must reach the recorder while WM_COPY
  // is still being handled. The list must hold exactly one entry, so it is sent once.
  EXPECT_EQ(SendMessageW(browser->GetSafeHwnd(), WM_COPY, 0, 0), 1);
  EXPECT_EQ(g_hotKeys, (std::vector<std::pair<WPARAM, LPARAM>>{{2, 43}}));
  DestroyWindow(recorder);
}

// Two settings with what they must lead to: whether a box appears, and whether the page's scripts
// go on afterwards.
struct ScriptRow {
  const char* name;
  int showScriptError;
  int runningScripts;
  bool dialog;
  bool runOn;
};

class RkWebBrowserScriptErrorTest : public RkWebBrowserPageHostTest, public testing::WithParamInterface<ScriptRow> {};

TEST_P(RkWebBrowserScriptErrorTest, AScriptErrorFollowsTheSettings) {
  ASSERT_TRUE(m_app.WriteProfileInt(u"ie", u"show_script_error", GetParam().showScriptError));
  ASSERT_TRUE(m_app.WriteProfileInt(u"ie", u"running_scripts", GetParam().runningScripts));
  CComPtr<CRkWebBrowser> browser = Show();
  int boxes = 0;
  // Any box is answered with No, which is why the row with the browser's dialog expects the
  // scripts to stop although running_scripts is 1.
  platform::SetMessageBoxResponder([&](HWND, std::u16string, std::u16string, UINT) {
    ++boxes;
    return IDNO;
  });
  // The result tells whether the scripts go on. Without a box it follows running_scripts: 1 gives
  // true and 0 gives false.
  EXPECT_EQ(Driver().RaiseScriptError(u"x is undefined", 4), GetParam().runOn);
  EXPECT_EQ(boxes, GetParam().dialog ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(Settings, RkWebBrowserScriptErrorTest,
                         testing::Values(ScriptRow{"Default", 0, 1, false, true},
                                         ScriptRow{"StopScripts", 0, 0, false, false},
                                         ScriptRow{"BrowsersDialog", 1, 1, true, false}),
                         [](const testing::TestParamInfo<ScriptRow>& info) { return std::string(info.param.name); });

TEST_F(RkWebBrowserPageHostTest, PageMessagesAreShownOnlyForWindowsMadeForThemOrWhenTheSettingSaysSo) {
  int boxes = 0;
  platform::SetMessageBoxResponder([&](HWND, std::u16string, std::u16string, UINT) {
    ++boxes;
    return IDOK;
  });
  CComPtr<CRkWebBrowser> quiet = Show();
  // Kept so that the first window can be tried again after the second has become the owner's
  // browser.
  const CComPtr<IWebBrowser2> quietControl = m_owner->browser;
  PageDriver(quietControl).Alert(u"quiet");
  EXPECT_EQ(boxes, 0);
  CComPtr<CRkWebBrowser> shown = Show(RKWB_NO_BLANK_FIRST_MESSAGES);
  Driver().Alert(u"shown");
  EXPECT_EQ(boxes, 1);
  // The quiet window was made before this was written and still obeys it, so the setting is read
  // at each message and not when the window is created.
  ASSERT_TRUE(m_app.WriteProfileInt(u"ie", u"show_messages", 1));
  PageDriver(quietControl).Alert(u"shown now");
  EXPECT_EQ(boxes, 2);

  CComVariant out;
  // A null group is the standard one, not the group of page messages. The call succeeds, but the
  // result must stay empty.
  EXPECT_EQ(quiet->Exec(nullptr, OLECMDID_SHOWMESSAGE, 0, nullptr, &out), S_OK);
  EXPECT_EQ(out.vt, VT_EMPTY) << "another group is answered and left alone";
  // Inside the group that the host does handle, a command it does not know is refused with an
  // error.
  EXPECT_EQ(quiet->Exec(&CGID_DocHostCommandHandler, 77, 0, nullptr, &out), OLECMDERR_E_NOTSUPPORTED);
}

TEST_F(RkWebBrowserPageHostTest, StatusTextAndProgressReachTheOwner) {
  CComPtr<CRkWebBrowser> browser = Show();
  // A progress of -1 is how the browser reports that loading is complete, so it must be the last
  // event after the page has loaded.
  EXPECT_EQ(m_owner->events.back(), "Progress -1/10000");
  m_owner->events.clear();
  Driver().SetStatusText(u"Fertig");
  Driver().SetStatusText(u"");
  EXPECT_EQ(m_owner->events, std::vector<std::string>{"Status Fertig"}) << "an empty text is not passed on";
  // The owner throws before it records, so Fehler never shows up in the list. The next text must
  // arrive as usual, so one exception does not cut off the event stream.
  m_owner->throwOnStatus = true;
  Driver().SetStatusText(u"Fehler");
  m_owner->throwOnStatus = false;
  Driver().SetStatusText(u"Weiter");
  EXPECT_EQ(m_owner->events, (std::vector<std::string>{"Status Fertig", "Status Weiter"}))
      << "an exception of the owner ends its event only";
}

TEST_F(RkWebBrowserPageHostTest, TheOwnerDecidesWhetherAPageClosesItsWindow) {
  CComPtr<CRkWebBrowser> browser = Show();
  m_owner->closingAnswer = S_OK;
  // S_OK means that the owner has dealt with the closing, so the window stays. S_FALSE leaves it
  // to the browser, which closes it.
  EXPECT_FALSE(Driver().CloseWindow());
  m_owner->closingAnswer = S_FALSE;
  EXPECT_TRUE(Driver().CloseWindow());
  m_owner->closingAnswer = E_FAIL;
  EXPECT_TRUE(Driver().CloseWindow()) << "the browser's own answer stays";
  // The owner is asked each time, also when its answer is then disregarded as a failure.
  EXPECT_EQ(std::count(m_owner->events.begin(), m_owner->events.end(), "WindowClosing"), 3);
}

// The owner's answer to a new window and what the next closing must do. The rows show that only
// the cancel flag decides; the answer alone changes nothing.
struct NewWindowRow {
  const char* name;
  HRESULT answer;
  VARIANT_BOOL cancel;
  // The page's next closing goes one page back instead of asking the owner.
  bool goesBack;
};

class RkWebBrowserNewWindowTest : public RkWebBrowserPageHostTest, public testing::WithParamInterface<NewWindowRow> {};

TEST_P(RkWebBrowserNewWindowTest, ANewWindowTakenOverOrCancelledMakesTheNextClosingGoBackAPage) {
  CComPtr<CRkWebBrowser> browser = Show();
  // Without an earlier page in the history there would be nothing to go back to.
  Load(*browser, "/second");
  m_owner->newWindowAnswer = GetParam().answer;
  m_owner->newWindowCancel = GetParam().cancel;
  Driver().OpenWindow(u"/popup");
  // Drops the event of the new window, so a list that is still empty after the closing proves that
  // the owner was not asked.
  m_owner->events.clear();
  // This answer would let the window close, so a false result can only come from going back a
  // page.
  m_owner->closingAnswer = S_FALSE;
  EXPECT_EQ(Driver().CloseWindow(), !GetParam().goesBack);
  EXPECT_EQ(m_owner->events.empty(), GetParam().goesBack) << "the owner is asked only when it does not";
  if (!GetParam().goesBack) return;
  const int before = m_owner->documents;
  // Going back finishes only while messages are pumped, so the test waits for the document before
  // it looks for the picture.
  ASSERT_EQ(platform::PumpMessagesWhile([&] { return m_owner->documents == before; }, 20000),
            platform::PumpResult::kConditionMet);
  EXPECT_TRUE(Driver().Has(u"picture")) << "one page back";
  // The marker is used up by one closing, and this one asks the owner again, whose answer lets the
  // window close.
  EXPECT_TRUE(Driver().CloseWindow()) << "once only";
}

INSTANTIATE_TEST_SUITE_P(
    Answers, RkWebBrowserNewWindowTest,
    testing::Values(NewWindowRow{"TakenOver", S_FALSE, VARIANT_TRUE, true},
                    NewWindowRow{"Cancelled", S_OK, VARIANT_TRUE, true},
                    NewWindowRow{"LeftToTheBrowser", S_OK, VARIANT_FALSE, false},
                    NewWindowRow{"DeclinedWithoutCancel", S_FALSE, VARIANT_FALSE, false}),
    [](const testing::TestParamInfo<NewWindowRow>& info) { return std::string(info.param.name); });

TEST_F(RkWebBrowserPageHostTest, AResizeAsksForTheBrowserWindowsClientSize) {
  CComPtr<CRkWebBrowser> browser = Show();
  // The page asks for 1024 by 768 but gets 300 by 200, the rectangle Show created the window with.
  const SIZE size = Driver().ResizeTo(1024, 768);
  EXPECT_EQ(size.cx, 300);
  EXPECT_EQ(size.cy, 200);
}

}  // namespace
