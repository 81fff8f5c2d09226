// Uploads of single files against a loopback service: the XML HTTP variant polled by the caller, the raw post and
// the multipart file post of the HTTP client variant, with size placeholders, failures, retries and the progress
// text.
#include <gtest/gtest.h>

#include <atomic>

#include "platform/com/ComPtr.h"
#include "platform/ui/MessageLoop.h"
#include "qsa/transport/XmlHelper.h"
#include "tests/qsa/core/RkQsaUploadTestHost.h"

namespace {

using uploadtest::Raised;

constexpr char kAnswer[] = "<zem><response status=\"0\"><show url=\"http://127.0.0.1/done\"/></response></zem>";

// The handler captures this and reads m_failFirst and m_answer without a lock, so a test sets both
// before it starts the upload. The base fixture has already built the host, the files and m_object
// when this constructor runs, which is why it can end with Collect.
class RkQsaUploadTest : public uploadtest::UploadFixture {
 protected:
  RkQsaUploadTest() {
    m_service.Post("/up", [this](const httplib::Request&, httplib::Response& response) {
      // The count goes up before the comparison, so it numbers calls from 1: with m_failFirst = 1
      // the first call gets the 500 and the second gets m_answer.
      const int call = ++m_calls;
      if (call <= m_failFirst) {
        response.status = 500;
        // The failed answer still carries well-formed XML with status 0, so only the HTTP status
        // tells a caller that the attempt failed.
        response.set_content("<zem><response status=\"0\"/></zem>", "text/xml");
        return;
      }
      response.set_content(m_answer, "text/xml");
    });
    Collect();
  }
  // The query goes in as written, so placeholders such as #xs reach the upload code still
  // unreplaced.
  std::u16string Url(const std::string& query = "") { return m_service.WideUrl("/up" + query); }
  // Waits for the asynchronous request to finish while the thread's messages are handled.
  static void Finish(IXMLHTTPRequest* request) {
    LONG state = 0;
    // The wait also ends when the state cannot be read or the limit runs out; state then holds
    // something other than 4, the completed state, and the check below reports it. That ASSERT
    // leaves only Finish, so the calling test carries on.
    platform::PumpMessagesWhile([&] { return SUCCEEDED(request->get_readyState(&state)) && state != 4; }, 20000);
    ASSERT_EQ(state, 4);
  }
  std::string Status(IXMLDOMDocument* document) {
    return Utf16ToUtf8(XmlGetXPathText(document, u"zem/response/@status", u"none").GetString());
  }

