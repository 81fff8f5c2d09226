// What a page does with its window, played by the page driver: closing it (the sink decides), the status line,
// resizing (the host answers the size), the progress of each load; the document as the window owning the menus
// with the browser's menu commands; the control as its window's active object, taking keys its host takes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "BrowserTestSupport.h"
#include "platform/browser/PageDriver.h"
#include "platform/ui/KeyState.h"
#include "platform/ui/Menu.h"
#include "platform/ui/MessagePost.h"
#include "platform/ui/WindowMessages.h"
#include "support/HttpTestServer.h"

namespace {

using browsertest::RecordingHandler;
using browsertest::RecordingSink;
using platform::browser::kProgressMaximum;
using platform::browser::PageDriver;
using platform::browser::WebBrowserControl;
using testsupport::HttpTestServer;

// Fixture with a control of its own for each test, in a parent window, beside a local server. The
// iframe in /page is named "side" and gives the tests a child window next to the top one. Members
// are destroyed in reverse order of declaration, so the control's reference goes before the sink,
// the parent window and the server.
class PageWindowTest : public testing::Test {
 protected:
  void SetUp() override {
    sink_.Attach(new RecordingSink);
    // The handler takes no part until a test installs it on the control, as the key test does.
    handler_.Attach(new RecordingHandler);
    RECT rect{0, 0, 300, 200};
    ASSERT_EQ(WebBrowserControl::Create(parent_.Handle(), &rect, u"browser", 0, 7, sink_, &control_), S_OK);
    server_.Get("/page", [](const httplib::Request&, httplib::Response& response) {
      response.set_content(
          "<html><body><p id=\"p\">page</p><iframe name=\"side\" src=\"/frame\"></iframe></body></html>", "text/html");
    });
    server_.Get("/frame", [](const httplib::Request&, httplib::Response& response) {
      response.set_content("<html><body>frame</body></html>", "text/html");
    });
    server_.Get("/second", [](const httplib::Request&, httplib::Response& response) {
      response.set_content("<html><body>second</body></html>", "text/html");
    });
  }
  void TearDown() override {
    // A test may already have destroyed the window, as the menu test does; the handle is then null
    // and there is nothing left to destroy.
    if (control_->GetHwnd() != nullptr) DestroyWindow(control_->GetHwnd());
  }
  // Loads a page and waits for one completion more than the sink had before, so it can be called
  // repeatedly: a second call starts from 1 and waits for 2. A failed ASSERT leaves this helper,
  // not the calling test.
  void Load(const std::string& path) {
    const size_t before = sink_->Count("DocumentComplete");
    CComBSTR address(server_.WideUrl(path));
    ASSERT_EQ(control_->Navigate(address, nullptr, nullptr, nullptr, nullptr), S_OK);
    ASSERT_TRUE(browsertest::PumpUntil(*sink_, "DocumentComplete", before + 1));
  }
  CComPtr<IDispatch> Document() {
    CComPtr<IDispatch> document;
    control_->get_Document(&document);
    return document;
  }

