// The upload keep-alive against a loopback service on the test clock: a refresh at once and every 120 seconds while
// the host prepares the file, and the thread ended and joined at upload end, at the per-run reset and when the host
// lets the object go.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>

#include "platform/com/ComPtr.h"
#include "platform/kernel/Clock.h"
#include "platform/ui/MessageLoop.h"
#include "qsa/transport/XmlHelper.h"
#include "tests/qsa/core/RkQsaUploadTestHost.h"

namespace {

using uploadtest::Raised;

// SYSTEMTIME puts the day of the week third, ahead of the day of the month, so the 0 is not a
// missing day.
constexpr SYSTEMTIME kSomeDay{2026, 12, 0, 27, 9, 0, 0, 0};

class RkQsaKeepAliveTest : public uploadtest::UploadFixture {
 protected:
  // The routes are in place before any test uploads. The handlers run on the service's side while
  // the test thread waits, so the refresh count is changed under m_lock and each change is
  // announced.
  RkQsaKeepAliveTest() {
    m_service.Post("/refresh", [this](const httplib::Request&, httplib::Response& response) {
      response.set_content("<zem><response status=\"0\"/></zem>", "text/xml");
      const std::lock_guard<std::mutex> hold(m_lock);
      ++m_refreshes;
      m_changed.notify_all();
    });
    m_service.Post("/up", [](const httplib::Request&, httplib::Response& response) {
      response.set_content("<zem><response status=\"0\"/></zem>", "text/xml");
    });
    Collect();
    // The object learns its refresh address from this answer. A test that wants another address
    // calls Engage again before it uploads.
    Engage(m_service.Url("/refresh"));
  }
  // Feeds the object an engage answer built in memory, with refreshUrl as the address to keep
  // alive. It returns void because the ASSERT macros leave the function with a plain return; a
  // failure here therefore ends Engage but not the caller.
  void Engage(const std::string& refreshUrl) {
    CComPtr<IXMLDOMDocument> document;
    ASSERT_TRUE(SUCCEEDED(CreateXmlDomDocument(document)));
    VARIANT_BOOL loaded = VARIANT_FALSE;
    const std::string xml = "<zem><response status='0'><url value='http://127.0.0.1/p'/><refresh_url value='" +
                            refreshUrl +
                            "'/>"
                            "</response></zem>";
    CComBSTR text(Utf8ToUtf16(xml).c_str());
    ASSERT_TRUE(SUCCEEDED(document->loadXML(text, &loaded)));
    CString page;
    ASSERT_EQ(Raised([&] { m_object->QSA_HandleEngageResponse(page, document); }), S_OK);
  }
  // Waits until the service has seen count refreshes; false when that does not come within a generous bound.
  bool WaitForRefreshes(int count) {
    // The predicate is checked before the first wait and after each wake-up, so a refresh that
    // came before this call counts and a spurious wake-up does not.
    std::unique_lock<std::mutex> hold(m_lock);
    return m_changed.wait_for(hold, std::chrono::seconds(20), [&] { return m_refreshes >= count; });
  }
  int Refreshes() {
    const std::lock_guard<std::mutex> hold(m_lock);
    return m_refreshes;
  }
  // Runs one upload and gives the result it raised, or S_OK. When a request was created, messages
  // are pumped until its ready state is 4, which means complete, or until the bound of 20000 is
  // reached. An upload that fails before it has a request returns at once.
  HRESULT Upload(const char16_t* file) {
    CComPtr<IXMLHTTPRequest> request;
    const HRESULT hr = Raised(
        [&] { m_object->UploadFilesViaXmlHttp(&request, file, u"", m_service.WideUrl("/up").c_str(), Limits()); });
    if (request) {
      LONG state = 0;
      platform::PumpMessagesWhile([&] { return SUCCEEDED(request->get_readyState(&state)) && state != 4; }, 20000);
    }
    return hr;
  }

