// The album page dialog run by action 0 of a real central object against an album service on 127.0.0.1: the
// states in order, the retries and error pages, the page commands and where they may come from.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <string>
#include <vector>

#include "tests/qsa/dialogs/RkQsaDlgTestFixture.h"

namespace {

using qsadlgtest::Answer;
using qsadlgtest::Page;
using qsadlgtest::RkQsaDlgTest;
using testsupport::HttpTestServer;

TEST_F(RkQsaDlgTest, TheStatesRunInOrderAndAPageCloseEndsTheRunWithoutError) {
  ServePage("/page", "<action value=\"iehandler\" name=\"key_backspace\" status=\"0\"/><action value=\"close\"/>");
  EXPECT_EQ(Run(), S_OK) << Utf16ToUtf8(std::u16string(m_object->m_LastError.GetString()));
  // The start address is fetched twice, first as the start document and then as the redirect
  // request, whose answer names the address for the engage request. The engage response in turn
  // names the page.
  EXPECT_EQ(Paths(), (std::vector<std::string>{"GET /start", "GET /start", "POST /engage", "GET /page"}));
  EXPECT_FALSE(m_object->m_IE_HandleBackspace) << "the page's iehandler command ran";
  EXPECT_TRUE(m_errorPage.empty());
  EXPECT_TRUE(m_boxes.empty()) << Utf16ToUtf8(m_boxes.empty() ? u"" : m_boxes[0]);
}

// The answer is well-formed but holds no redirect element, which counts as no error: the start
// address stands in for the missing one. The same handler serves the start document and the
// redirect request, so both GETs come before the POST.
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

// Nothing listens on the port, so no request is recorded and the attempts cannot be counted here;
// the test checks the error the run returns and the texts of the page.
TEST_F(RkQsaDlgTest, AnUnreachableStartAddressTriesTwiceThenThreeRedirectsThenShowsTheNoConnectionPage) {
  const int port = testsupport::UnusedPort();
  const std::u16string start = u"http://127.0.0.1:" + Utf8ToUtf16(std::to_string(port)) + u"/start";
  Set(u"qsa", u"starturl", start.c_str());
  const HRESULT hr = Run();
  EXPECT_LT(hr, 0);
  // The error page is closed like any other, and -1223 is what a run cancelled by the user
  // returns, so that value here would mean the connection error had been overwritten.
  EXPECT_NE(hr, static_cast<HRESULT>(-1223)) << "closing the error page keeps the real error";
  EXPECT_NE(m_errorPage.find("Keine Serververbindung"), std::string::npos) << m_errorPage;
  EXPECT_NE(m_errorPage.find("http://127.0.0.1:" + std::to_string(port)), std::string::npos) << m_errorPage;
  EXPECT_NE(m_errorPage.find("Keine Verbindung"), std::string::npos) << m_errorPage;
}

// The request reaches the service and is answered, yet a status of 1 is treated like a failed
// connection: two posts in all, the same page, and E_FAIL as the result.
TEST_F(RkQsaDlgTest, AServiceErrorInTheEngageResponseIsPostedOnceMoreThenTheErrorPageShows) {
  m_server.Post("/engage", [](const httplib::Request&, httplib::Response& response) {
    Answer(response, "<zem><response status=\"1\"><error>refused</error></response></zem>", "text/xml");
  });
  EXPECT_EQ(Run(), E_FAIL);
  EXPECT_EQ(Paths(), (std::vector<std::string>{"GET /start", "GET /start", "POST /engage", "POST /engage"}));
  EXPECT_NE(m_errorPage.find("Keine Serververbindung"), std::string::npos) << m_errorPage;
}

// The XML breaks off inside a tag. One GET is the start document and three are redirect attempts,
// four in all, and no POST follows because no engage address was ever read.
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
  // Set on the server's thread and read by the poll on the dialog's, hence atomic.
  std::atomic<bool> shown{false};
  foreign.Get("/foreign", [&shown](const httplib::Request&, httplib::Response& response) {
    Answer(response, Page("<action value=\"close\"/>"), "text/html");
    shown = true;
  });
  // The first page is the service's own, so its refurl is followed; only the close on the page it
  // leads to must have no effect.
  ServePage("/page", "<action value=\"refurl\" url=\"" + foreign.Url("/foreign") + "\"/>");
  int polls = 0;
  // The counter starts once the foreign page has been answered, which leaves its close 40 steps to
  // take effect wrongly. Comparing with == posts WM_CLOSE a single time, so one question is asked.
  m_poll = [&](CRkQsaDlg& dialog) {
    // Once the foreign page is shown and some steps have passed without its close, the user leaves.
    if (shown && ++polls == 40) dialog.PostMessage(WM_CLOSE);
  };
  EXPECT_EQ(Run(), static_cast<HRESULT>(-1223)) << "ended by the user, not by the foreign page's close";
  EXPECT_TRUE(shown.load());
  ASSERT_EQ(m_boxes.size(), 1u) << "the close question of an idle page";
  EXPECT_EQ(Utf16ToUtf8(m_boxes[0]), "Möchten Sie das Fenster wirklich schließen?");
}