  HttpTestServer server_;
  browsertest::ParentWindow parent_;
  CComPtr<RecordingSink> sink_;
  CComPtr<RecordingHandler> handler_;
  CComPtr<WebBrowserControl> control_;
};

TEST_F(PageWindowTest, EachLoadReportsItsProgressFromStartToDone) {
  Load("/page");
  std::vector<LONG> progress;
  // windowEvents mixes several kinds of event in one list; for progress, the status field holds
  // the reported value.
  for (const browsertest::Event& event : sink_->windowEvents) {
    if (event.name == "ProgressChange") progress.push_back(event.status);
  }
  // One load gives exactly three reports: 0 at the start, the maximum, then -1 for done. The
  // iframe inside /page adds none of its own.
  EXPECT_EQ(progress, (std::vector<LONG>{0, kProgressMaximum, -1}));
  // Holds how many documents were complete at each report, so {0, 0, 1} means the -1 comes after
  // DocumentComplete and the other two before it.
  EXPECT_EQ(sink_->documentsAtProgress, (std::vector<size_t>{0, 0, 1})) << "done once the document is complete";
  EXPECT_EQ(sink_->lastProgressMaximum, kProgressMaximum);
}

TEST_F(PageWindowTest, ClosingIsTheSinksToAllowAndTheControlStays) {
  Load("/page");
  PageDriver driver(control_);
  EXPECT_TRUE(driver.CloseWindow());
  // From here the sink refuses, and CloseWindow hands that refusal back as false, for the top
  // window as well as for the frame.
  sink_->keepWindow = true;
  EXPECT_FALSE(driver.CloseWindow());
  EXPECT_FALSE(driver.InFrame(u"side").CloseWindow());
  std::vector<std::u16string> closings;
  for (const browsertest::Event& event : sink_->windowEvents) {
    if (event.name == "WindowClosing") closings.push_back(event.url);
  }
  // For WindowClosing the url field says which window asked. The allowed request is listed too, so
  // three calls give three entries.
  EXPECT_EQ(closings, (std::vector<std::u16string>{u"top", u"top", u"child"}));
  // Even the close the sink allowed leaves the window and the page in place; a true answer is
  // permission, not destruction.
  EXPECT_NE(control_->GetHwnd(), nullptr);
  EXPECT_TRUE(driver.Has(u"p"));
}

TEST_F(PageWindowTest, StatusTextAndResizeReachTheSinkWhichAnswersTheSize) {
  Load("/page");
  PageDriver driver(control_);
  // Drops the events of the load, such as its progress reports, so that the status text must be
  // the single entry.
  sink_->windowEvents.clear();
  driver.SetStatusText(u"Übertragung läuft");
  ASSERT_EQ(sink_->windowEvents.size(), 1u);
  EXPECT_EQ(sink_->windowEvents[0].name, "StatusTextChange");
  EXPECT_EQ(sink_->windowEvents[0].url, u"Übertragung läuft");

  // With no size set on the sink, the request comes back unchanged.
  SIZE size = driver.ResizeTo(640, 480);
  EXPECT_EQ(size.cx, 640);
  EXPECT_EQ(size.cy, 480);
  // Now the host has its own answer, and ResizeTo must return that instead of the 1024 by 768
  // asked for.
  sink_->hostSize = SIZE{300, 200};
  size = driver.ResizeTo(1024, 768);
  EXPECT_EQ(size.cx, 300);
  EXPECT_EQ(size.cy, 200);
  std::vector<std::pair<std::string, LONG>> resizes;
  for (const browsertest::Event& event : sink_->windowEvents) {
    // The first condition is a prefix test: it lets WindowSetWidth and WindowSetHeight through and
    // leaves out the StatusTextChange still in the list.
    if (event.name.rfind("Window", 0) == 0 || event.name == "ClientToHostWindow") {
      resizes.emplace_back(event.name, event.status);
    }
  }
  // ClientToHostWindow packs both sides into one number, width * 10000 + height: 640 and 480 give
  // 6400480. The second group shows 10240768, so the sink is handed the requested size, not the
  // 300 by 200 it answers.
  EXPECT_EQ(resizes, (std::vector<std::pair<std::string, LONG>>{{"WindowSetWidth", 640},
                                                                {"WindowSetHeight", 480},
                                                                {"ClientToHostWindow", 6400480},
                                                                {"WindowSetWidth", 1024},
                                                                {"WindowSetHeight", 768},
                                                                {"ClientToHostWindow", 10240768}}));
}

TEST_F(PageWindowTest, TheDocumentGivesItsWindowAndTheBrowsersMenuCommands) {
  Load("/page");
  CComPtr<IDispatch> document = Document();
  CComPtr<IOleWindow> window;
  ASSERT_EQ(document->QueryInterface(IID_IOleWindow, reinterpret_cast<void**>(&window)), S_OK);
  HWND owner = nullptr;
  ASSERT_EQ(window->GetWindow(&owner), S_OK);
  EXPECT_EQ(owner, control_->GetHwnd());

  CComPtr<IOleCommandTarget> commands;
  ASSERT_EQ(document->QueryInterface(IID_IOleCommandTarget, reinterpret_cast<void**>(&commands)), S_OK);
  // The third command is unknown. QueryStatus still succeeds as a whole and reports it through
  // flags of 0.
  OLECMD status[] = {{SHDVID_GETMIMECSETMENU, 0}, {SHDVID_ADDMENUEXTENSIONS, 0}, {99, 0}};
  ASSERT_EQ(commands->QueryStatus(&CGID_ShellDocView, 3, status, nullptr), S_OK);
  EXPECT_EQ(status[0].cmdf, OLECMDF_SUPPORTED | OLECMDF_ENABLED);
  EXPECT_EQ(status[1].cmdf, OLECMDF_SUPPORTED | OLECMDF_ENABLED);
  EXPECT_EQ(status[2].cmdf, 0u);

  CComVariant encodings;
  ASSERT_EQ(commands->Exec(&CGID_ShellDocView, SHDVID_GETMIMECSETMENU, 0, nullptr, &encodings), S_OK);
  // The menu handle travels as a 64-bit integer, wide enough for a pointer, and is cast back
  // before use.
  ASSERT_EQ(encodings.vt, VT_I8);
  const auto menu = reinterpret_cast<HMENU>(static_cast<intptr_t>(encodings.llVal));
  ASSERT_TRUE(IsMenu(menu));
  EXPECT_GE(GetMenuItemCount(menu), 2);
  WCHAR text[64] = {};
  GetMenuStringW(menu, 0, text, 64, MF_BYPOSITION);
  EXPECT_EQ(std::u16string(text), u"Unicode (UTF-8)");

  CComVariant in;
  in.vt = VT_I8;
  in.llVal = encodings.llVal;
  // The position goes in through the argument that otherwise carries a result out.
  CComVariant position(2);
  EXPECT_EQ(commands->Exec(&CGID_ShellDocView, SHDVID_ADDMENUEXTENSIONS, 0, &in, &position), S_OK);
  EXPECT_EQ(GetMenuItemCount(menu), 3) << "no extension is registered";
  DestroyMenu(menu);
  // The variant still holds the old handle value, but the menu is gone, so the command must reject
  // it rather than use it.
  EXPECT_EQ(commands->Exec(&CGID_ShellDocView, SHDVID_ADDMENUEXTENSIONS, 0, &in, &position), E_INVALIDARG);
  EXPECT_EQ(commands->Exec(&CGID_ShellDocView, 12, 0, nullptr, nullptr), OLECMDERR_E_NOTSUPPORTED);

  // The document's window interface outlives the window and must then fail instead of giving a
  // stale handle.
  DestroyWindow(control_->GetHwnd());
  EXPECT_EQ(window->GetWindow(&owner), E_FAIL);
}

TEST_F(PageWindowTest, TheActiveObjectTakesTheKeysItsHostTakesAndTheWindowActsOnTheRest) {
  Load("/page");
  // A second page is needed so that there is an earlier one to go back to at the end.
  Load("/second");
  ASSERT_EQ(browsertest::InstallHandler(control_, handler_), S_OK);
  CComPtr<IOleInPlaceActiveObject> active;
  ASSERT_EQ(control_->QueryInterface(IID_IOleInPlaceActiveObject, reinterpret_cast<void**>(&active)), S_OK);
  HWND window = nullptr;
  ASSERT_EQ(active->GetWindow(&window), S_OK);
  EXPECT_EQ(window, control_->GetHwnd());

  MSG key{};
  key.hwnd = control_->GetHwnd();
  key.message = WM_KEYDOWN;
  key.wParam = VK_BACK;
  handler_->keyAnswer = S_OK;
  EXPECT_EQ(active->TranslateAccelerator(&key), S_OK);
  // S_FALSE means the host left the key, and the active object passes that answer on to its
  // caller.
  handler_->keyAnswer = S_FALSE;
  EXPECT_EQ(active->TranslateAccelerator(&key), S_FALSE);
  MSG character = key;
  character.message = WM_CHAR;
  // The handler would answer S_FALSE here too, so this result alone does not show that it was
  // skipped; the list of keys below does, with two entries for the two key presses.
  EXPECT_EQ(active->TranslateAccelerator(&character), S_FALSE);
  EXPECT_EQ(active->TranslateAccelerator(nullptr), E_INVALIDARG);
  EXPECT_EQ(handler_->keys, (std::vector<int>{VK_BACK, VK_BACK})) << "only key presses reach the host";

  // The key the host left reaches the window, which goes back.
  ASSERT_TRUE(PostMessageW(control_->GetHwnd(), WM_KEYDOWN, VK_BACK, 0));
  browsertest::PumpUntilIdle(control_);
  // The third completion is the step back, after the two loads above.
  ASSERT_TRUE(browsertest::PumpUntil(*sink_, "DocumentComplete", 3));
  CComBSTR url;
  control_->get_LocationURL(&url);
  EXPECT_EQ(std::u16string(BstrView(url)), server_.WideUrl("/page"));
}

}  // namespace
