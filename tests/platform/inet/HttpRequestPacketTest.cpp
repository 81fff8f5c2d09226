// How a request with a small body leaves the client, as a raw peer counts the TCP segments that brought it: head and
// body together in one, whether the body came with the send or was written after it, on a new connection and on a
// kept one; only a request that asks the server to confirm its head first ("Expect: 100-continue") sends it alone.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "InetTestSupport.h"
#include "support/RawHttpPeer.h"

namespace {

using inettest::Handle;
using testsupport::RawHttpPeer;

enum class Sending { kWithTheSend, kWrittenAfter, kWrittenInThreePieces };

struct PacketCase {
  const char* name;
  Sending sending;
  const char16_t* headers;
  uint32_t segments;
};

constexpr char kBody[] = "<?xml version=\"1.0\"?><zem><request kind=\"ping\" id=\"42\"/></zem>";

class HttpRequestPacketTest : public testing::TestWithParam<PacketCase> {
 protected:
  // One POST of kBody over the connection, sent the case's way; fails the test when any step fails.
  static void Post(HINTERNET connection) {
    const PacketCase& param = GetParam();
    Handle request = inettest::OpenRequest(connection, u"POST", u"/xml");
    ASSERT_NE(request, nullptr);
    const std::u16string headers = param.headers != nullptr ? param.headers : u"";
    std::string body = kBody;
    if (param.sending == Sending::kWithTheSend) {
      ASSERT_TRUE(HttpSendRequestW(request.get(), headers.c_str(), static_cast<DWORD>(headers.size()), body.data(),
                                   static_cast<DWORD>(body.size())))
          << GetLastError();
    } else {
      INTERNET_BUFFERSW buffers{};
      buffers.dwStructSize = sizeof buffers;
      buffers.lpcszHeader = headers.c_str();
      buffers.dwHeadersLength = static_cast<DWORD>(headers.size());
      buffers.dwBufferTotal = static_cast<DWORD>(body.size());
      ASSERT_TRUE(HttpSendRequestExW(request.get(), &buffers, nullptr, HSR_INITIATE, 1)) << GetLastError();
      const size_t piece = param.sending == Sending::kWrittenAfter ? body.size() : body.size() / 3 + 1;
      for (size_t offset = 0; offset < body.size(); offset += piece) {
        const DWORD size = static_cast<DWORD>(std::min(piece, body.size() - offset));
        DWORD written = 0;
        ASSERT_TRUE(InternetWriteFile(request.get(), body.data() + offset, size, &written)) << GetLastError();
        ASSERT_EQ(written, size);
      }
      ASSERT_TRUE(HttpEndRequestW(request.get(), nullptr, 0, 1)) << GetLastError();
    }
    EXPECT_EQ(inettest::QueryNumber(request.get(), HTTP_QUERY_STATUS_CODE), 200u);
    EXPECT_EQ(inettest::ReadAll(request.get()), "fine");
  }
};

TEST_P(HttpRequestPacketTest, HeadAndBodyLeaveTogetherOnNewAndKeptConnections) {
  RawHttpPeer peer;
  peer.SetDefault(RawHttpPeer::AnsweringKeptAlive(200, "fine"));
  {
    Handle session = inettest::OpenSession();
    ASSERT_NE(session, nullptr);
    Handle connection = inettest::Connect(session.get(), peer.Port());
    ASSERT_NE(connection, nullptr);
    Post(connection.get());
    Post(connection.get());
  }
  const std::vector<testsupport::RawRequest> requests = peer.Requests();
  ASSERT_EQ(requests.size(), 2u);
  for (const testsupport::RawRequest& seen : requests) {
    EXPECT_EQ(seen.body, kBody);
    EXPECT_EQ(seen.dataSegments, GetParam().segments);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Bodies, HttpRequestPacketTest,
    testing::Values(PacketCase{"WithTheSend", Sending::kWithTheSend, nullptr, 1},
                    PacketCase{"WrittenAfterTheSend", Sending::kWrittenAfter, nullptr, 1},
                    PacketCase{"WrittenInThreePieces", Sending::kWrittenInThreePieces, nullptr, 1},
                    PacketCase{"HeadConfirmedFirst", Sending::kWrittenAfter, u"Expect: 100-continue\r\n", 2}),
    [](const testing::TestParamInfo<PacketCase>& info) { return info.param.name; });

}  // namespace
