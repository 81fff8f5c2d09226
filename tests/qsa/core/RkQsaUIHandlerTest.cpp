// The central object as page host of a headless browser control, played by the page driver: context menus by
// kind from the reset mask and after QSA_SetIEHandler, Ctrl+N and Backspace both ways, script errors and messages
// by the ie settings, the host facts, and the close address turned into the component's closing page.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "RkQsaTestSupport.h"
#include "platform/browser/BrowserTestSupport.h"
#include "platform/browser/PageDriver.h"
#include "platform/kernel/Memory.h"
#include "platform/mfc/AfxResource.h"
#include "platform/system/Module.h"
#include "platform/types/WideString.h"
#include "platform/ui/KeyState.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/WindowMessages.h"
#include "qsa/base/UrlHelpers.h"
#include "qsa/dialogs/RkQsaDlg.h"
#include "tests/qsa/base/SettingsTestSupport.h"
#include "support/HttpTestServer.h"
#include "support/ResourceBundleWriter.h"

namespace {

using browsertest::RecordingSink;
using platform::browser::PageDriver;
using platform::browser::WebBrowserControl;
using rkqsatest::ProbeQsa;
using testsupport::HttpTestServer;

// Served as /page. The ids give the page driver one element for each kind of context menu, plus
// three links: an ordinary one, the close address in capitals with a query, and the same address
// without its last letter.
constexpr char kPage[] =
    "<html><body>"
    "<p id=\"text\">some text</p>"
    "<img id=\"picture\" src=\"x.gif\">"
    "<form action=\"/search\"><input id=\"field\" name=\"q\" value=\"a\"></form>"
    "<table><tr><td id=\"cell\">cell</td></tr></table>"
    "<a id=\"link\" href=\"/second\">second</a>"
    "<a id=\"close\" href=\"ORVEK://CLOSE?reason=done\">close</a>"
    "<a id=\"short\" href=\"orvek://clos\">short</a>"
    "</body></html>";

// A central object whose running dialog the test sets.
class HandlerQsa : public ProbeQsa {
 public:
  HandlerQsa() : ProbeQsa(nullptr) {}
  using CRkQsa::m_pActiveDlg;
};

// A service dialog other than the album pages; it never runs.
class OtherDialog : public CRkQsaDlgBase {
 public:
  // It uses the album pages' dialog template, so the object can tell it from CRkQsaDlg only by its
  // class. Calls of Step are counted to show whether the object acted on it.
  explicit OtherDialog(CRkQsaDlgOwner* owner) : CRkQsaDlgBase(owner, IDD_QSA_ALBUMPAGES, nullptr) {}
  void ShowStatusLine(bool) override {}
  void Step() override { ++steps; }
  int steps = 0;
};

// A null text becomes an empty one, so that a missing result fails a comparison and does not crash
// the test.
std::u16string Text(const WCHAR* text) { return text != nullptr ? std::u16string(text) : std::u16string(); }

// The closing page the component's own module carries, as the browser is sent to it.
std::u16string ComponentClosePage() {
  WCHAR path[4096] = {};
  const DWORD length = GetModuleFileNameW(AfxGetInstanceHandle(), path, 4096);
  return u"res://" + Text(EscapeUrl(CString(path, static_cast<int>(length)))) + u"/do_close.html";
}

class RkQsaUIHandlerTest : public rkqsatest::AppFixture {
 protected:
  // The order matters: the pages are registered before the first navigation, and the handler is
  // installed after Navigate but before messages are pumped, so that the first document already
  // has it. Tests start once that document is complete.
  void SetUp() override {
    object_ = new HandlerQsa();
    // Attach takes over the new sink's reference without adding another.
    sink_.Attach(new RecordingSink);
    RECT rect{0, 0, 300, 200};
    ASSERT_EQ(WebBrowserControl::Create(parent_.Handle(), &rect, u"browser", 0, 12201, sink_, &control_), S_OK);
    auto page = [](const char* body) {
      // The returned handler keeps only the pointer to the body. That works because string
      // literals are passed, which outlive the server.
      return [body](const httplib::Request&, httplib::Response& response) { response.set_content(body, "text/html"); };
    };
    server_.Get("/page", page(kPage));
    server_.Get("/second", page("<html><body><p id=\"second\">2</p></body></html>"));
    // The handler goes on the first document, as the album page dialog gives it.
    CComBSTR address(server_.WideUrl("/page"));
    ASSERT_EQ(control_->Navigate(address, nullptr, nullptr, nullptr, nullptr), S_OK);
    ASSERT_EQ(browsertest::InstallHandler(control_, object_->GetDocHostUIHandler()), S_OK);
    ASSERT_TRUE(browsertest::PumpUntil(*sink_, "DocumentComplete"));
  }
  // The browser window and the control go before the object, which the control uses as its page
  // host. The message box responder is cleared because it is kept outside the fixture and captures
  // this.
  void TearDown() override {
    if (control_->GetHwnd() != nullptr) DestroyWindow(control_->GetHwnd());
    control_.Release();
    platform::SetMessageBoxResponder({});
    object_->Release();
  }

