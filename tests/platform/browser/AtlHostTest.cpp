// The WebBrowser control put into a host window the ATL way: the control's window fills the host and follows its
// size, carries the host's text, style and id, answers IWebBrowser2, raises its events to the connected sink, and
// goes with the host window; wrong windows, names and event interfaces are refused.
#include "platform/browser/AtlHost.h"

#include <gtest/gtest.h>

#include <string>

#include "BrowserTestSupport.h"
#include "platform/types/ErrorCodes.h"
#include "platform/ui/WindowLong.h"
#include "platform/ui/WindowPlacement.h"
#include "platform/ui/WindowText.h"
#include "platform/ui/WindowTree.h"
#include "support/HttpTestServer.h"

namespace {

using browsertest::RecordingSink;

// Each test gets a fresh host window, a child of a plain parent, together with an events sink, but
// no control yet. The test itself puts a control into the host through AtlAxCreateControlEx,
// directly or by CreateIn, and gets back an IUnknown that it asks for IWebBrowser2. The control's
// window is then found as the host's child window, while events reach the sink when the thread's
// messages are handled. TearDown removes the host unless the test has already done so.
constexpr DWORD kHostStyle = WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_VSCROLL;
constexpr UINT kHostId = 7;

// The rectangle starts zeroed, so a window whose size cannot be read counts as 0 by 0.
SIZE ClientSize(HWND window) {
  RECT client{};
  GetClientRect(window, &client);
  return {client.right - client.left, client.bottom - client.top};
}

class AtlHostTest : public testing::Test {
 protected:
  void SetUp() override {
    // The window class has to exist before CreateWindowExW names it.
    ASSERT_TRUE(AtlAxWinInit());
    // For a WS_CHILD window the menu argument is the child id, hence the cast of kHostId.
    m_host = CreateWindowExW(0, kAtlAxWinClass, u"browser", kHostStyle, 0, 0, 300, 200, m_parent.Handle(),
                             reinterpret_cast<HMENU>(static_cast<UINT_PTR>(kHostId)), nullptr, nullptr);
    ASSERT_NE(m_host, nullptr);
    m_sink.Attach(new RecordingSink);
  }
  void TearDown() override {
    // One test destroys the host itself, so the handle may already be dead here.
    if (IsWindow(m_host)) DestroyWindow(m_host);
  }

  // Empties control first, so that after a refused call a non-null pointer can't be a leftover of
  // an earlier one.
  HRESULT CreateIn(HWND host, LPCOLESTR name, REFIID iid, IUnknown* sink, CComPtr<IUnknown>& control) {
    control.Release();
    return AtlAxCreateControlEx(name, host, nullptr, nullptr, &control, iid, sink);
  }
  // The cast picks the IDispatch base as the way to IUnknown. No reference is added; m_sink
  // remains the owner.
  IUnknown* Sink() { return static_cast<IDispatch*>(m_sink.p); }

