// Many threads making their first requests at once, over plain HTTP and over TLS: every piece of process-wide state a
// request touches on first use (the user agent, the host lists, the settings store, the Internet layer's start-up,
// handle tables and cookies) is set up and read safely. The ThreadSanitizer build checks this test for races.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <latch>
#include <string>
#include <thread>
#include <vector>

#include "qsa/base/UserAgent.h"
#include "qsa/transport/HttpFileDownloadTestSupport.h"
#include "support/ScopedEnvironment.h"

namespace {

using downloadtest::MakeBody;
using downloadtest::ServedFile;
using Transport = testsupport::HttpTestServer::Transport;

constexpr int kThreads = 8;

class HttpFileConcurrentFirstUse : public ::testing::TestWithParam<Transport> {
 protected:
  static constexpr const WCHAR* kFolder = u"C:\\downloads\\";

  HttpFileConcurrentFirstUse() : m_server(GetParam()), m_served(m_server, "/first.bin", MakeBody(50000)) {
    m_server.Get("/text", [](const httplib::Request&, httplib::Response& response) {
      response.set_header("Set-Cookie", "seen=1; Path=/");
      response.set_content("answer", "text/plain");
    });
  }

  static std::string Name(int index) { return "first" + std::to_string(index) + ".bin"; }
  std::string ReadLocal(const std::string& name) const {
    std::ifstream in(m_root.DriveC() + "/downloads/" + name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

  // What one thread does on its first request: a download to a file of its own or a text exchange, with the
  // online check.
  HRESULT FirstRequest(int index, CString& userAgent) {
    CRkHttpFile file;
    userAgent = file.GetUserAgent();
    if (index % 2 == 0) {
      CString path(Utf8ToUtf16(Name(index)).c_str());
      return file.Download(CString(m_server.WideUrl("/first.bin")), kFolder, FALSE, &path,
                           HTTPFILE_MODE_CHECK_ONLINE);
    }
    CString text;
    const HRESULT result = file.LoadString(CString(m_server.WideUrl("/text")), text, FALSE, HTTPFILE_MODE_CHECK_ONLINE);
    return SUCCEEDED(result) && text != u"answer" ? E_UNEXPECTED : result;
  }

  testsupport::TempRoot m_root;
  settingstest::SettingsApp m_app;
  testsupport::ScopedEnvironment m_ca{"ORVEK_CA_FILE", testsupport::HttpTestServer::CaFile().c_str()};
  testsupport::HttpTestServer m_server;
  ServedFile m_served;
};

TEST_P(HttpFileConcurrentFirstUse, EightThreadsStartTheirFirstRequestsTogether) {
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
      EXPECT_TRUE(ReadLocal(Name(i)) == m_served.Body()) << "thread " << i;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Transports, HttpFileConcurrentFirstUse, ::testing::Values(Transport::kPlain, Transport::kTls),
                         [](const ::testing::TestParamInfo<Transport>& info) {
                           return info.param == Transport::kTls ? "Tls" : "Plain";
                         });

}  // namespace
