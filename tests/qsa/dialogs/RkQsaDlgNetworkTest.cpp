// The album page dialog while it waits on the network: the close box asks whether to stop the request under way,
// and a redirect request the service does not answer runs out after its time-out on the platform clock.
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

TEST_F(RkQsaDlgTest, ARedirectRequestUnansweredPastItsTimeOutIsSentAgainUntilTheAttemptsAreUsedUp) {
  platform::TestClock clock{kSomeDay, 1000000};
  StepWhenIdle();
  auto gate = std::make_shared<AnswerGate>();
  HoldRedirects(m_server, gate);
  CString sending;
  sending.LoadString(19);
  // Per step in the redirect state: 'S' just after a request went out, 'W' waiting. Each request is given exactly
  // its time-out (still waiting), then one more millisecond (sent again); time stands still otherwise.
  std::string steps;
  bool atTimeOut = false;
  int sent = 0;
  m_poll = [&](CRkQsaDlg& dialog) {
    if (dialog.GetState() != QSADLG_ST_ENGAGE) return;
    if (StatusLineOf(dialog) == sending.GetString()) {
      steps += 'S';
      EXPECT_TRUE(gate->WaitForArrivals(++sent));
      clock.Advance(kRedirectTimeout);
      atTimeOut = true;
      return;
    }
    steps += 'W';
    // A request still waiting after its time-out is given another, so that a wrong time-out ends the run too.
    clock.Advance(atTimeOut ? 1 : kRedirectTimeout);
    atTimeOut = false;
  };
  const HRESULT hr = Run();
  gate->Open();
  EXPECT_EQ(hr, static_cast<HRESULT>(-1460)) << "the time-out's error";
  EXPECT_EQ(steps.substr(0, 6), "SWSWSW") << steps;
  EXPECT_EQ(std::count(steps.begin(), steps.end(), 'S'), 3) << "three redirect requests in all";
  EXPECT_EQ(RedirectRequests(m_server).size(), 3u);
  EXPECT_NE(m_errorPage.find("Keine Serververbindung"), std::string::npos) << m_errorPage;
  const std::vector<std::string> paths = Paths();
  EXPECT_EQ(std::find(paths.begin(), paths.end(), "POST /engage"), paths.end());
}

}  // namespace
