// Kept-alive connections: successive requests of a session to a server go over one connection (the server sees one
// client port), whatever way they are made, a closed session leaves its connections to the sessions after it, and a
// connection that cannot be kept is replaced without a failure.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <thread>
#include <vector>

#include "InetTestSupport.h"

namespace {

using inettest::Handle;
using inettest::ReadAll;

// The server's record of client ports stands in for a view of the client's sockets: requests with
// the same remote port travelled over the same connection. The routes echo the request body or ask
// for the connection to be closed. The tests send requests through the WinINet calls, read the
// answers, and then compare the number of requests with the number of distinct ports. Reading
// matters to the outcome, because the tests count on a connection being free for the next request
// once its answer has been read to the end.
class ConnectionReuseTest : public inettest::InetTest {
 protected:
  void SetUp() override {
    InetTest::SetUp();
    // One handler serves both methods. A GET has no body and gets "n=", while a POST of "2" gets
    // "n=2", which ties an answer to its own request.
    const auto answer = [](const httplib::Request& request, httplib::Response& response) {
      response.set_content("n=" + request.body, "text/plain");
    };
    server_.Get("/r", answer);
    server_.Post("/r", answer);
    server_.Get("/close", [](const httplib::Request&, httplib::Response& response) {
      response.set_header("Connection", "close");
      response.set_content("closing", "text/plain");
    });
  }