  testsupport::HttpTestServer m_service;
  std::atomic<int> m_calls{0};
  int m_failFirst = 0;
  std::string m_answer = kAnswer;
};

TEST_F(RkQsaUploadTest, XmlHttpPostsTheChosenFileWithItsSizeAndTheServiceHeaders) {
  CComPtr<IXMLHTTPRequest> request;
  ASSERT_EQ(Raised([&] {
              // b.jpg is file 1 of album 0 and measures 5x4, so #xs becomes 5 and #ys becomes 4 in
              // the address the service sees.
              m_object->UploadFilesViaXmlHttp(&request, u"C:\\pics\\b.jpg", u"Holiday", Url("?w=#xs&h=#ys").c_str(),
                                              Limits());
            }),
            S_OK);
  ASSERT_TRUE(request);
  EXPECT_FALSE(m_object->KeepAliveRunning()) << "the upload's keep-alive ends once the request is sent";
  Finish(request);
  LONG status = 0;
  ASSERT_EQ(request->get_status(&status), S_OK);
  EXPECT_EQ(status, 200);
  const testsupport::RecordedRequest seen = m_service.LastRequest();
  EXPECT_EQ(seen.target, "/up?w=5&h=4");
  EXPECT_EQ(seen.body, m_host.Bytes(0, 1));
  EXPECT_EQ(seen.Header("X-ORV-Service"), "wzq-fkgun-aduubf-wwrdjxjn");
  // Comparing the whole list proves exactly one request to the host followed by one release, and
  // that the release names the same size that was posted.
  EXPECT_EQ(m_host.fileCalls, (std::vector<std::string>{"get 0/1", "free " + std::to_string(seen.body.size())}));
  EXPECT_TRUE(Logged(u"Generated POST URL='" + Url("?w=5&h=4") + u"'"));
}

TEST_F(RkQsaUploadTest, FileSelection) {
  struct Case {
    const char16_t* file;
    const char16_t* album;
    HRESULT hr;
    const char* call;
  };
  // With both names empty the first file of the first album is taken, and an album name alone
  // takes that album's first file. A path alone is looked up across the albums, so c.jpg is found
  // at 1/0. It is refused together with Holiday, which does not hold it. B.JPG is refused because
  // the path must match in letter case. A null call marks the cases in which the host must not be
  // asked at all.
  for (const Case& c :
       {Case{u"", u"", S_OK, "get 0/0"}, Case{u"", u"Garden", S_OK, "get 1/0"},
        Case{u"C:\\pics\\c.jpg", u"", S_OK, "get 1/0"}, Case{u"C:\\pics\\c.jpg", u"Holiday", E_INVALIDARG, nullptr},
        Case{u"C:\\pics\\B.JPG", u"", E_INVALIDARG, nullptr}, Case{u"C:\\pics\\x.jpg", u"", E_INVALIDARG, nullptr}}) {
    // One host serves all cases, so its call list is emptied to keep the entries of the case
    // before out of the checks.
    m_host.fileCalls.clear();
    CComPtr<IXMLHTTPRequest> request;
    EXPECT_EQ(Raised([&] { m_object->UploadFilesViaXmlHttp(&request, c.file, c.album, Url().c_str(), Limits()); }),
              c.hr)
        << Utf16ToUtf8(c.file) << "|" << Utf16ToUtf8(c.album);
    if (c.call != nullptr) {
      // front() on an empty vector is undefined, so the test stops here if the host was not asked.
      ASSERT_FALSE(m_host.fileCalls.empty());
      EXPECT_EQ(m_host.fileCalls.front(), c.call);
      Finish(request);
    } else {
      EXPECT_TRUE(m_host.fileCalls.empty());
    }
  }
}

TEST_F(RkQsaUploadTest, ExtraFileInformationAsksWithTheNames) {
  // With this flag the upload asks through QSA_GetFileEx, which also receives the names, instead
  // of QSA_GetFile.
  m_object->m_Flags = QSA_RUNFLAG_FILEINFO_EXTRA;
  CComPtr<IXMLHTTPRequest> request;
  ASSERT_EQ(
      Raised([&] { m_object->UploadFilesViaXmlHttp(&request, u"C:\\pics\\c.jpg", u"", Url().c_str(), Limits()); }),
      S_OK);
  Finish(request);
  // Nothing follows the bar because the album name passed in is empty.
  EXPECT_EQ(m_host.fileCalls.front(), "getex 1/0 C:\\pics\\c.jpg|");
}

TEST_F(RkQsaUploadTest, HostFailuresAreRaisedAndBuffersGivenBack) {
  struct Case {
    bool nullBuffer;
    HRESULT getFailure;
    HRESULT freeFailure;
    HRESULT raised;
  };
  // The cases are a successful answer without a buffer, a refused file request, and a release that
  // reports failure after a good answer.
  for (const Case& c : {Case{true, S_OK, S_OK, E_POINTER}, Case{false, E_ACCESSDENIED, S_OK, E_ACCESSDENIED},
                        Case{false, S_OK, E_OUTOFMEMORY, E_OUTOFMEMORY}}) {
    m_host.nullBuffer = c.nullBuffer;
    m_host.getFailure = c.getFailure;
    m_host.freeFailure = c.freeFailure;
    m_host.fileCalls.clear();
    CComPtr<IXMLHTTPRequest> request;
    EXPECT_EQ(
        Raised([&] { m_object->UploadFilesViaXmlHttp(&request, u"C:\\pics\\a.jpg", u"", Url().c_str(), Limits()); }),
        c.raised);
    EXPECT_FALSE(request);
    // This holds for the failing release too, because the host takes the buffer back before it
    // returns freeFailure.
    EXPECT_TRUE(m_host.outstanding.empty());
    if (c.nullBuffer) {
      EXPECT_EQ(m_host.fileCalls, std::vector<std::string>{"get 0/0"}) << "a null buffer is not freed";
    }
  }
  // Counted over all three cases: even the failing release stops the upload before anything
  // reaches the service.
  EXPECT_EQ(m_service.RequestCount(), 0u);
}

TEST_F(RkQsaUploadTest, RawPostSendsTheWholeBodyAndReadsTheAnswer) {
  CComPtr<IXMLDOMDocument> result;
  ASSERT_EQ(Raised([&] {
              // The last argument is the number of attempts. c.jpg is 64 wide, so the query
              // arrives as x=64.
              m_object->UploadFilesViaHttpFile(&result, u"C:\\pics\\c.jpg", u"", Url("?x=#xs").c_str(), Limits(), 1);
            }),
            S_OK);
  ASSERT_TRUE(result);
  EXPECT_EQ(Status(result), "0");
  const testsupport::RecordedRequest seen = m_service.LastRequest();
  EXPECT_EQ(seen.target, "/up?x=64");
  EXPECT_EQ(seen.body, m_host.Bytes(1, 0));
  EXPECT_EQ(seen.Header("User-Agent"), "PostWebFile/1.0");
  EXPECT_FALSE(m_object->KeepAliveRunning());
}

TEST_F(RkQsaUploadTest, RawPostRetriesAfterAFailedStatusWithTheWholeBodyAgain) {
  // The first request gets a 500 and the second succeeds, which just fits the two attempts allowed
  // below.
  m_failFirst = 1;
  CComPtr<IXMLDOMDocument> result;
  ASSERT_EQ(
      Raised([&] { m_object->UploadFilesViaHttpFile(&result, u"C:\\pics\\b.jpg", u"", Url().c_str(), Limits(), 2); }),
      S_OK);
  ASSERT_TRUE(result);
  const std::vector<testsupport::RecordedRequest> seen = m_service.Requests();
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].body, m_host.Bytes(0, 1));
  // The retry has to start again at the first byte; a body continued from where the first attempt
  // ended would be empty or short.
  EXPECT_EQ(seen[1].body, m_host.Bytes(0, 1));
}

