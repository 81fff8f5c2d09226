/*
 * Exercises the helpers beneath an HTTP exchange, from judging addresses to reading a reply. The
 * redirect, target and header line tests work on text alone. The server tests parse an address,
 * open a request on a session, send it, and only then query the status and headers or read the
 * body into a stream. They cover a body read to its end, a read stopped by its callback and a body
 * beyond the size cap. The last test shows at which step a refused connection is reported.
 */
#include "qsa/transport/HttpExchange.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/com/ComPtr.h"
#include "platform/types/LastError.h"
#include "support/HttpTestServer.h"
#include "qsa/base/Utf8Text.h"

namespace {

// A redirect from one address to another, and whether a request may follow it.
struct RedirectCase {
  const char16_t* from;
  const char16_t* to;
  bool safe;
};

class SafeRedirect : public testing::TestWithParam<RedirectCase> {};

TEST_P(SafeRedirect, KeepsABodyOnItsServerAndNeverDropsTls) {
  EXPECT_EQ(IsSafeRedirect(GetParam().from, GetParam().to) != FALSE, GetParam().safe)
      << std::string(CStringA(GetParam().from).GetString()) << " -> " << CStringA(GetParam().to).GetString();
}

// The host must stay the same, ignoring case, but the port may change. Going from http to https is
// accepted and the reverse refused. A host that merely begins with the old name is another server,
// and a target that is relative, empty or of another scheme is refused too.
INSTANTIATE_TEST_SUITE_P(
    Cases, SafeRedirect,
    testing::Values(RedirectCase{u"http://a.example/x", u"http://a.example/y", true},
                    RedirectCase{u"http://a.example/x", u"https://a.example/y", true},
                    RedirectCase{u"https://a.example/x", u"https://A.EXAMPLE:8443/y", true},
                    RedirectCase{u"http://a.example:8080/x", u"http://a.example:9090/y", true},
                    RedirectCase{u"https://a.example/x", u"http://a.example/y", false},
                    RedirectCase{u"http://a.example/x", u"http://b.example/x", false},
                    RedirectCase{u"http://a.example/x", u"http://a.example.evil/x", false},
                    RedirectCase{u"http://a.example/x", u"ftp://a.example/x", false},
                    RedirectCase{u"http://a.example/x", u"/relative", false},
                    RedirectCase{u"http://a.example/x", u"", false}));

TEST(HttpTarget, TakesOnlyHttpAndHttpsWithAServer) {
  THttpTarget target;
  ASSERT_TRUE(ParseHttpTarget(u"https://h.example:8443/p?q=1", target));
  EXPECT_TRUE(target.IsHttps());
  EXPECT_EQ(CStringA(target.server), CStringA("h.example"));
  // The query string stays part of the object, so it is sent along with the path.
  EXPECT_EQ(CStringA(target.object), CStringA("/p?q=1"));
  EXPECT_EQ(target.port, 8443);
  for (const char16_t* bad : {u"ftp://h.example/p", u"file:///etc/passwd", u"h.example/p", u"http://", u""}) {
    EXPECT_FALSE(ParseHttpTarget(bad, target)) << CStringA(bad).GetString();
    // The same target is reused after a successful parse, so this shows that a failed parse clears
    // the old server name instead of leaving it behind.
    EXPECT_TRUE(target.server.IsEmpty());
  }
}

TEST(HttpHeaderLines, KeepTrimmedNonEmptyLines) {
  CStringArray lines;
  // Blank lines and lines of spaces are dropped, leaving three. Trimming touches only the ends of
  // a line, so the two spaces after the colon in Content-Type stay.
  SplitHeaderLines(u"HTTP/1.1 200 OK\r\nContent-Type:  text/plain \r\n\r\n  \r\nX-A: 1\r\n", lines);
  ASSERT_EQ(lines.GetSize(), 3);
  EXPECT_EQ(CStringA(lines[0]), CStringA("HTTP/1.1 200 OK"));
  EXPECT_EQ(CStringA(lines[1]), CStringA("Content-Type:  text/plain"));
  EXPECT_EQ(CStringA(lines[2]), CStringA("X-A: 1"));
}

// Holds one server and one request per test. The members are destroyed in reverse order: the
// request before its connection, then the session, and the server last.
class HttpExchangeServer : public testing::Test {
 protected:
  // Opens a GET of path and sends it.
  void Send(const std::string& path) {
    THttpTarget target;
    ASSERT_TRUE(ParseHttpTarget(CString(server.WideUrl(path).c_str()), target));
    // The reload flag asks for the answer from the server and not from a cache.
    ASSERT_EQ(OpenHttpRequest(session, target, u"GET", INTERNET_FLAG_RELOAD, connection, request), S_OK);
    ASSERT_TRUE(HttpSendRequestW(request, nullptr, 0, nullptr, 0));
  }

