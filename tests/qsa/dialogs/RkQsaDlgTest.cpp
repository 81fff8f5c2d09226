// The album page dialog run by action 0 of a real central object against an album service on 127.0.0.1: the
// states in order, the retries and error pages, the page commands and where they may come from.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "platform/fs/DriveMap.h"
#include "platform/inet/InternetProcess.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/WindowMessages.h"
#include "platform/types/WideString.h"
#include "qsa/base/DataFolders.h"
#include "qsa/core/OrvekQsaApp.h"
#include "qsa/core/RkQsa.h"
#include "qsa/dialogs/RkQsaDlg.h"
#include "support/HttpTestServer.h"
#include "support/TempRoot.h"
#include "support/TestPrograms.h"
#include "tests/qsa/core/RkQsaUploadTestHost.h"

namespace {

using testsupport::HttpTestServer;

std::string Hex(const std::string& bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string text;
  for (const char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    text += kDigits[byte >> 4];
    text += kDigits[byte & 15];
  }
  return text;
}

// A page whose block carries the action elements.
std::string Page(const std::string& actions) {
  return "<html><head><title>Album</title></head><body><!-- ORVEK-QSAEMBED-V1#" +
         Hex("<?xml version=\"1.0\" encoding=\"UTF-8\"?><zemclientaction>" + actions + "</zemclientaction>") +
         "#--><p>page</p></body></html>";
}

void Answer(httplib::Response& response, const std::string& body, const char* type) {
  response.status = 200;
  response.set_content(body, type);
}

// The host: it asks the dialog's state at every abort poll and may close the dialog from there, as the user does.
class DialogHost : public uploadtest::UploadHost {
 public:
  std::function<void()> onPoll;

  HRESULT STDMETHODCALLTYPE QSA_IsAbortRequested(BOOL* abort) override {
    if (onPoll) onPoll();
    return UploadHost::QSA_IsAbortRequested(abort);
  }
};

class PageProbe : public CRkQsa2 {
 public:
  PageProbe() : CRkQsa2(nullptr) {}
  using CRkQsa::m_LastError;
  using CRkQsa::m_pActiveDlg;
  using CRkQsa::m_IE_HandleBackspace;
};

std::string BodyOf(CRkQsaDlg& dialog) {
  CComPtr<IDispatch> dispatch;
  CComPtr<IHTMLDocument2> document;
  CComPtr<IHTMLElement> body;
  CComBSTR inner;
  if (dialog.GetBrowser() == nullptr || FAILED(dialog.GetBrowser()->get_Document(&dispatch)) || !dispatch ||
      FAILED(dispatch->QueryInterface(IID_IHTMLDocument2, reinterpret_cast<void**>(&document))) ||
      FAILED(document->get_body(&body)) || !body || FAILED(body->get_innerHTML(&inner)) || !inner) {
    return {};
  }
  return Utf16ToUtf8(std::u16string(inner.m_str));
}

class RkQsaDlgTest : public ::testing::Test {
 protected:
  RkQsaDlgTest()
      : m_programs(m_root.Path() + "/bin"), m_path(m_programs.Folder(), testsupport::ScopedSearchPath::Mode::Prepend) {
    m_programs.WriteRecorder("xdg-open");
    const std::string settings =
        platform::MapToLinux(std::u16string(GetProductDataFolder(u"", FALSE, TRUE).GetString())).path;
    std::filesystem::create_directories(settings);
    std::ofstream(settings + "/orvekqsa.cfg") << "";
    EXPECT_TRUE(m_app.InitInstance());
    m_previousBoxes = platform::SetMessageBoxResponder([this](HWND, std::u16string text, std::u16string, UINT type) {
      m_boxes.push_back(text);
      return platform::DefaultMessageBoxButton(type);
    });
    m_host.Offer(IID_IRkQsaCB_AppInfo);
    m_host.Offer(IID_IRkQsaCB_AbortRequested);
    m_host.onPoll = [this] {
      if (m_object->m_pActiveDlg != nullptr) Poll(*static_cast<CRkQsaDlg*>(m_object->m_pActiveDlg));
    };
    m_server.Get("/ping", [](const httplib::Request&, httplib::Response& response) { response.status = 200; });
    Set(u"Internet_Settings", u"ping_url", m_server.WideUrl("/ping").c_str());
    Set(u"qsa", u"starturl", m_server.WideUrl("/start").c_str());
    // The service directory the engage request asks for a login key is the test's own server, which has none.
    Set(u"userdata", u"starturl", m_server.WideUrl("/directory").c_str());
    m_server.Get("/start", [this](const httplib::Request&, httplib::Response& response) {
      Answer(response, "<zem><redirect url=\"" + m_server.Url("/engage") + "\"/></zem>", "text/xml");
    });
    m_server.Post("/engage", [this](const httplib::Request&, httplib::Response& response) {
      Answer(response, "<zem><response status=\"0\"><url value=\"" + m_server.Url("/page") + "\"/></response></zem>",
             "text/xml");
    });
  }
  ~RkQsaDlgTest() override {
    platform::SetMessageBoxResponder(std::move(m_previousBoxes));
    EXPECT_EQ(m_object->Release(), 0u);
    platform::inet::SetConnectedState(INTERNET_STATE_CONNECTED);
  }