// The outer page carries no commands of its own, so a run that ended with S_OK could only have
// obeyed the close inside the frame. As above, the user leaves after 40 steps and the run returns
// -1223.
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

// A refused address does not stop the block: the close behind it still runs and ends the run with
// S_OK, and no request follows the page's.
TEST_F(RkQsaDlgTest, CommandAddressesOtherThanHttpOrOwnPagesAreRefused) {
  ServePage("/page", "<action value=\"refurl\" url=\"file:///etc/passwd\"/><action value=\"close\"/>");
  EXPECT_EQ(Run(), S_OK);
  EXPECT_EQ(Paths().back(), "GET /page");
}

// Commands that are refused or unknown are passed over, here the javascript address and the
// nonsense one, so the block still reaches its last command. That refurl has to stand last,
// because it leaves for the next page, whose close ends the run.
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
  // The page is asked for at least once; the count has no upper bound because its refresh may load
  // it again.
  EXPECT_GE(std::count(paths.begin(), paths.end(), "GET /next"), 1);
  // The browser is started as a program of its own and may record its arguments only after the run
  // has ended, so the test waits for the record.
  const auto opened = m_programs.Recorded("xdg-open", 30000);
  ASSERT_TRUE(opened.has_value());
  EXPECT_EQ(*opened, std::vector<std::string>{m_server.Url("/outside")}) << "only the http address is opened";
  // Comparing the whole list also shows that the id was stored once and for no other album.
  EXPECT_EQ(m_host.setIds, (std::vector<std::pair<DWORD, std::u16string>>{{0, u"x9"}}));
}

// S_OK means that a page with a close command was reached; -1223 means that the user had to close
// the window.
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
  // Both follow-up commands are queued behind the upload, and its status picks between them: 0
  // follows uploadok, 1 follows uploaderr, and 2 drops both.
  ServePage("/page", "<action value=\"upload\" url=\"" + m_server.Url("/upload") +
                         "\"><media name=\"C:\\pics\\a.jpg\" album=\"Holiday\"/></action>"
                         "<action value=\"uploadok\" url=\"" + m_server.Url("/ok") + "\"/>"
                         "<action value=\"uploaderr\" url=\"" + m_server.Url("/err") + "\"/>");
  ServePage("/ok", "<action value=\"close\"/>");
  ServePage("/err", "<action value=\"close\"/>");
  int idle = 0;
  // The page is also idle before the upload and for a moment between commands. Counting therefore
  // starts after the first post, leaves out a page whose close is already queued, and needs 60
  // idle steps before the user steps in.
  m_poll = [&](CRkQsaDlg& dialog) {
    // A dropped queue leaves the page idle: the user closes it.
    if (posts > 0 && dialog.GetState() == QSADLG_ST_IDLE && !dialog.IsClosePending() && ++idle == 60) {
      dialog.PostMessage(WM_CLOSE);
    }
  };
  EXPECT_EQ(Run(QSA_RUNFLAG_NO_MANDATOR_REGISTER | row.flags), row.result);
  EXPECT_EQ(posts.load(), row.posts);
  const std::vector<std::string> paths = Paths();
  // Both addresses are checked in every row, so a run that followed both commands, or one where
  // none was due, fails.
  const bool reachedOk = std::find(paths.begin(), paths.end(), "GET /ok") != paths.end();
  const bool reachedErr = std::find(paths.begin(), paths.end(), "GET /err") != paths.end();
  EXPECT_EQ(reachedOk, std::string(row.reached) == "/ok");
  EXPECT_EQ(reachedErr, std::string(row.reached) == "/err");
}

// Status 3 asks for the upload again: it is posted three times, and although the last answer is
// still 3, the run then goes on to uploadok. The rows with the HTTP file flag expect the same
// counts, three posts for status 3 and one for status 0, so that way of uploading must not add
// repeats of its own.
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