  browsertest::ParentWindow m_parent;
  HWND m_host = nullptr;
  CComPtr<RecordingSink> m_sink;
};

TEST_F(AtlHostTest, TheControlFillsTheHostAndCarriesItsTextStyleAndId) {
  CComPtr<IUnknown> container;
  CComPtr<IUnknown> control;
  ASSERT_EQ(AtlAxCreateControlEx(kWebBrowserProgId, m_host, nullptr, &container, &control, DIID_DWebBrowserEvents2,
                                 Sink()),
            S_OK);
  EXPECT_TRUE(container);
  CComPtr<IWebBrowser2> browser;
  ASSERT_EQ(control->QueryInterface(IID_IWebBrowser2, reinterpret_cast<void**>(&browser)), S_OK);

  const HWND window = GetWindow(m_host, GW_CHILD);
  ASSERT_NE(window, nullptr);
  WCHAR className[64] = {};
  GetClassNameW(window, className, 64);
  EXPECT_EQ(std::u16string(className), std::u16string(platform::browser::kWebBrowserWindowClass));
  WCHAR text[64] = {};
  GetWindowTextW(window, text, 64);
  EXPECT_EQ(std::u16string(text), u"browser");
  EXPECT_EQ(GetDlgCtrlID(window), static_cast<int>(kHostId));
  // The whole style is compared, so a missing bit and an additional one both fail: the four flags
  // together are 0x50210000.
  EXPECT_EQ(static_cast<DWORD>(GetWindowLongPtrW(window, GWL_STYLE)), kHostStyle);
  EXPECT_EQ(ClientSize(window).cx, 300);
  EXPECT_EQ(ClientSize(window).cy, 200);

  // Nothing tells the control about the new size except the host, and no messages are pumped
  // before the check, so the child must be resized within MoveWindow.
  ASSERT_TRUE(MoveWindow(m_host, 0, 0, 120, 80, TRUE));
  EXPECT_EQ(ClientSize(window).cx, 120);
  EXPECT_EQ(ClientSize(window).cy, 80);
}

TEST_F(AtlHostTest, TheConnectedSinkGetsTheControlsEvents) {
  testsupport::HttpTestServer server;
  server.Get("/page", [](const httplib::Request&, httplib::Response& response) {
    response.set_content("<html><head><title>Page</title></head></html>", "text/html");
  });
  CComPtr<IUnknown> control;
  // The odd capitals are deliberate input: the control's name is matched without regard to case.
  ASSERT_EQ(CreateIn(m_host, u"shell.EXPLORER.2", DIID_DWebBrowserEvents2, Sink(), control), S_OK);
  CComPtr<IWebBrowser2> browser;
  ASSERT_EQ(control->QueryInterface(IID_IWebBrowser2, reinterpret_cast<void**>(&browser)), S_OK);
  CComBSTR url(server.WideUrl("/page").c_str());
  ASSERT_EQ(browser->Navigate(url, nullptr, nullptr, nullptr, nullptr), S_OK);
  ASSERT_TRUE(browsertest::PumpUntil(*m_sink, "DocumentComplete"));
  // Comparing the full list also checks the order and that no other navigation event came;
  // progress and status text go to windowEvents instead.
  EXPECT_EQ(m_sink->Names(),
            (std::vector<std::string>{"BeforeNavigate2", "NavigateComplete2", "TitleChange", "DocumentComplete"}));
}

TEST_F(AtlHostTest, AHostWindowHandsOutItsControlAndOtherWindowsHaveNone) {
  CComPtr<IUnknown> found;
  EXPECT_EQ(AtlAxGetControl(m_host, &found), E_FAIL);
  // The host is still empty, which alone would give E_FAIL, so the null pointer is checked first.
  EXPECT_EQ(AtlAxGetControl(m_host, nullptr), E_POINTER);
  CComPtr<IUnknown> control;
  ASSERT_EQ(CreateIn(m_host, kWebBrowserProgId, DIID_DWebBrowserEvents2, nullptr, control), S_OK);
  ASSERT_EQ(AtlAxGetControl(m_host, &found), S_OK);
  EXPECT_EQ(found.p, control.p);
  found.Release();
  EXPECT_EQ(AtlAxGetControl(m_parent.Handle(), &found), E_FAIL);
  EXPECT_EQ(found.p, nullptr);
}

TEST_F(AtlHostTest, TheControlGoesWithItsHostWindow) {
  CComPtr<IUnknown> control;
  ASSERT_EQ(CreateIn(m_host, kWebBrowserProgId, DIID_DWebBrowserEvents2, nullptr, control), S_OK);
  CComPtr<IWebBrowser2> browser;
  ASSERT_EQ(control->QueryInterface(IID_IWebBrowser2, reinterpret_cast<void**>(&browser)), S_OK);
  // The child handle must be fetched while the host still exists; afterwards there is no way to
  // it.
  const HWND window = GetWindow(m_host, GW_CHILD);
  ASSERT_TRUE(DestroyWindow(m_host));
  EXPECT_FALSE(IsWindow(window));
  CComBSTR url(u"about:blank");
  // The reference keeps the object callable after its window is gone, but it no longer navigates.
  EXPECT_EQ(browser->Navigate(url, nullptr, nullptr, nullptr, nullptr), E_FAIL);
}

TEST_F(AtlHostTest, WrongWindowsNamesAndEventInterfacesAreRefused) {
  CComPtr<IUnknown> control;
  EXPECT_EQ(CreateIn(nullptr, kWebBrowserProgId, DIID_DWebBrowserEvents2, Sink(), control), E_INVALIDARG);
  EXPECT_EQ(CreateIn(m_parent.Handle(), kWebBrowserProgId, DIID_DWebBrowserEvents2, Sink(), control), E_INVALIDARG);
  EXPECT_EQ(CreateIn(m_host, u"Shell.Explorer.9", DIID_DWebBrowserEvents2, Sink(), control), CO_E_CLASSSTRING);
  EXPECT_EQ(CreateIn(m_host, nullptr, DIID_DWebBrowserEvents2, Sink(), control), CO_E_CLASSSTRING);
  // The sink is fine here; the interface id is not an events interface, so connecting fails and,
  // as checked below, no child window stays behind.
  EXPECT_EQ(CreateIn(m_host, kWebBrowserProgId, IID_IWebBrowser2, Sink(), control), E_NOINTERFACE);
  EXPECT_FALSE(control);
  EXPECT_EQ(GetWindow(m_host, GW_CHILD), nullptr);

  ASSERT_EQ(CreateIn(m_host, kWebBrowserProgId, DIID_DWebBrowserEvents2, Sink(), control), S_OK);
  // CreateIn has already released the test's reference, yet the host still counts as occupied: it
  // keeps its control without the caller's help.
  EXPECT_EQ(CreateIn(m_host, kWebBrowserProgId, DIID_DWebBrowserEvents2, Sink(), control), E_INVALIDARG);
}

}  // namespace