  platform::TestClock m_clock{kSomeDay, 1000};
  std::mutex m_lock;
  std::condition_variable m_changed;
  // Grows over the whole test, across several uploads, and is read and written under m_lock.
  int m_refreshes = 0;
  // The slow route's handshakes.
  bool m_entered = false;
  // Both flags are guarded by m_lock and announced through m_changed, like the refresh count.
  bool m_released = false;
  // Last, so that its handlers end before what they use goes.
  testsupport::HttpTestServer m_service;
};

TEST_F(RkQsaKeepAliveTest, RefreshesEvery120SecondsWhileTheHostPreparesTheFile) {
  bool seen = false;
  // The hook runs inside the upload call, so time moves while the file is still being prepared.
  // Results go into seen and are asserted after the upload, since an ASSERT in here would leave
  // only the hook.
  m_host.onGetFile = [&] {
    // The immediate refresh must have arrived before the clock moves, or it could not be told from
    // the first timed one.
    seen = WaitForRefreshes(1);
    // The two steps add up to 120000 ms, so the second refresh falls due with the last
    // millisecond.
    m_clock.Advance(119999);
    m_clock.Advance(1);
    // Once a refresh was missed, the short circuit skips the further waits of up to 20 seconds
    // each.
    seen = seen && WaitForRefreshes(2);
    m_clock.Advance(kKeepAliveIntervalMs);
    seen = seen && WaitForRefreshes(3);
  };
  ASSERT_EQ(Upload(u"C:\\pics\\a.jpg"), S_OK);
  EXPECT_TRUE(seen);
  // Ten more intervals would bring further refreshes if the thread still ran; the count has to
  // stay at 3.
  m_clock.Advance(10 * kKeepAliveIntervalMs);
  EXPECT_EQ(Refreshes(), 3) << "the thread was joined at the upload's end";
  // The first request recorded is the refresh, as it goes out while the file is prepared and so
  // before the upload's own request.
  const testsupport::RecordedRequest refresh = m_service.Requests().front();
  EXPECT_EQ(refresh.target, "/refresh");
  EXPECT_NE(refresh.body.find("<action value=\"refresh\"/>"), std::string::npos) << refresh.body;
  EXPECT_EQ(refresh.Header("X-ORV-Service"), "wzq-fkgun-aduubf-wwrdjxjn");
}

TEST_F(RkQsaKeepAliveTest, AnUploadThatEndsAtOnceSendsItsRefreshAtOnceAndNoneAfterItsEnd) {
  for (int upload = 1; upload <= 20; ++upload) {
    // The count is not reset between rounds, so after round n it must be exactly n: one refresh
    // for each upload.
    ASSERT_EQ(Upload(u"C:\\pics\\a.jpg"), S_OK);
    // Nothing waits for the refresh here. The count is right at this point only if the upload
    // ended its thread after the refresh was served.
    EXPECT_EQ(Refreshes(), upload) << "every upload sends the refresh at once, however soon it ends";
    EXPECT_EQ(rkqsatest::RefCount(static_cast<IRkQsa*>(m_object)), 1) << "the thread ended with the upload";
    m_clock.Advance(3 * kKeepAliveIntervalMs);
    EXPECT_EQ(Refreshes(), upload) << "no refresh after the upload's end";
  }
}

TEST_F(RkQsaKeepAliveTest, AFailedUploadKeepsRefreshingUntilTheRunIsReset) {
  // The file is refused, yet the keep-alive started by the attempt goes on, unlike after a
  // successful upload.
  ASSERT_EQ(Upload(u"none.jpg"), E_INVALIDARG);
  ASSERT_TRUE(WaitForRefreshes(1));
  EXPECT_TRUE(m_object->KeepAliveRunning());
  m_clock.Advance(kKeepAliveIntervalMs);
  ASSERT_TRUE(WaitForRefreshes(2));
  // The reset has to end the thread before it returns, because the next line asks for its state
  // without waiting.
  m_object->ResetRunState();
  EXPECT_FALSE(m_object->KeepAliveRunning());
  m_clock.Advance(10 * kKeepAliveIntervalMs);
  EXPECT_EQ(Refreshes(), 2);
}

TEST_F(RkQsaKeepAliveTest, ANewUploadReplacesTheOlderThread) {
  ASSERT_EQ(Upload(u"none.jpg"), E_INVALIDARG);
  ASSERT_TRUE(WaitForRefreshes(1));
  ASSERT_EQ(Upload(u"other.jpg"), E_INVALIDARG);
  // The clock has not moved since the first refresh, so the second one is the immediate refresh of
  // the new upload's thread.
  ASSERT_TRUE(WaitForRefreshes(2));
  // One interval gives one refresh, from 2 to 3. If the older thread still ran, it would add
  // another and the count would reach 4.
  m_clock.Advance(kKeepAliveIntervalMs);
  ASSERT_TRUE(WaitForRefreshes(3));
  // Stopping before the count is read lets a refresh under way finish first, so a surplus one
  // would show.
  m_object->StopKeepAlive();
  m_clock.Advance(10 * kKeepAliveIntervalMs);
  EXPECT_EQ(Refreshes(), 3) << "one thread refreshed after the second upload";
}

TEST_F(RkQsaKeepAliveTest, AnEmptyRefreshAddressSendsNothing) {
  // Replaces the address from the fixture's constructor with an empty one.
  Engage("");
  ASSERT_EQ(Upload(u"none.jpg"), E_INVALIDARG);
  EXPECT_TRUE(m_object->KeepAliveRunning()) << "the thread runs";
  m_clock.Advance(3 * kKeepAliveIntervalMs);
  m_object->StopKeepAlive();
  EXPECT_EQ(Refreshes(), 0);
}

TEST_F(RkQsaKeepAliveTest, ARefreshTheServiceDoesNotAnswerEndsAfterTheInternetTimeout) {
  m_service.Post("/slow", [this](const httplib::Request&, httplib::Response& response) {
    // The wait below gives up m_lock while it sleeps, so the test thread can read m_entered and
    // later set m_released.
    std::unique_lock<std::mutex> hold(m_lock);
    m_entered = true;
    m_changed.notify_all();
    // Bounded, so that a client without the time-out still ends the test.
    m_changed.wait_for(hold, std::chrono::seconds(10), [this] { return m_released; });
    response.set_content("<zem><response status=\"0\"/></zem>", "text/xml");
  });
  Engage(m_service.Url("/slow"));
  // The upload itself fails, but its thread has already sent the immediate refresh, which now
  // hangs in the slow route.
  ASSERT_EQ(Upload(u"none.jpg"), E_INVALIDARG);
  {
    std::unique_lock<std::mutex> hold(m_lock);
    // The clock may move only once the service holds the request; otherwise the time-out would not
    // be measured against an answer being awaited.
    ASSERT_TRUE(m_changed.wait_for(hold, std::chrono::seconds(20), [this] { return m_entered; }));
  }
  LogLines();
  // Past the Internet settings' time-out (kDefaultInternetTimeout), short of the Internet layer's own.
  m_clock.Advance(25000);
  // The thread is stopped while the handler still withholds its answer, so the refresh can end
  // only by failing.
  m_object->StopKeepAlive();
  {
    // Lets the handler go now, so that the service need not sit out its bound of 10 seconds.
    const std::lock_guard<std::mutex> hold(m_lock);
    m_released = true;
    m_changed.notify_all();
  }
  bool failed = false;
  for (const std::u16string& line : LogLines()) {
    // A failed HRESULT has its top bit set and so prints with 0x8 in front; the search accepts
    // failures of that form without fixing the exact code.
    failed = failed || line.find(u"Refresh answer (hres=0x8") != std::u16string::npos;
  }
  EXPECT_TRUE(failed) << "the refresh gave up after the Internet time-out of the clock";
}

TEST_F(RkQsaKeepAliveTest, TheHostLettingGoEndsTheThreadAndTheObject) {
  ASSERT_EQ(Upload(u"none.jpg"), E_INVALIDARG);
  ASSERT_TRUE(WaitForRefreshes(1));
  // One reference is the host's and one the thread's. The release in the fixture must therefore
  // also end the thread, or the object would outlive the test.
  EXPECT_EQ(rkqsatest::RefCount(static_cast<IRkQsa*>(m_object)), 2) << "the thread holds a reference";
  // The fixture's release of the host's reference destroys the object.
}

}  // namespace