  // A set folds repeated ports together, so five requests over one connection give a size of 1.
  std::set<int> Ports() const {
    std::set<int> ports;
    for (const testsupport::RecordedRequest& request : server_.Requests()) ports.insert(request.remotePort);
    return ports;
  }
};

TEST_F(ConnectionReuseTest, RequestsOfOneConnectionHandleShareOneConnection) {
  for (int i = 0; i < 5; ++i) {
    Handle request = Send(u"GET", u"/r");
    ASSERT_NE(request, nullptr);
    EXPECT_EQ(ReadAll(request.get()), "n=");
  }
  EXPECT_EQ(server_.RequestCount(), 5u);
  EXPECT_EQ(Ports().size(), 1u);
}

// The first handle stays open while the second request is sent, so it must be the end of the body,
// not the closing of the handle, that frees the connection.
TEST_F(ConnectionReuseTest, ARequestLeftOpenAfterItsBodyDoesNotHoldTheConnection) {
  Handle first = Send(u"GET", u"/r");
  ASSERT_NE(first, nullptr);
  ReadAll(first.get());
  Handle second = Send(u"GET", u"/r");
  ASSERT_NE(second, nullptr);
  ReadAll(second.get());
  EXPECT_EQ(Ports().size(), 1u);
}

TEST_F(ConnectionReuseTest, OldStylePostsAndWholeUrlsReuseToo) {
  for (int i = 0; i < 3; ++i) {
    // HTTP/1.0 does not keep connections alive by default, so these posts show that asking for the
    // old version does not cost the reuse.
    Handle request = inettest::OpenRequest(connection_.get(), u"POST", u"/r", INTERNET_FLAG_EXISTING_CONNECT, 0,
                                           u"HTTP/1.0");
    std::string body = std::to_string(i);
    ASSERT_TRUE(HttpSendRequestW(request.get(), nullptr, 0, body.data(), static_cast<DWORD>(body.size())));
    EXPECT_EQ(ReadAll(request.get()), "n=" + body);
  }
  const std::u16string url = server_.WideUrl("/r");
  for (int i = 0; i < 3; ++i) {
    // This call takes the session handle and a whole URL, not connection_, so reuse must not
    // depend on which connection handle a request came from. Three posts and three URLs make six
    // requests on one port.
    Handle request(InternetOpenUrlW(session_.get(), url.c_str(), nullptr, 0, INTERNET_FLAG_RELOAD, 0));
    ASSERT_NE(request, nullptr);
    ReadAll(request.get());
  }
  EXPECT_EQ(server_.RequestCount(), 6u);
  EXPECT_EQ(Ports().size(), 1u);
}

TEST_F(ConnectionReuseTest, ConnectionsThatCannotBeKeptAreReplaced) {
  Handle unread = Send(u"GET", u"/r");
  ASSERT_NE(unread, nullptr);
  // The handle is closed with its body unread, so the next request must work whatever became of
  // that connection.
  unread.reset();
  Handle closing = Send(u"GET", u"/close");
  ASSERT_NE(closing, nullptr);
  EXPECT_EQ(ReadAll(closing.get()), "closing");
  Handle after = Send(u"GET", u"/r");
  ASSERT_NE(after, nullptr);
  EXPECT_EQ(ReadAll(after.get()), "n=");
  EXPECT_EQ(server_.RequestCount(), 3u);
  // The request after /close needs a new connection, which makes at least two ports. Whether the
  // unread connection was used again is left open, so three ports pass as well.
  EXPECT_GE(Ports().size(), 2u);
}

TEST_F(ConnectionReuseTest, SessionsKeepTheirOwnConnections) {
  Handle other = inettest::OpenSession();
  Handle otherConnection = inettest::Connect(other.get(), server_.Port());
  // The sessions take turns, so requests 0 and 2 belong to the fixture's session and 1 and 3 to
  // the other. Both stay open throughout, so neither can inherit the other's connection.
  for (HINTERNET connection : {connection_.get(), otherConnection.get(), connection_.get(), otherConnection.get()}) {
    Handle request = inettest::OpenRequest(connection, u"GET", u"/r");
    ASSERT_TRUE(HttpSendRequestW(request.get(), nullptr, 0, nullptr, 0));
    ReadAll(request.get());
  }
  const std::vector<testsupport::RecordedRequest> seen = server_.Requests();
  ASSERT_EQ(seen.size(), 4u);
  EXPECT_EQ(seen[0].remotePort, seen[2].remotePort);
  EXPECT_EQ(seen[1].remotePort, seen[3].remotePort);
  EXPECT_NE(seen[0].remotePort, seen[1].remotePort);
}

TEST_F(ConnectionReuseTest, AClosedSessionLeavesItsConnectionToTheNextSession) {
  // The temporary handle lives to the end of the statement, so the body is read before the request
  // closes.
  ReadAll(Send(u"GET", u"/r").get());
  connection_.reset();
  session_.reset();
  // The handles of a round close at its end, so the second round depends on what the first round's
  // session left behind, not just on the fixture's session.
  for (int i = 0; i < 2; ++i) {
    Handle session = inettest::OpenSession();
    Handle connection = inettest::Connect(session.get(), server_.Port());
    Handle request = inettest::OpenRequest(connection.get(), u"POST", u"/r", 0, 0, u"HTTP/1.0");
    std::string body = std::to_string(i);
    ASSERT_TRUE(HttpSendRequestW(request.get(), nullptr, 0, body.data(), static_cast<DWORD>(body.size())));
    EXPECT_EQ(ReadAll(request.get()), "n=" + body);
  }
  EXPECT_EQ(server_.RequestCount(), 3u);
  EXPECT_EQ(Ports().size(), 1u);
}

TEST_F(ConnectionReuseTest, ThreadsShareASessionAndItsConnectionHandle) {
  constexpr int kThreads = 4;
  constexpr int kRequestsEach = 10;
  std::vector<std::thread> threads;
  // The vector has its full size before a thread starts, and a thread writes only its own element,
  // so no lock is needed.
  std::vector<int> good(kThreads, 0);
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([this, t, &good] {
      for (int i = 0; i < kRequestsEach; ++i) {
        Handle request = inettest::OpenRequest(connection_.get(), u"POST", u"/r");
        // The body, such as "2:7" for thread 2 and request 7, differs for every request, so an
        // answer handed to the wrong thread is not counted as good.
        std::string body = std::to_string(t) + ":" + std::to_string(i);
        if (HttpSendRequestW(request.get(), nullptr, 0, body.data(), static_cast<DWORD>(body.size())) &&
            ReadAll(request.get()) == "n=" + body) {
          ++good[t];
        }
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(good, std::vector<int>(kThreads, kRequestsEach));
  EXPECT_EQ(server_.RequestCount(), static_cast<size_t>(kThreads * kRequestsEach));
  // A thread has one request under way at a time, so four threads need at most four connections.
  // Fewer is fine when their requests happen not to overlap.
  EXPECT_LE(Ports().size(), static_cast<size_t>(kThreads));
}

}  // namespace
