// Kept-alive connections across the XML exchanges of the HTTP client: each exchange opens and closes its own Internet
// session, yet the next exchange with the same server goes on over the connection the last one left, a connection
// the server has closed meanwhile is replaced without a failure, other servers get connections of their own, and no
// exchange leaves a thread behind.
#include <dirent.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

#include <cstdlib>
#include <set>
#include <string>

#include "qsa/transport/HttpFileRequestTestSupport.h"
#include "support/RawHttpPeer.h"

namespace {

using requesttest::Wide;
using testsupport::HttpTestServer;
using testsupport::RawHttpPeer;

// The longest wait for the peer's end to reach a kept connection; it comes at once unless something is broken.
constexpr int kCloseWaitCapMs = 10000;
constexpr char kAnswer[] = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><a>fertig</a>";

std::set<int> ClientPorts(const HttpTestServer& server) {
  std::set<int> ports;
  for (const testsupport::RecordedRequest& request : server.Requests()) ports.insert(request.remotePort);
  return ports;
}

// The ids of the process's threads.
std::set<std::string> ThreadIds() {
  std::set<std::string> ids;
  DIR* tasks = opendir("/proc/self/task");
  if (tasks == nullptr) return ids;
  while (const dirent* entry = readdir(tasks)) {
    if (entry->d_name[0] != '.') ids.insert(entry->d_name);
  }
  closedir(tasks);
  return ids;
}

// The process's socket connected to 127.0.0.1:port, or -1.
int SocketConnectedTo(int port) {
  DIR* fds = opendir("/proc/self/fd");
  if (fds == nullptr) return -1;
  int found = -1;
  while (const dirent* entry = readdir(fds)) {
    const int fd = std::atoi(entry->d_name);
    sockaddr_in peer{};
    socklen_t length = sizeof peer;
    if (entry->d_name[0] != '.' && getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &length) == 0 &&
        length == sizeof peer && peer.sin_family == AF_INET && ntohs(peer.sin_port) == port) {
      found = fd;
      break;
    }
  }
  closedir(fds);
  return found;
}

class HttpFileConnectionReuseTest : public requesttest::RequestTest {
 protected:
  HttpFileConnectionReuseTest() {
    for (HttpTestServer* server : {&m_server, &m_other}) {
      server->Post("/xml", [](const httplib::Request&, httplib::Response& response) {
        response.set_content(kAnswer, "text/xml; charset=utf-8");
      });
    }
  }

  // One exchange with the address; fails the test unless it gives the answer's document.
  void Exchange(CRkHttpFile& file, const std::string& url) {
    CComPtr<IXMLDOMDocument> answer;
    ASSERT_EQ(file.SendXML(Wide(url), Parse(u"<q>frage</q>"), &answer), S_OK) << url;
    ASSERT_TRUE(answer);
    EXPECT_EQ(RootText(answer), u"fertig");
  }

  HttpTestServer m_server;
  HttpTestServer m_other;
};

TEST_F(HttpFileConnectionReuseTest, ExchangesWithOneServerGoOverOneConnection) {
  Exchange(m_file, m_server.Url("/xml"));
  Exchange(m_file, m_server.Url("/xml"));
  CRkHttpFile another;
  Exchange(another, m_server.Url("/xml"));
  EXPECT_EQ(m_server.RequestCount(), 3u);
  EXPECT_EQ(ClientPorts(m_server).size(), 1u);
}

TEST_F(HttpFileConnectionReuseTest, AnotherServerOrHostNameGetsAConnectionOfItsOwn) {
  const std::string byAddress = m_server.Url("/xml");
  const std::string byName = "http://localhost:" + std::to_string(m_server.Port()) + "/xml";
  Exchange(m_file, byAddress);
  Exchange(m_file, m_other.Url("/xml"));
  Exchange(m_file, byAddress);
  Exchange(m_file, byName);
  Exchange(m_file, byName);
  const std::vector<testsupport::RecordedRequest> seen = m_server.Requests();
  ASSERT_EQ(seen.size(), 4u);
  EXPECT_EQ(seen[0].remotePort, seen[1].remotePort);
  EXPECT_NE(seen[2].remotePort, seen[0].remotePort);
  EXPECT_EQ(seen[3].remotePort, seen[2].remotePort);
  EXPECT_EQ(m_other.RequestCount(), 1u);
}

TEST_F(HttpFileConnectionReuseTest, AConnectionTheServerClosedIsReplaced) {
  RawHttpPeer peer;
  // The first answer promises to keep the connection, then the peer closes its side of it all the same.
  const std::string kept = std::string("HTTP/1.1 200 OK\r\nContent-Type: text/xml\r\nContent-Length: ") +
                           std::to_string(sizeof kAnswer - 1) + "\r\n\r\n" + kAnswer;
  peer.Add(RawHttpPeer::Script{RawHttpPeer::Behaviour::kAnswer, kept, 0});
  peer.SetDefault(RawHttpPeer::Answering(200, kAnswer, "Content-Type: text/xml\r\n"));
  Exchange(m_file, peer.Url("/xml"));
  // The kept connection has heard the peer's end before the next exchange begins.
  const int keptSocket = SocketConnectedTo(peer.Port());
  ASSERT_GE(keptSocket, 0);
  pollfd closed{keptSocket, POLLRDHUP, 0};
  ASSERT_EQ(poll(&closed, 1, kCloseWaitCapMs), 1);
  Exchange(m_file, peer.Url("/xml"));
  EXPECT_EQ(peer.RequestCount(), 2u);
}

TEST_F(HttpFileConnectionReuseTest, AnExchangeLeavesNoThreadBehind) {
  Exchange(m_file, m_server.Url("/xml"));
  const std::set<std::string> before = ThreadIds();
  for (int i = 0; i < 5; ++i) Exchange(m_file, m_server.Url("/xml"));
  EXPECT_EQ(ThreadIds(), before);
}

}  // namespace