  void Set(LPCWSTR section, LPCWSTR key, LPCWSTR value) {
    ASSERT_TRUE(m_app.WriteProfileString(section, key, value));
  }
  void ServePage(const std::string& path, const std::string& actions) {
    m_server.Get(path, [actions](const httplib::Request&, httplib::Response& response) {
      Answer(response, Page(actions), "text/html");
    });
  }
  // Closes the error page with the close box once the dialog shows one, keeping what it shows.
  void Poll(CRkQsaDlg& dialog) {
    if (m_poll) m_poll(dialog);
    if (dialog.GetState() != QSADLG_ST_ERROR_SHOWN || !m_errorPage.empty()) return;
    m_errorPage = BodyOf(dialog);
    dialog.PostMessage(WM_CLOSE);
  }
  HRESULT Run(DWORD flags = QSA_RUNFLAG_NO_MANDATOR_REGISTER) {
    return m_object->QSA_RunQSA(m_host.Unknown(), QSA_ACTION_DEFAULT, flags);
  }
  // The album Holiday with one picture of C:\pics.
  void OneJpegAlbum() {
    m_host.folder = m_root.DriveC() + "/pics";
    std::filesystem::create_directories(m_host.folder);
    rkqsatest::WriteTinyJpeg(m_host.folder + "/a.jpg", 3, 2);
    rkqsatest::FakeAlbumFile file;
    file.path = u"C:\\pics\\a.jpg";
    file.size = static_cast<INT64>(std::filesystem::file_size(m_host.folder + "/a.jpg"));
    file.width = 3;
    file.height = 2;
    m_host.albums = {rkqsatest::FakeAlbum{u"Holiday", u"", {file}}};
  }
  std::vector<std::string> Paths() const {
    std::vector<std::string> paths;
    for (const auto& request : m_server.Requests()) {
      if (request.target != "/ping" && request.target != "/directory") paths.push_back(request.method + " " + request.target);
    }
    return paths;
  }