TEST_F(RkQsaUploadTest, AttemptsUsedUpLeaveNoResult) {
  // Five is more than the largest number of attempts tried, so no request in a case can succeed.
  m_failFirst = 5;
  for (const LONG attempts : {0, 1, 3}) {
    // Each case starts again at call 1, while the server's own request count runs on and is
    // therefore compared as a difference.
    m_calls = 0;
    const size_t before = m_service.RequestCount();
    CComPtr<IXMLDOMDocument> result;
    EXPECT_EQ(Raised([&] {
                m_object->UploadFilesViaHttpFile(&result, u"C:\\pics\\a.jpg", u"", Url().c_str(), Limits(), attempts);
              }),
              S_OK);
    // Running out of attempts is told by the empty result alone, as the call still raises nothing.
    // With 0 attempts no request is sent either.
    EXPECT_FALSE(result);
    EXPECT_EQ(m_service.RequestCount() - before, static_cast<size_t>(attempts));
  }
}

TEST_F(RkQsaUploadTest, LargeAnswerIsReadWhole) {
  // The marker element stands behind 3,145,728 filler characters, so an answer cut off anywhere in
  // them could not yield the value "end".
  std::string filler(3 * 1024 * 1024, 'x');
  m_answer = "<zem><response status=\"0\"><pad>" + filler + "</pad><last value=\"end\"/></response></zem>";
  CComPtr<IXMLDOMDocument> result;
  ASSERT_EQ(
      Raised([&] { m_object->UploadFilesViaHttpFile(&result, u"C:\\pics\\a.jpg", u"", Url().c_str(), Limits(), 1); }),
      S_OK);
  ASSERT_TRUE(result);
  EXPECT_EQ(Utf16ToUtf8(XmlGetXPathText(result, u"zem/response/last/@value", u"").GetString()), "end");
}

