// The web dialog's XML result: a page posts a form, the service answers in XML, the MIME filter hands the answer
// to the IE controller instead of the browser, and the standard dialog ends by itself with 1188 and hands out the
// document, which Python's xml.etree reads as the service wrote it. Also what the controller does with result
// documents it is given, and which dialogs install the filter.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "platform/browser/PageDriver.h"
#include "platform/types/WideString.h"
#include "platform/ui/MessageLoop.h"
#include "qsa/base/SettingsTestSupport.h"
#include "qsa/dialogs/RkLoginDlg.h"
#include "qsa/dialogs/WebDialogTestSupport.h"
#include "support/ChildProcess.h"
#include "support/HttpTestServer.h"

namespace {

using testsupport::HttpTestServer;

constexpr SIZE kSize = {640, 480};
// Long enough for a loopback page; the handshakes end the waits much sooner.
constexpr DWORD kPageWaitMs = 30000;
// Ends a dialog that would otherwise wait for ever, with a result no test expects.
constexpr UINT_PTR kGuardTimer = 4711;

constexpr char kAnswer[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<result status=\"ok\"><item id=\"1\">Z\xC3\xBCrich</item><user>anna</user><note>a<br/>b</note></result>";

// Checks the saved document: argv[1] is its file, argv[2] the posted user.
constexpr char kChecker[] = R"(
import sys
import xml.etree.ElementTree as ET
root = ET.parse(sys.argv[1]).getroot()
assert root.tag == "result", root.tag
assert root.get("status") == "ok", root.attrib
assert root.find("item").get("id") == "1"
assert root.find("item").text == "Z\u00fcrich", root.find("item").text
assert root.find("user").text == sys.argv[2], root.find("user").text
assert root.find("note").text == "a\nb", repr(root.find("note").text)
)";

// The component's application initialises COM on its thread; so does each test here.
class ComThread {
 public:
  ComThread() { CoInitialize(nullptr); }
  ~ComThread() { CoUninitialize(); }
  ComThread(const ComThread&) = delete;
  ComThread& operator=(const ComThread&) = delete;
};

class WebDialogResultTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(m_app.WriteProfileInt(u"ie", u"enable_webview2", 0));
    m_server.Get("/form", [](const httplib::Request&, httplib::Response& response) {
      response.set_content(
          "<html><body><form id=\"f\" method=\"post\" action=\"/answer\"><input name=\"user\" value=\"anna\">"
          "</form></body></html>",
          "text/html");
    });
    m_server.Post("/answer", [](const httplib::Request& request, httplib::Response& response) {
      std::string answer = kAnswer;
      answer.replace(answer.find("anna"), 4, request.get_param_value("user"));
      response.set_content(answer, "text/xml; charset=UTF-8");
    });
  }

  // Shows the form in the dialog, posts it with the user and runs the dialog's loop.
  int PostForm(CRkLoginDlg& dialog, const std::u16string& user) {
    EXPECT_TRUE(dialog.Create(IDD_WEBDLG, nullptr));
    platform::browser::PageDriver page(dialog.GetIeController().GetBrowser());
    EXPECT_EQ(platform::PumpMessagesWhile([&] { return !page.Has(u"f"); }, kPageWaitMs),
              platform::PumpResult::kConditionMet);
    EXPECT_EQ(page.SubmitForm(u"f", {{u"user", user}}), S_OK);
    dialog.SetTimer(kGuardTimer, kPageWaitMs);
    return dialog.RunModalLoop(0);
  }

  ComThread m_com;
  testsupport::TempRoot m_root;
  settingstest::SettingsApp m_app;
  webdialogtest::FastClock m_clock;
  HttpTestServer m_server;
};

TEST_F(WebDialogResultTest, AnXmlAnswerToAFormEndsTheStandardDialogWithItsDocument) {
  CRkLoginDlg dialog(nullptr, m_server.WideUrl("/form").c_str(), kSize, u"Export", TRUE, TRUE, FALSE);
  ASSERT_EQ(dialog.GetMode(), WEBDLG_MODE_STANDARD);
  EXPECT_EQ(PostForm(dialog, u"Jürgen"), static_cast<int>(WEBDLG_CLOSE_ID));
  CComPtr<IXMLDOMDocument> document;
  document.Attach(dialog.GetResultDocument());
  ASSERT_NE(document, nullptr);
  CComBSTR xml;
  ASSERT_EQ(document->get_xml(&xml), S_OK);
  const std::string saved = m_root.Path() + "/result.xml";
  std::ofstream(saved, std::ios::binary) << Utf16ToUtf8(std::u16string(xml.m_str, xml.Length()));
  EXPECT_EQ(testsupport::RunChild({"python3", "-c", kChecker, saved, "Jürgen"}), 0) << Utf16ToUtf8(xml.m_str);
  ASSERT_EQ(m_server.RequestCount(), 2u);
  EXPECT_EQ(m_server.LastRequest().Header("User-Agent"), "ORVEK BROWSER");
  dialog.DestroyWindow();
}