  testsupport::TempRoot m_root;
  testsupport::TestPrograms m_programs;
  testsupport::ScopedSearchPath m_path;
  COrvekQsaApp m_app;
  HttpTestServer m_server;
  DialogHost m_host;
  PageProbe* m_object = new PageProbe();
  // Asked at every abort poll while the dialog runs.
  std::function<void(CRkQsaDlg&)> m_poll;
  std::string m_errorPage;
  std::vector<std::u16string> m_boxes;
  platform::MessageBoxResponder m_previousBoxes;
};

TEST_F(RkQsaDlgTest, TheStatesRunInOrderAndAPageCloseEndsTheRunWithoutError) {
  ServePage("/page", "<action value=\"iehandler\" name=\"key_backspace\" status=\"0\"/><action value=\"close\"/>");
  EXPECT_EQ(Run(), S_OK) << Utf16ToUtf8(std::u16string(m_object->m_LastError.GetString()));
  EXPECT_EQ(Paths(), (std::vector<std::string>{"GET /start", "GET /start", "POST /engage", "GET /page"}));
  EXPECT_FALSE(m_object->m_IE_HandleBackspace) << "the page's iehandler command ran";
  EXPECT_TRUE(m_errorPage.empty());
  EXPECT_TRUE(m_boxes.empty()) << Utf16ToUtf8(m_boxes.empty() ? u"" : m_boxes[0]);
}

TEST_F(RkQsaDlgTest, ARedirectDocumentWithoutAddressPostsTheEngageRequestToTheStartAddress) {
  m_server.Get("/start", [](const httplib::Request&, httplib::Response& response) {
    Answer(response, "<zem/>", "text/xml");
  });
  m_server.Post("/start", [this](const httplib::Request&, httplib::Response& response) {
    Answer(response, "<zem><response status=\"0\"><url value=\"" + m_server.Url("/page") + "\"/></response></zem>",
           "text/xml");
  });
  ServePage("/page", "<action value=\"close\"/>");
  EXPECT_EQ(Run(), S_OK);
  EXPECT_EQ(Paths(), (std::vector<std::string>{"GET /start", "GET /start", "POST /start", "GET /page"}));
}

TEST_F(RkQsaDlgTest, AnUnreachableStartAddressTriesTwiceThenThreeRedirectsThenShowsTheNoConnectionPage) {
  const int port = testsupport::UnusedPort();
  const std::u16string start = u"http://127.0.0.1:" + Utf8ToUtf16(std::to_string(port)) + u"/start";
  Set(u"qsa", u"starturl", start.c_str());
  const HRESULT hr = Run();
  EXPECT_LT(hr, 0);
  EXPECT_NE(hr, static_cast<HRESULT>(-1223)) << "closing the error page keeps the real error";
  EXPECT_NE(m_errorPage.find("Keine Serververbindung"), std::string::npos) << m_errorPage;
  EXPECT_NE(m_errorPage.find("http://127.0.0.1:" + std::to_string(port)), std::string::npos) << m_errorPage;
  EXPECT_NE(m_errorPage.find("Keine Verbindung"), std::string::npos) << m_errorPage;
}

TEST_F(RkQsaDlgTest, AServiceErrorInTheEngageResponseIsPostedOnceMoreThenTheErrorPageShows) {
  m_server.Post("/engage", [](const httplib::Request&, httplib::Response& response) {
    Answer(response, "<zem><response status=\"1\"><error>refused</error></response></zem>", "text/xml");
  });
  EXPECT_EQ(Run(), E_FAIL);
  EXPECT_EQ(Paths(), (std::vector<std::string>{"GET /start", "GET /start", "POST /engage", "POST /engage"}));
  EXPECT_NE(m_errorPage.find("Keine Serververbindung"), std::string::npos) << m_errorPage;
}

TEST_F(RkQsaDlgTest, ABrokenRedirectDocumentShowsTheNoConnectionPageAfterItsAttempts) {
  m_server.Get("/start", [](const httplib::Request&, httplib::Response& response) {
    Answer(response, "<zem><redirect", "text/xml");
  });
  EXPECT_LT(Run(), 0);
  EXPECT_EQ(Paths(), (std::vector<std::string>{"GET /start", "GET /start", "GET /start", "GET /start"}));
  EXPECT_NE(m_errorPage.find("Keine Serververbindung"), std::string::npos) << m_errorPage;
}

TEST_F(RkQsaDlgTest, CommandsOfAPageOnAnotherHostAreIgnored) {
  HttpTestServer foreign;
  std::atomic<bool> shown{false};
  foreign.Get("/foreign", [&shown](const httplib::Request&, httplib::Response& response) {
    Answer(response, Page("<action value=\"close\"/>"), "text/html");
    shown = true;
  });
  ServePage("/page", "<action value=\"refurl\" url=\"" + foreign.Url("/foreign") + "\"/>");
  int polls = 0;
  m_poll = [&](CRkQsaDlg& dialog) {
    // Once the foreign page is shown and some steps have passed without its close, the user leaves.
    if (shown && ++polls == 40) dialog.PostMessage(WM_CLOSE);
  };
  EXPECT_EQ(Run(), static_cast<HRESULT>(-1223)) << "ended by the user, not by the foreign page's close";
  EXPECT_TRUE(shown.load());
  ASSERT_EQ(m_boxes.size(), 1u) << "the close question of an idle page";
  EXPECT_EQ(Utf16ToUtf8(m_boxes[0]), "Möchten Sie das Fenster wirklich schließen?");
}

TEST_F(RkQsaDlgTest, CommandsOfAFrameAreIgnored) {
  std::atomic<bool> framed{false};
  m_server.Get("/page", [this](const httplib::Request&, httplib::Response& response) {
    Answer(response, "<html><body><iframe name=\"inner\" src=\"" + m_server.Url("/framed") + "\"></iframe></body></html>",
           "text/html");
  });
  m_server.Get("/framed", [&framed](const httplib::Request&, httplib::Response& response) {
    Answer(response, Page("<action value=\"close\"/>"), "text/html");
    framed = true;
  });
  int polls = 0;
  m_poll = [&](CRkQsaDlg& dialog) {
    if (framed && ++polls == 40) dialog.PostMessage(WM_CLOSE);
  };
  EXPECT_EQ(Run(), static_cast<HRESULT>(-1223)) << "ended by the user, not by the frame's close";
  EXPECT_TRUE(framed.load());
}

TEST_F(RkQsaDlgTest, CommandAddressesOtherThanHttpOrOwnPagesAreRefused) {
  ServePage("/page", "<action value=\"refurl\" url=\"file:///etc/passwd\"/><action value=\"close\"/>");
  EXPECT_EQ(Run(), S_OK);
  EXPECT_EQ(Paths().back(), "GET /page");
}

TEST_F(RkQsaDlgTest, ThePageCommandsRunOnePerStepInTheirOrder) {
  OneJpegAlbum();
  ServePage("/page", "<action value=\"resize\" width=\"-1\" height=\"500\"/>"
                     "<action value=\"wait\" id=\"0\"/><action value=\"wait\" id=\"30\"/>"
                     "<action value=\"storealbumid\" album=\"Holiday\" id=\"x9\"/>"
                     "<action value=\"startbrowser\" url=\"" + m_server.Url("/outside") + "\"/>"
                     "<action value=\"startbrowser\" url=\"javascript:alert(1)\"/>"
                     "<action value=\"nonsense\"/>"
                     "<action value=\"refurl\" url=\"" + m_server.Url("/next") + "\"/>");
  ServePage("/next", "<action value=\"refresh\"/><action value=\"close\"/>");
  EXPECT_EQ(Run(), S_OK);
  const std::vector<std::string> paths = Paths();
  EXPECT_GE(std::count(paths.begin(), paths.end(), "GET /next"), 1);
  const auto opened = m_programs.Recorded("xdg-open", 30000);
  ASSERT_TRUE(opened.has_value());
  EXPECT_EQ(*opened, std::vector<std::string>{m_server.Url("/outside")}) << "only the http address is opened";
  EXPECT_EQ(m_host.setIds, (std::vector<std::pair<DWORD, std::u16string>>{{0, u"x9"}}));
}

struct UploadCase {
  const char* name;
  const char* answer;
  DWORD flags;
  // Posts of the upload and the address the commands after it lead to ("" for none).
  int posts;
  const char* reached;
  HRESULT result;
};

class RkQsaDlgUploadTest : public RkQsaDlgTest, public ::testing::WithParamInterface<UploadCase> {};

TEST_P(RkQsaDlgUploadTest, TheUploadStatusDecidesTheNextCommands) {
  const UploadCase& row = GetParam();
  OneJpegAlbum();
  std::atomic<int> posts{0};
  const std::string answer = row.answer;
  m_server.Post("/upload", [&posts, answer](const httplib::Request&, httplib::Response& response) {
    ++posts;
    Answer(response, answer, "text/xml");
  });
  ServePage("/page", "<action value=\"upload\" url=\"" + m_server.Url("/upload") +
                         "\"><media name=\"C:\\pics\\a.jpg\" album=\"Holiday\"/></action>"
                         "<action value=\"uploadok\" url=\"" + m_server.Url("/ok") + "\"/>"
                         "<action value=\"uploaderr\" url=\"" + m_server.Url("/err") + "\"/>");
  ServePage("/ok", "<action value=\"close\"/>");
  ServePage("/err", "<action value=\"close\"/>");
  int idle = 0;
  m_poll = [&](CRkQsaDlg& dialog) {
    // A dropped queue leaves the page idle: the user closes it.
    if (posts > 0 && dialog.GetState() == QSADLG_ST_IDLE && !dialog.IsClosePending() && ++idle == 60) {
      dialog.PostMessage(WM_CLOSE);
    }
  };
  EXPECT_EQ(Run(QSA_RUNFLAG_NO_MANDATOR_REGISTER | row.flags), row.result);
  EXPECT_EQ(posts.load(), row.posts);
  const std::vector<std::string> paths = Paths();
  const bool reachedOk = std::find(paths.begin(), paths.end(), "GET /ok") != paths.end();
  const bool reachedErr = std::find(paths.begin(), paths.end(), "GET /err") != paths.end();
  EXPECT_EQ(reachedOk, std::string(row.reached) == "/ok");
  EXPECT_EQ(reachedErr, std::string(row.reached) == "/err");
}

INSTANTIATE_TEST_SUITE_P(
    Statuses, RkQsaDlgUploadTest,
    ::testing::Values(
        UploadCase{"Success", "<zem><response status=\"0\"/></zem>", 0, 1, "/ok", S_OK},
        UploadCase{"Failed", "<zem><response status=\"1\"/></zem>", 0, 1, "/err", S_OK},
        UploadCase{"FailedAndDropped", "<zem><response status=\"2\"/></zem>", 0, 1, "", -1223},
        UploadCase{"RepeatedWhileRetriesLast", "<zem><response status=\"3\"/></zem>", 0, 3, "/ok", S_OK},
        UploadCase{"HttpFileOnceEachExecution", "<zem><response status=\"3\"/></zem>", QSA_RUNFLAG_UPLOAD_HTTPFILE,
                   3, "/ok", S_OK},
        UploadCase{"HttpFileSuccess", "<zem><response status=\"0\"/></zem>", QSA_RUNFLAG_UPLOAD_HTTPFILE, 1, "/ok",
                   S_OK}),
    [](const ::testing::TestParamInfo<UploadCase>& info) { return std::string(info.param.name); });

}  // namespace