TEST_F(RkQsaUploadTest, FileAnswerIsPostedAsMultipartFormData) {
  m_host.offerAlbum2 = true;
  m_host.answerWithPath = true;
  CComPtr<IXMLDOMDocument> result;
  ASSERT_EQ(
      Raised([&] { m_object->UploadFilesViaHttpFile(&result, u"C:\\pics\\b.jpg", u"", Url().c_str(), Limits(), 1); }),
      S_OK);
  ASSERT_TRUE(result);
  EXPECT_EQ(Status(result), "0");
  const testsupport::RecordedRequest seen = m_service.LastRequest();
  ASSERT_FALSE(seen.parts.empty());
  bool found = false;
  // The check looks for the content in whichever part holds it and does not depend on the order of
  // the form's parts.
  for (const testsupport::RecordedPart& part : seen.parts) found = found || part.content == m_host.Bytes(0, 1);
  EXPECT_TRUE(found) << "the file's bytes are one part of the form";
  // No release follows, because the host gave out a path and there is no buffer to give back.
  EXPECT_EQ(m_host.fileCalls, std::vector<std::string>{"get2 0/1"});
}

TEST_F(RkQsaUploadTest, SecondInterfaceWithABufferPostsTheBufferAndGivesItBack) {
  // answerWithPath stays false, so the second interface fills the buffer fields nested in its own
  // structure, and the upload is a raw body instead of a form.
  m_host.offerAlbum2 = true;
  CComPtr<IXMLDOMDocument> result;
  ASSERT_EQ(
      Raised([&] { m_object->UploadFilesViaHttpFile(&result, u"C:\\pics\\a.jpg", u"", Url().c_str(), Limits(), 1); }),
      S_OK);
  ASSERT_TRUE(result);
  EXPECT_EQ(m_service.LastRequest().body, m_host.Bytes(0, 0));
  // The two calls are the file request and the release of its buffer.
  EXPECT_EQ(m_host.fileCalls.size(), 2u);
}

TEST_F(RkQsaUploadTest, TransferStatusText) {
  struct Case {
    INT64 done;
    INT64 total;
    DWORD seconds;
    bool withTime;
    const char* time;
  };
  // The time left is the elapsed time scaled by what remains: 50 of 100 in 10 seconds leaves 50 *
  // 10 / 50 = 10 seconds, and 1 of 100 in 7200 seconds leaves 99 * 7200 = 712800 seconds, shown as
  // 198 hours without wrapping into days. Nothing done, no time elapsed, a zero total or more done
  // than the total gives no estimate, and the text is then the file name alone.
  for (const Case& c : {Case{0, 100, 5, false, ""}, Case{50, 100, 0, false, ""}, Case{150, 100, 5, false, ""},
                        Case{50, 0, 5, false, ""}, Case{50, 100, 10, true, "00:00:10"},
                        Case{1, 100, 7200, true, "198:00:00"}, Case{100, 100, 3, true, "00:00:00"}}) {
    CString text;
    m_object->FormatTransferStatus(text, u"a.jpg", c.done, c.total, c.seconds);
    const std::string shown = Utf16ToUtf8(text.GetString());
    if (!c.withTime) {
      EXPECT_EQ(shown, "a.jpg") << c.done << "/" << c.total << " in " << c.seconds;
    } else {
      // rfind with position 0 can match only at the start, so this tests for a prefix.
      EXPECT_EQ(shown.rfind("a.jpg ", 0), 0u) << shown;
      EXPECT_NE(shown.find(std::string("; ") + c.time), std::string::npos) << shown;
    }
  }
}

}  // namespace