  testsupport::HttpTestServer server;
  CRkInternetSession session{u"HttpExchangeTest"};
  CRkInternetHandle connection;
  CRkInternetHandle request;
};

TEST_F(HttpExchangeServer, ReadsStatusHeadersAndTheWholeBodyInChunks) {
  // Far larger than one 4096-byte read, so the body has to be put together from many chunks.
  const std::string body(100000, 'b');
  server.Get("/big", [&](const httplib::Request&, httplib::Response& response) {
    // An uncommon success status, so a helper that simply reported 200 would be noticed.
    response.status = 203;
    response.set_header("X-Reply", "yes");
    response.set_content(body, "application/octet-stream");
  });
  Send("/big");
  DWORD status = 0;
  ASSERT_TRUE(QueryStatusCode(request, status));
  EXPECT_EQ(status, 203u);
  CString raw;
  ASSERT_TRUE(QueryRawHeaders(request, raw));
  EXPECT_NE(raw.Find(u"X-Reply: yes\r\n"), -1);
  CString type;
  ASSERT_TRUE(QueryHeaderText(request, HTTP_QUERY_CONTENT_TYPE, type));
  EXPECT_EQ(CStringA(type), CStringA("application/octet-stream"));

  CComPtr<IStream> stream;
  ASSERT_EQ(CreateStreamOnHGlobal(nullptr, TRUE, &stream), S_OK);
  ULONGLONG counted = 0;
  int chunks = 0;
  // The callback gets the length of each chunk, and S_OK lets the read go on. The lengths must add
  // up to the whole body.
  ASSERT_EQ(ReadBodyIntoStream(request, stream, 4096,
                               [&](DWORD length) {
                                 counted += length;
                                 ++chunks;
                                 return S_OK;
                               }),
            S_OK);
  EXPECT_EQ(counted, body.size());
  // 100000 / 4096 is a little over 24, so at least 25 reads are needed. There may be more, since a
  // read can return less than it asked for.
  EXPECT_GE(chunks, 25);
  // Returns an array that the caller owns and frees with delete[].
  BYTE* bytes = ReadStreamBytes(stream);
  ASSERT_NE(bytes, nullptr);
  // The length is given explicitly because the bytes are not relied on to end in a zero.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes), body.size()), body);
  delete[] bytes;
}

TEST_F(HttpExchangeServer, AFailingChunkCallbackStopsTheRead) {
  server.Get("/body", [](const httplib::Request&, httplib::Response& response) {
    response.set_content(std::string(50000, 'x'), "text/plain");
  });
  Send("/body");
  CComPtr<IStream> stream;
  ASSERT_EQ(CreateStreamOnHGlobal(nullptr, TRUE, &stream), S_OK);
  int calls = 0;
  // Reading 50000 bytes in pieces of at most 1024 would take at least 49 calls. The callback's own
  // error must come back unchanged after the first.
  EXPECT_EQ(ReadBodyIntoStream(request, stream, 1024,
                               [&](DWORD) {
                                 ++calls;
                                 return E_ABORT;
                               }),
            E_ABORT);
  EXPECT_EQ(calls, 1);
}

TEST_F(HttpExchangeServer, ABodyPastTheCapIsAFailureNotACutText) {
  // Owned by the handlers: the server's thread may still be writing when the test's body has ended.
  const auto chunk = std::make_shared<const std::string>(1 << 20, 'c');
  server.Get("/endless", [chunk](const httplib::Request&, httplib::Response& response) {
    // A chunked reply announces no length, so the reader can discover that the body is too large
    // only by counting what arrives.
    response.set_chunked_content_provider("application/octet-stream", [chunk](size_t offset, httplib::DataSink& sink) {
      // Ends the reply once the cap and one more chunk have been passed, so the handler stops even
      // if the client were to read on.
      if (offset > kMaxResponseBodyBytes + chunk->size()) return false;
      return sink.write(chunk->data(), chunk->size());
    });
  });
  Send("/endless");
  CComPtr<IStream> stream;
  ASSERT_EQ(CreateStreamOnHGlobal(nullptr, TRUE, &stream), S_OK);
  // The callback is optional, and null is passed here. The error is what tells a caller that the
  // stream does not hold a complete body.
  EXPECT_EQ(ReadBodyIntoStream(request, stream, 65536, nullptr), HRESULT_FROM_WIN32(ERROR_INSUFFICIENT_BUFFER));
}

TEST(HttpExchangeFailure, OpeningConnectsLazilySoARefusalComesWithTheSend) {
  CRkInternetSession session(u"HttpExchangeRefused");
  THttpTarget target;
  // Nothing listens on this local port, so the connection is refused without any outside network.
  ASSERT_TRUE(ParseHttpTarget(CString(("http://127.0.0.1:" + std::to_string(testsupport::UnusedPort()) + "/").c_str()),
                              target));
  CRkInternetHandle connection;
  CRkInternetHandle request;
  // Succeeds although no server is there, because opening only prepares the handles. A caller must
  // therefore check the send for connection errors.
  ASSERT_EQ(OpenHttpRequest(session, target, u"GET", 0, connection, request), S_OK);
  EXPECT_FALSE(HttpSendRequestW(request, nullptr, 0, nullptr, 0));
  // The reason for the refusal is left in the thread's last error, so it has to be read before
  // other calls can replace it.
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INTERNET_CANNOT_CONNECT));
}

}  // namespace