TEST_F(WebDialogResultTest, WithTheFilterThePageIsShownInIeWhereWebView2IsAllowed) {
  ASSERT_TRUE(m_app.WriteProfileInt(u"ie", u"enable_webview2", 1));
  CRkLoginDlg dialog(nullptr, m_server.WideUrl("/form").c_str(), kSize, u"Export", TRUE, TRUE, FALSE);
  EXPECT_EQ(PostForm(dialog, u"anna"), static_cast<int>(WEBDLG_CLOSE_ID));
  EXPECT_FALSE(dialog.IsWebView2Active());
  CComPtr<IXMLDOMDocument> document;
  document.Attach(dialog.GetResultDocument());
  EXPECT_NE(document, nullptr);
  dialog.DestroyWindow();
}

TEST_F(WebDialogResultTest, WithoutTheFilterTheXmlAnswerIsAPageAndTheDialogStays) {
  CRkLoginDlg dialog(nullptr, m_server.WideUrl("/form").c_str(), kSize, u"Export", TRUE, FALSE, FALSE);
  dialog.GetIeController().AddCloseUrl(m_server.WideUrl("/answer").c_str());
  // The answer's address is a close address here: the dialog ends once the page was shown, after its four seconds.
  EXPECT_EQ(PostForm(dialog, u"anna"), static_cast<int>(WEBDLG_CLOSE_ID));
  EXPECT_EQ(dialog.GetResultDocument(), nullptr);
  dialog.DestroyWindow();
}

struct FilterRow {
  const char* name;
  DWORD mode;
  DWORD flags;
  BOOL filter;
};

const FilterRow kFilters[] = {
    {"Plain", WEBDLG_MODE_PLAIN, 0, TRUE},
    {"Standard", WEBDLG_MODE_STANDARD, 0, TRUE},
    {"Popup", WEBDLG_MODE_POPUP, 0, FALSE},
    {"Hidden", WEBDLG_MODE_HIDDEN, 0, FALSE},
    {"PlainSwitchedOff", WEBDLG_MODE_PLAIN, WEBDLG_FLAG_NO_RESULT_FILTER, FALSE},
    {"StandardSwitchedOff", WEBDLG_MODE_STANDARD, WEBDLG_FLAG_NO_RESULT_FILTER | 0x10, FALSE},
    {"StandardOtherFlags", WEBDLG_MODE_STANDARD, 0x10, TRUE},
};

class WebDialogFilterTest : public testing::TestWithParam<FilterRow> {};

TEST_P(WebDialogFilterTest, TheRecordChoosesTheResultFilter) {
  testsupport::TempRoot root;
  const TWebDlgParams params{sizeof(TWebDlgParams), nullptr, u"http://127.0.0.1/", nullptr, RECT{10, 20, 410, 320},
                             0x80CC0000, GetParam().flags, GetParam().mode};
  CRkLoginDlg dialog(&params);
  EXPECT_EQ(dialog.GetIeController().IsMimeFilterWanted(), GetParam().filter);
  EXPECT_EQ(dialog.GetMode(), GetParam().mode);
  EXPECT_EQ(dialog.GetIeController().GetMode(), GetParam().mode);
  EXPECT_EQ(dialog.GetClientSize().cx, 400);
  EXPECT_EQ(dialog.GetClientSize().cy, 300);
}

INSTANTIATE_TEST_SUITE_P(Records, WebDialogFilterTest, testing::ValuesIn(kFilters),
                         [](const testing::TestParamInfo<FilterRow>& info) { return std::string(info.param.name); });

TEST(WebBrowserControllerResultTest, TheLatestDocumentIsKeptAndEachOneEndsTheDialog) {
  ComThread com;
  testsupport::TempRoot root;
  CRkLoginDlg dialog(nullptr, u"about:blank", kSize, u"Result", TRUE, TRUE, TRUE);
  RkWebBrowserController& controller = dialog.GetIeController();
  EXPECT_EQ(controller.GetResultDocument(), nullptr);
  CComPtr<IXMLDOMDocument> first;
  CComPtr<IXMLDOMDocument> second;
  ASSERT_EQ(CoCreateInstance(CLSID_DOMDocument60, nullptr, CLSCTX_INPROC_SERVER, IID_IXMLDOMDocument,
                             reinterpret_cast<void**>(&first)),
            S_OK);
  ASSERT_EQ(CoCreateInstance(CLSID_DOMDocument60, nullptr, CLSCTX_INPROC_SERVER, IID_IXMLDOMDocument,
                             reinterpret_cast<void**>(&second)),
            S_OK);
  CComPtr<IRkNotifyMimeEvents> events;
  ASSERT_EQ(controller.QueryInterface(IID_IRkNotifyMimeEvents, reinterpret_cast<void**>(&events)), S_OK);
  EXPECT_EQ(events->NotifyResultDocument(u"http://127.0.0.1/a", first), S_OK);
  EXPECT_EQ(events->NotifyResultDocument(u"http://127.0.0.1/b", second), S_OK);
  CComPtr<IXMLDOMDocument> kept;
  kept.Attach(dialog.GetResultDocument());
  EXPECT_EQ(kept.p, second.p);
  EXPECT_EQ(events->NotifyData(u"x", nullptr, 0), S_OK);
  EXPECT_EQ(events->NotifyTerminateReport(FALSE), S_OK);
  void* other = &kept;
  EXPECT_EQ(controller.QueryInterface(IID_IRkNotifyMimeEvents2, &other), E_NOINTERFACE);
  EXPECT_EQ(other, nullptr);
  EXPECT_EQ(controller.QueryInterface(IID_IRkNotifyMimeEvents, nullptr), E_NOINTERFACE);
}

}  // namespace
