// Many threads making their first requests at once: every piece of process-wide state a request touches on first use
// (the user agent, the host lists, the settings store, the Internet layer's start-up, handle tables and cookies) is
// set up and read safely. The ThreadSanitizer build checks this test for races.
#include <gtest/gtest.h>

#include <latch>
#include <string>
#include <thread>
#include <vector>

#include "qsa/base/UserAgent.h"
#include "qsa/transport/HttpFileDownloadTestSupport.h"

namespace {

using downloadtest::DownloadTest;
using downloadtest::MakeBody;
using downloadtest::ServedFile;

constexpr int kThreads = 8;

class HttpFileConcurrentFirstUse : public DownloadTest {
 protected:
  HttpFileConcurrentFirstUse() : m_served(m_server, "/first.bin", MakeBody(50000)) {
    m_server.Get("/text", [](const httplib::Request&, httplib::Response& response) {
      response.set_header("Set-Cookie", "seen=1; Path=/");
      response.set_content("answer", "text/plain");
    });
  }

  // What one thread does on its first request: a download to a file of its own or a text exchange, with the
  // online check.
  HRESULT FirstRequest(int index, CString& userAgent) {
    CRkHttpFile file;
    userAgent = file.GetUserAgent();
    if (index % 2 == 0) {
      const CString name = CString(u"first") + CString(std::to_string(index).c_str()) + u".bin";
      CString path = name;
      return file.Download(Url("/first.bin"), kFolder, FALSE, &path, HTTPFILE_MODE_CHECK_ONLINE);
    }
    CString text;
    const HRESULT result = file.LoadString(Url("/text"), text, FALSE, HTTPFILE_MODE_CHECK_ONLINE);
    return SUCCEEDED(result) && text != u"answer" ? E_UNEXPECTED : result;
  }

  ServedFile m_served;
};

TEST_F(HttpFileConcurrentFirstUse, EightThreadsStartTheirFirstRequestsTogether) {
  std::latch start(kThreads);
  std::vector<HRESULT> results(kThreads, E_FAIL);
  std::vector<CString> agents(kThreads);
  std::vector<std::thread> threads;
  for (int i = 0; i < kThreads; ++i) {
    threads.emplace_back([&, i] {
      start.arrive_and_wait();
      results[i] = FirstRequest(i, agents[i]);
    });
  }
  for (std::thread& thread : threads) thread.join();
  const CString agent = GetUserAgent();
  EXPECT_FALSE(agent.IsEmpty());
  for (int i = 0; i < kThreads; ++i) {
    EXPECT_EQ(results[i], S_OK) << "thread " << i;
    EXPECT_TRUE(agents[i] == agent) << "thread " << i;
    if (i % 2 == 0) {
      EXPECT_TRUE(ReadLocal("first" + std::to_string(i) + ".bin") == m_served.Body()) << "thread " << i;
    }
  }
}

}  // namespace