  // The control's address once the navigations it has queued ran.
  std::u16string Settled() {
    browsertest::PumpUntilIdle(control_);
    CComBSTR url;
    control_->get_LocationURL(&url);
    return std::u16string(BstrView(url));
  }
  // Waits for the queued navigation as well, so the earlier page is current when it returns.
  void Back() {
    ASSERT_EQ(control_->GoBack(), S_OK);
    Settled();
  }
  // Counts the message boxes shown from now on; each is answered with answer.
  void CountBoxes(int answer = IDYES) {
    platform::SetMessageBoxResponder([this, answer](HWND, std::u16string, std::u16string, UINT) {
      ++boxes_;
      return answer;
    });
  }

  HttpTestServer server_;
  browsertest::ParentWindow parent_;
  HandlerQsa* object_ = nullptr;
  CComPtr<RecordingSink> sink_;
  CComPtr<WebBrowserControl> control_;
  int boxes_ = 0;
};

// One right click: the element's id, whether its text is selected at the time, and whether the
// browser is expected to show its own menu.
struct MenuCase {
  const char16_t* id;
  bool selected;
  bool shown;
};

void ExpectMenus(PageDriver& driver, const std::vector<MenuCase>& cases, const char* when) {
  for (const MenuCase& row : cases) {
    EXPECT_EQ(driver.RightClick(row.id, row.selected), row.shown)
        << when << ": " << Utf16ToUtf8(row.id) << (row.selected ? " (selected)" : "");
  }
}

TEST_F(RkQsaUIHandlerTest, AfterAResetOnlyControlAndSelectedTextMenusShow) {
  // All bits are set first, so the menus that stay hidden below are the work of the reset. It
  // leaves 0x14: bit 2 lets the input field's menu through and bit 4 that of selected text.
  object_->m_IE_ShowContextMenu = 0xFFFFFFFF;
  object_->ResetRunState();
  PageDriver driver(control_);
  ExpectMenus(driver,
              {{u"text", false, false},
               {u"picture", false, false},
               {u"field", false, true},
               {u"cell", false, false},
               {u"text", true, true},
               {u"link", false, false}},
              "after reset");
  // The answer tells the browser what to do: S_OK means the host has dealt with the click and no
  // menu appears, S_FALSE lets the browser show its own.
  EXPECT_EQ(object_->ShowContextMenu(CONTEXT_MENU_UNKNOWN, nullptr, nullptr, nullptr), S_OK);
  // CONTEXT_MENU_CONTROL is 2, so the id here is 34; modulo 32 that is bit 2 again, which is set
  // in the default mask.
  EXPECT_EQ(object_->ShowContextMenu(CONTEXT_MENU_CONTROL + 32, nullptr, nullptr, nullptr), S_FALSE)
      << "the id is taken modulo 32";
}

TEST_F(RkQsaUIHandlerTest, PageSettingsTurnMenusOnAndOffAtTheNextRightClick) {
  PageDriver driver(control_);
  // The names are matched without regard to case. Each call changes one bit of the mask, and the
  // next right click already goes by it.
  object_->QSA_SetIEHandler(u"Context_Menu_Image", true);
  object_->QSA_SetIEHandler(u"context_menu_textselect", false);
  object_->QSA_SetIEHandler(u"context_menu_anchor", true);
  ExpectMenus(driver,
              {{u"picture", false, true},
               {u"text", true, false},
               {u"link", false, true},
               {u"field", false, true},
               {u"cell", false, false}},
              "changed");
  // From 0x14, adding the image bit 0x02 gives 0x16, removing the text selection bit 0x10 leaves
  // 0x06, and adding the anchor bit 0x20 gives 0x26.
  EXPECT_EQ(object_->m_IE_ShowContextMenu, 0x26u);
}

TEST_F(RkQsaUIHandlerTest, EachSettingNameChangesItsOwnAnswerOnly) {
  // Each row lists the full state after one call from the defaults 0x14, false, true and 0x4008,
  // so a name that touched a second member would show. For example, context_menu_unknown adds bit
  // 6, and 0x14 with 0x40 is 0x54. The double-click names choose a value whatever the status,
  // which is why two rows pass false. The last four rows show that a shortened, lengthened, empty
  // or null name changes nothing.
  const struct {
    const char16_t* name;
    bool status;
    DWORD menus;
    bool ctrlN;
    bool backspace;
    DWORD flags;
    DWORD doubleClick;
  } cases[] = {
      {u"context_menu_default", true, 0x15, false, true, 0x4008, 0},
      {u"context_menu_unknown", true, 0x54, false, true, 0x4008, 0},
      {u"context_menu_control", false, 0x10, false, true, 0x4008, 0},
      {u"KEY_CTRL_N", true, 0x14, true, true, 0x4008, 0},
      {u"key_backspace", false, 0x14, false, false, 0x4008, 0},
      {u"DOCHOSTUIFLAG_SCROLL_NO", false, 0x14, false, true, 0x4000, 0},
      {u"dochostuiflag_dialog", true, 0x14, false, true, 0x4009, 0},
      {u"DOCHOSTUIFLAG_OPENNEWWIN", true, 0x14, false, true, 0x4028, 0},
      {u"DOCHOSTUIFLAG_ENABLE_FORMS_AUTOCOMPLETE", false, 0x14, false, true, 0x8, 0},
      {u"DOCHOSTUIFLAG_ENABLE_INPLACE_NAVIGATION", true, 0x14, false, true, 0x14008, 0},
      {u"DOCHOSTUIFLAG_NO3DOUTERBORDER", true, 0x14, false, true, 0x204008, 0},
      {u"DOCHOSTUIDBLCLK_SHOWCODE", false, 0x14, false, true, 0x4008, 2},
      {u"DOCHOSTUIDBLCLK_SHOWPROPERTIES", false, 0x14, false, true, 0x4008, 1},
      {u"DOCHOSTUIDBLCLK_DEFAULT", true, 0x14, false, true, 0x4008, 0},
      {u"context_menu", true, 0x14, false, true, 0x4008, 0},
      {u"context_menu_default_", true, 0x14, false, true, 0x4008, 0},
      {u"", true, 0x14, false, true, 0x4008, 0},
      {nullptr, true, 0x14, false, true, 0x4008, 0},
  };
  for (const auto& row : cases) {
    object_->ResetRunState();
    // None of the settings writes 7, so it tells a member that was left alone from one set to 0.
    // The table's doubleClick column counts only for the three double-click names.
    object_->m_IE_DoubleClick = 7;
    object_->QSA_SetIEHandler(row.name, row.status);
    const std::string name = row.name != nullptr ? Utf16ToUtf8(row.name) : "(null)";
    EXPECT_EQ(object_->m_IE_ShowContextMenu, row.menus) << name;
    EXPECT_EQ(object_->m_IE_HandleCtrlN, row.ctrlN) << name;
    EXPECT_EQ(object_->m_IE_HandleBackspace, row.backspace) << name;
    EXPECT_EQ(object_->m_IE_HostInfoFlags, row.flags) << name;
    // rfind limited to position 0 finds the prefix only at the start of the name.
    const bool doubleClickSetting = name.rfind("DOCHOSTUIDBLCLK_", 0) == 0;
    EXPECT_EQ(object_->m_IE_DoubleClick, doubleClickSetting ? row.doubleClick : 7u) << name;
  }
}

TEST_F(RkQsaUIHandlerTest, HostInfoHandsOutTheCurrentFlagsAndDoubleClick) {
  EXPECT_EQ(object_->GetHostInfo(nullptr), E_POINTER);
  WCHAR css[] = u"body{}";
  // The size, flags and double-click fields begin with values the object does not give, so each
  // one it fills in can be seen to change, while the style text has to stay.
  DOCHOSTUIINFO info{0, 0xFFFF, 9, css, nullptr};
  ASSERT_EQ(object_->GetHostInfo(&info), S_OK);
  EXPECT_EQ(info.cbSize, 28u);
  EXPECT_EQ(info.dwFlags, 0x4008u);
  EXPECT_EQ(info.dwDoubleClick, 0u);
  EXPECT_EQ(info.pchHostCss, css) << "fields the object has no say in stay";

  object_->QSA_SetIEHandler(u"DOCHOSTUIFLAG_SCROLL_NO", false);
  object_->QSA_SetIEHandler(u"DOCHOSTUIFLAG_NO3DBORDER", true);
  object_->QSA_SetIEHandler(u"DOCHOSTUIDBLCLK_SHOWCODE", false);
  ASSERT_EQ(object_->GetHostInfo(&info), S_OK);
  // Starting from 0x4008, clearing SCROLL_NO takes away 0x8 and setting NO3DBORDER adds 0x4. The
  // change reaches the next call without a reset.
  EXPECT_EQ(info.dwFlags, 0x4004u);
  EXPECT_EQ(info.dwDoubleClick, 2u);
}

TEST_F(RkQsaUIHandlerTest, CtrlNAndBackspaceReachTheBrowserAsTheSettingsSay) {
  PageDriver driver(control_);
  const std::u16string page = server_.WideUrl("/page");
  const std::u16string second = server_.WideUrl("/second");
  // The two rows set the keys opposite to each other, so neither setting could be standing in for
  // the other. True lets the browser have the key; false makes the object swallow it.
  const struct {
    bool handleCtrlN;
    bool handleBackspace;
    bool ctrlNReaches;
    bool backspaceReaches;
  } cases[] = {
      {false, true, false, true},
      {true, false, true, false},
  };
  for (const auto& row : cases) {
    object_->m_IE_HandleCtrlN = row.handleCtrlN;
    object_->m_IE_HandleBackspace = row.handleBackspace;
    // Following the link first gives the browser a history entry, without which Backspace would
    // have nowhere to go.
    ASSERT_EQ(driver.FollowLink(u"link"), S_OK);
    ASSERT_EQ(Settled(), second);
    const size_t windows = sink_->Count("NewWindow3");
    EXPECT_EQ(driver.PressKey('N', {VK_CONTROL}), row.ctrlNReaches);
    // Ctrl+N that reaches the browser asks for a new window, seen as one more NewWindow3 event
    // than before the key.
    EXPECT_EQ(sink_->Count("NewWindow3"), windows + (row.ctrlNReaches ? 1 : 0));
    EXPECT_TRUE(driver.PressKey('N')) << "N alone is no accelerator";
    EXPECT_EQ(driver.PressKey(VK_BACK), row.backspaceReaches);
    EXPECT_EQ(Settled(), row.backspaceReaches ? page : second);
    // When Backspace was swallowed the browser is still on the second page, so the test goes back
    // itself; the next row needs the link on the first page.
    if (!row.backspaceReaches) Back();
  }
  // A null message is left to the browser too, not treated as an error.
  EXPECT_EQ(object_->TranslateAccelerator(nullptr, nullptr, 0), S_FALSE);
  MSG up{nullptr, WM_KEYUP, VK_BACK, 0, 0, {0, 0}};
  EXPECT_EQ(object_->TranslateAccelerator(&up, nullptr, 0), S_FALSE) << "only key-down messages";
}

TEST_F(RkQsaUIHandlerTest, ScriptErrorsShowNoDialogAndTheScriptsRunOnByDefault) {
  PageDriver driver(control_);
  // The answer No would stop the scripts if a box were shown. Since they run on and no box is
  // counted, the object must have answered for the user.
  CountBoxes(IDNO);
  EXPECT_TRUE(driver.RaiseScriptError(u"x is undefined", 3));
  driver.Alert(u"Hallo");
  EXPECT_EQ(boxes_, 0);

  // The settings are read at each error, so a change works on the object already in use.
  ASSERT_TRUE(m_app.WriteInt(u"ie", u"running_scripts", 0));
  EXPECT_FALSE(driver.RaiseScriptError(u"x is undefined", 3)) << "the scripts stop, still without a dialog";
  EXPECT_EQ(boxes_, 0);

  // Only now does the browser ask the user. The IDNO given to CountBoxes is that answer, and it
  // stops the scripts.
  ASSERT_TRUE(m_app.WriteInt(u"ie", u"show_script_error", 1));
  EXPECT_FALSE(driver.RaiseScriptError(u"x is undefined", 3)) << "the browser's own dialog, answered No";
  EXPECT_EQ(boxes_, 1);
}

TEST_F(RkQsaUIHandlerTest, ExecAnswersOnlyScriptErrorsAndMessages) {
  CComVariant out;
  out.vt = VT_I4;
  // The union's boolVal shares memory with lVal, so -1 makes it read as VARIANT_TRUE at first. The
  // VARIANT_FALSE below is therefore written by the call.
  out.lVal = -1;
  ASSERT_EQ(object_->Exec(nullptr, OLECMDID_SHOWMESSAGE, 0, nullptr, &out), S_OK);
  EXPECT_EQ(out.vt, VT_I4) << "the type is left as it came";
  EXPECT_EQ(out.boolVal, VARIANT_FALSE);
  ASSERT_TRUE(m_app.WriteInt(u"ie", u"show_messages", 1));
  ASSERT_EQ(object_->Exec(nullptr, OLECMDID_SHOWMESSAGE, 0, nullptr, &out), S_OK);
  // Both calls return S_OK, so the setting is visible in the result value alone.
  EXPECT_EQ(out.boolVal, VARIANT_TRUE);

  // Unlike the message command, the script error command sets the type as well: the text the
  // variant came with is replaced by a VT_BOOL.
  CComVariant runOn(CComBSTR(u"left over"));
  ASSERT_EQ(object_->Exec(&CGID_MSHTML, OLECMDID_SHOWSCRIPTERROR, 0, nullptr, &runOn), S_OK)
      << "the group is not looked at";
  EXPECT_EQ(runOn.vt, VT_BOOL);
  EXPECT_EQ(runOn.boolVal, VARIANT_TRUE);
  // A caller that wants no result may pass null.
  EXPECT_EQ(object_->Exec(nullptr, OLECMDID_SHOWSCRIPTERROR, 0, nullptr, nullptr), S_OK);
  // Other commands are refused as unsupported, which leaves them to the browser's own handling.
  EXPECT_EQ(object_->Exec(nullptr, IDM_REFRESH, 0, nullptr, nullptr), OLECMDERR_E_NOTSUPPORTED);

  OLECMD command{OLECMDID_SHOWSCRIPTERROR, 0};
  EXPECT_EQ(object_->QueryStatus(nullptr, 1, &command, nullptr), S_OK);
  EXPECT_EQ(command.cmdf, 0u) << "nothing is filled in";
}

TEST_F(RkQsaUIHandlerTest, TheCloseAddressInCapitalsWithAQueryShowsTheClosingPage) {
  PageDriver driver(control_);
  // The link is written in capitals and goes on after CLOSE, so this passes only if case is
  // ignored and just the beginning of the address is compared.
  ASSERT_EQ(driver.FollowLink(u"close"), S_OK);
  EXPECT_EQ(Settled(), ComponentClosePage());
  // The address alone would also match if the page had failed to load; the missing error event and
  // the title below show that it was really read.
  EXPECT_EQ(sink_->Count("NavigateError"), 0u) << "the closing page is in the component's resources";
  ASSERT_NE(driver.Document(), nullptr);
  CComBSTR title;
  ASSERT_EQ(driver.Document()->get_title(&title), S_OK);
  EXPECT_EQ(std::u16string(BstrView(title)), u"ORVEK Online Album");
}

TEST_F(RkQsaUIHandlerTest, TheCloseAddressEndsTheAlbumPagesOnly) {
  // Neither dialog is run. The test sets the active dialog by hand, and the object looks at that
  // member when the close address arrives.
  CRkQsaDlg pages(object_, nullptr);
  OtherDialog other(object_);
  PageDriver driver(control_);
  object_->m_pActiveDlg = &other;
  ASSERT_EQ(driver.FollowLink(u"close"), S_OK);
  EXPECT_EQ(Settled(), ComponentClosePage()) << "another dialog still gets the closing page";
  EXPECT_EQ(other.steps, 0);

  object_->m_pActiveDlg = &pages;
  // The address is handed over as a writable array because the parameter is not const.
  WCHAR shortOfIt[] = u"orvek://clos";
  // Both calls return E_FAIL here, so the return value cannot tell the two addresses apart; the
  // state of the dialog does.
  EXPECT_EQ(object_->TranslateUrl(0, shortOfIt, nullptr), E_FAIL);
  EXPECT_NE(pages.GetState(), QSADLG_ST_CLOSE);
  WCHAR close[] = u"Orvek://Close";
  EXPECT_EQ(object_->TranslateUrl(0, close, nullptr), E_FAIL) << "no place for the closing page";
  EXPECT_EQ(pages.GetState(), QSADLG_ST_CLOSE) << "the dialog ends all the same";
  // The dialogs are locals and end with this test, while the object lives until TearDown, so it
  // must not keep a pointer to one.
  object_->m_pActiveDlg = nullptr;
}

TEST_F(RkQsaUIHandlerTest, TheCloseButtonOfAnErrorPageShowsTheClosingPage) {
  const std::u16string closePage = ComponentClosePage();
  // The error page sits next to the closing page in the same module, so its address is the closing
  // page's with the part after the last slash exchanged.
  const std::u16string errorPage = closePage.substr(0, closePage.rfind(u'/')) + u"/error_qsa_fallback.html";
  ASSERT_EQ(control_->Navigate(CComBSTR(errorPage), nullptr, nullptr, nullptr, nullptr), S_OK);
  ASSERT_EQ(Settled(), errorPage);
  // The button is an input of a form, so this reaches the closing page by a form submission and
  // not by a link.
  ASSERT_EQ(PageDriver(control_).SubmitForm(u"input[0]"), S_OK);
  EXPECT_EQ(Settled(), closePage);
  EXPECT_EQ(sink_->Count("NavigateError"), 0u);
}

TEST_F(RkQsaUIHandlerTest, WithALanguageLibraryCurrentTheComponentsClosingPageIsShown) {
  // The library holds a single block of strings and no pages, so a closing page looked up in it
  // would not be found.
  testsupport::WriteBytes(m_root.DriveC() + "/lang.dll",
                          testsupport::BundleBytes({{6, 1, 0, testsupport::StringBlock({u"", u"x"})}}));
  const HMODULE library = LoadLibraryW(u"C:\\lang.dll");
  ASSERT_NE(library, nullptr);
  const HINSTANCE previous = AfxGetResourceHandle();
  AfxSetResourceHandle(library);
  PageDriver driver(control_);
  ASSERT_EQ(driver.FollowLink(u"close"), S_OK);
  const std::u16string shown = Settled();
  // The earlier handle is put back before the library is freed, since otherwise the current
  // resource handle would point to an unloaded module.
  AfxSetResourceHandle(previous);
  FreeLibrary(library);
  EXPECT_EQ(shown, ComponentClosePage()) << "a library opened as data has no file the browser could read";
  EXPECT_EQ(sink_->Count("NavigateError"), 0u);
}

TEST_F(RkQsaUIHandlerTest, AddressesOtherThanTheCloseAddressAreLeftToTheBrowser) {
  PageDriver driver(control_);
  ASSERT_EQ(driver.FollowLink(u"short"), S_OK);
  Settled();
  std::u16string asked;
  // The last match wins, so asked ends up as the address of the most recent navigation.
  for (const auto& event : sink_->events) {
    if (event.name == "BeforeNavigate2") asked = event.url;
  }
  EXPECT_EQ(asked, u"orvek://clos") << "one character short is not the close address";

  // The failed address may have left the first page, so it is loaded again before its ordinary
  // link is followed.
  control_->Navigate(CComBSTR(server_.WideUrl("/page")), nullptr, nullptr, nullptr, nullptr);
  Settled();
  ASSERT_EQ(driver.FollowLink(u"link"), S_OK);
  EXPECT_EQ(Settled(), server_.WideUrl("/second"));

  WCHAR* translated = reinterpret_cast<WCHAR*>(this);
  // The close address appears here only at the end, which shows that the comparison starts at the
  // first character.
  WCHAR other[] = u"https://example.invalid/orvek://close";
  EXPECT_EQ(object_->TranslateUrl(0, other, &translated), E_FAIL);
  // A refusal still clears the out pointer, so the browser never reads the old value as a
  // replacement address.
  EXPECT_EQ(translated, nullptr);
  EXPECT_EQ(object_->TranslateUrl(0, nullptr, nullptr), E_FAIL);
}

TEST_F(RkQsaUIHandlerTest, SlotsWithoutASayAreNotOfferedAndClearTheirOutPointers) {
  // A non-null address that is never followed; it shows whether each call clears its out pointer
  // even though it refuses.
  void* const stale = this;
  WCHAR* key = static_cast<WCHAR*>(stale);
  IUnknown* replacement = static_cast<IUnknown*>(stale);
  IDispatch* external = static_cast<IDispatch*>(stale);
  IUnknown* filtered = static_cast<IUnknown*>(stale);
  EXPECT_EQ(object_->GetOptionKeyPath(&key, 0), E_NOTIMPL);
  EXPECT_EQ(object_->GetDropTarget(nullptr, &replacement), E_NOTIMPL);
  EXPECT_EQ(object_->GetExternal(&external), E_NOTIMPL);
  EXPECT_EQ(object_->FilterDataObject(nullptr, &filtered), E_NOTIMPL);
  EXPECT_EQ(key, nullptr);
  EXPECT_EQ(replacement, nullptr);
  EXPECT_EQ(external, nullptr);
  EXPECT_EQ(filtered, nullptr);
  // Null out pointers are accepted and get the same refusal.
  EXPECT_EQ(object_->GetExternal(nullptr), E_NOTIMPL);
  EXPECT_EQ(object_->FilterDataObject(nullptr, nullptr), E_NOTIMPL);
  EXPECT_EQ(object_->ShowUI(0, nullptr, nullptr, nullptr, nullptr), E_NOTIMPL);
  EXPECT_EQ(object_->ResizeBorder(nullptr, nullptr, FALSE), E_NOTIMPL);
}

TEST_F(RkQsaUIHandlerTest, SettingsChangesAndTheBrowsersQuestionsAreLogged) {
  m_app.GetRingBuffer().SetLevel(LOG_DEBUG);
  // Empties the ring buffer, so the lines collected later come from the calls made below.
  settingstest::TakeRingLines(m_app);
  object_->QSA_SetIEHandler(nullptr, true);
  object_->QSA_SetIEHandler(u"key_ctrl_n", true);
  // CONTEXT_MENU_TEXTSELECT is 4, and bit 4 is set in the default 0x14, so the answer is S_FALSE.
  // That is the hres=1 in the expected line.
  object_->ShowContextMenu(CONTEXT_MENU_TEXTSELECT, nullptr, nullptr, nullptr);
  WCHAR close[] = u"orvek://close";
  WCHAR* translated = nullptr;
  ASSERT_EQ(object_->TranslateUrl(0, close, &translated), S_OK);
  EXPECT_EQ(Text(translated), ComponentClosePage());
  // The replacement address is allocated by the object with the COM task allocator and belongs to
  // the caller.
  CoTaskMemFree(translated);
  const std::vector<std::u16string> texts =
      settingstest::TextsAtLevel(settingstest::TakeRingLines(m_app), u"LOG_DEBUG  ");
  CString scope;
  // The logged this is the CRkQsa part's address, hence the cast from the derived test class.
  scope.Format(u"CRkQsa::QSA_SetIEHandler(this=0x%08lx, what='null', status=true)", static_cast<CRkQsa*>(object_));
  const std::u16string expected[] = {
      Text(scope),
      u"m_IE_ShowContextMenu = 0x00000014",
      u"m_IE_HandleCtrlN     = true",
      u"m_IE_HandleBackspace = true",
      u"m_IE_HostInfoFlags   = 0x00004008",
      u"m_IE_DoubleClick     = 0x00000000",
      u"*iecb* IDocHostUIHandler::ShowContextMenu(dwID=0x00000004) -> hres=1",
      u"*iecb* IDocHostUIHandler::TranslateUrl url=orvek://close",
  };
  // Each line is looked for anywhere in the log, so neither their order nor further debug lines
  // matter.
  for (const std::u16string& line : expected) {
    EXPECT_NE(std::find(texts.begin(), texts.end(), line), texts.end()) << Utf16ToUtf8(line);
  }
  EXPECT_EQ(std::count(texts.begin(), texts.end(), u"m_IE_HandleCtrlN     = true"), 1)
      << "a call without a name changes nothing and lists no members";
}

}  // namespace
