// The album page dialog while it waits on the network: the close box asks whether to stop the request under way,
// and a redirect or engage request the service does not answer runs out after its time-out on the platform clock.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "platform/kernel/Clock.h"
#include "tests/qsa/dialogs/RkQsaDlgTestFixture.h"

namespace {

using qsadlgtest::Answer;
using qsadlgtest::AnswerGate;
using qsadlgtest::RkQsaDlgTest;
using qsadlgtest::StatusLineOf;

constexpr SYSTEMTIME kSomeDay{2026, 12, 0, 27, 9, 0, 0, 0};
// The redirect request's time-out when the settings name none.
constexpr ULONGLONG kRedirectTimeout = 20000;
// The agent of the Internet functions' download of the start document; the redirect request carries the service's.
constexpr const char* kStartDocumentAgent = "ORVEKQSA";

std::string Redirect(const std::string& engage) { return "<zem><redirect url=\"" + engage + "\"/></zem>"; }

// The start address lets the download of the start document through and holds every redirect request at the gate.
void HoldRedirects(testsupport::HttpTestServer& server, const std::shared_ptr<AnswerGate>& gate) {
  const std::string engage = server.Url("/engage");
  server.Get("/start", [gate, engage](const httplib::Request& request, httplib::Response& response) {
    if (request.get_header_value("User-Agent") != kStartDocumentAgent) gate->Hold();
    Answer(response, Redirect(engage), "text/xml");
  });
}

std::vector<std::string> RedirectRequests(const testsupport::HttpTestServer& server) {
  std::vector<std::string> requests;
  for (const auto& request : server.Requests()) {
    if (request.target == "/start" && request.Header("User-Agent") != kStartDocumentAgent) {
      requests.push_back(request.method + " " + request.target);
    }
  }
  return requests;
}

struct CloseCase {
  const char* name;
  int answer;
  HRESULT result;
  bool engaged;
};

class RkQsaDlgCloseQuestionTest : public RkQsaDlgTest, public ::testing::WithParamInterface<CloseCase> {};

TEST_P(RkQsaDlgCloseQuestionTest, TheCloseBoxWhileARequestRunsAsksWhetherToBreakItOff) {
  const CloseCase& row = GetParam();
  auto gate = std::make_shared<AnswerGate>();
  HoldRedirects(m_server, gate);
  ServePage("/page", "<action value=\"close\"/>");
  m_answers = {row.answer};
  bool closed = false;
  m_poll = [&](CRkQsaDlg& dialog) {
    if (!closed && dialog.GetState() == QSADLG_ST_ENGAGE && gate->WaitForArrivals(1)) {
      closed = true;
      dialog.PostMessage(WM_CLOSE);
    }
    // Once the question is answered, the service answers too.
    if (!m_boxes.empty()) gate->Open();
  };
  const HRESULT hr = Run();
  gate->Open();
  EXPECT_EQ(hr, row.result);
  ASSERT_EQ(m_boxes.size(), 1u);
  EXPECT_EQ(Utf16ToUtf8(m_boxes[0]),
            "Das ORVEK Online Album ist mit der Bearbeitung Ihrer Anfrage beschäftigt. Der Abbruch der Aktion kann "
            "Datenverlust oder nicht ausgeführte Operationen zur Folge haben.\n\nMöchten Sie das Fenster wirklich "
            "schließen?");
  const std::vector<std::string> paths = Paths();
  EXPECT_EQ(std::find(paths.begin(), paths.end(), "POST /engage") != paths.end(), row.engaged);
  EXPECT_TRUE(m_errorPage.empty()) << "breaking off shows no error page";
}

INSTANTIATE_TEST_SUITE_P(Answers, RkQsaDlgCloseQuestionTest,
                         ::testing::Values(CloseCase{"NoGoesOn", IDNO, S_OK, true},
                                           CloseCase{"YesEndsTheRunAsCancelled", IDYES,
                                                     static_cast<HRESULT>(-1223), false}),
                         [](const ::testing::TestParamInfo<CloseCase>& info) { return std::string(info.param.name); });

struct TimeOutCase {
  const char* name;
  DWORD state;
  // The engage time-out the settings give (0: none), and the time-out the request is to have.
  int setting;
  ULONGLONG timeOut;
  // The beginning of the status line right after the request went out.
  const char* sentStatus;
  int attempts;
};

class RkQsaDlgTimeOutTest : public RkQsaDlgTest, public ::testing::WithParamInterface<TimeOutCase> {};

TEST_P(RkQsaDlgTimeOutTest, ARequestUnansweredPastItsTimeOutIsSentAgainUntilTheAttemptsAreUsedUp) {
  const TimeOutCase& row = GetParam();
  platform::TestClock clock{kSomeDay, 1000000};
  StepWhenIdle();
  auto gate = std::make_shared<AnswerGate>();
  // An engage time-out below the request's own receive time-out, which would otherwise end it first.
  if (row.setting != 0) {
    ASSERT_TRUE(m_app.WriteProfileInt(u"qsa", u"engagetimeout", row.setting));
  }
  if (row.state == QSADLG_ST_ENGAGE) {
    HoldRedirects(m_server, gate);
  } else {
    m_server.Post("/engage", [gate](const httplib::Request&, httplib::Response& response) {
      gate->Hold();
      Answer(response, "<zem><response status=\"1\"/></zem>", "text/xml");
    });
  }
  // Per step in the request's state: 'S' just after the request went out, 'W' waiting. Each request is given
  // exactly its time-out (still waiting), then one more millisecond (sent again); time stands still otherwise.
  std::string steps;
  bool atTimeOut = false;
  int sent = 0;
  m_poll = [&](CRkQsaDlg& dialog) {
    if (dialog.GetState() != row.state) return;
    if (Utf16ToUtf8(StatusLineOf(dialog)).rfind(row.sentStatus, 0) == 0) {
      steps += 'S';
      EXPECT_TRUE(gate->WaitForArrivals(++sent));
      clock.Advance(row.timeOut);
      atTimeOut = true;
      return;
    }
    steps += 'W';
    // A request still waiting after its time-out is given another, so that a wrong time-out ends the run too.
    clock.Advance(atTimeOut ? 1 : row.timeOut);
    atTimeOut = false;
  };
  const HRESULT hr = Run();
  gate->Open();
  EXPECT_EQ(hr, static_cast<HRESULT>(-1460)) << "the time-out's error";
  std::string expected;
  for (int i = 0; i < row.attempts; ++i) expected += "SW";
  EXPECT_EQ(steps.substr(0, expected.size()), expected) << steps;
  EXPECT_EQ(std::count(steps.begin(), steps.end(), 'S'), row.attempts) << steps;
  EXPECT_TRUE(gate->WaitForArrivals(row.attempts));
  EXPECT_NE(m_errorPage.find("Keine Serververbindung"), std::string::npos) << m_errorPage;
  const std::vector<std::string> paths = Paths();
  EXPECT_EQ(std::count(paths.begin(), paths.end(), "POST /engage"), row.state == QSADLG_ST_ENGAGE ? 0 : row.attempts);
  EXPECT_EQ(RedirectRequests(m_server).size(), row.state == QSADLG_ST_ENGAGE ? static_cast<size_t>(row.attempts) : 1u);
}

INSTANTIATE_TEST_SUITE_P(
    Requests, RkQsaDlgTimeOutTest,
    ::testing::Values(TimeOutCase{"TheRedirectRequestByDefault", QSADLG_ST_ENGAGE, 0, kRedirectTimeout,
                                  "Verbindungsadresse wird ermittelt ...", 3},
                      TimeOutCase{"TheEngageRequestByItsSetting", QSADLG_ST_ENGAGE_RESPONSE, 15000, 15000,
                                  "Verbindung zu ", 2}),
    [](const ::testing::TestParamInfo<TimeOutCase>& info) { return std::string(info.param.name); });

}  // namespace
