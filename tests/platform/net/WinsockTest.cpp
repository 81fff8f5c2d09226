#include "platform/net/Winsock.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>

#include "platform/net/HostResolver.h"

namespace {

// Winsock started for the length of a test.
class WinsockSession : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(WSAStartup(MAKEWORD(1, 1), &m_data), 0); }
  void TearDown() override { EXPECT_EQ(WSACleanup(), 0); }
  WSADATA m_data{};
};

std::string Dotted(const char* address) {
  in_addr value{};
  std::memcpy(&value, address, 4);
  return inet_ntoa(value);
}

TEST(WinsockStartup, ServesTheRequestedVersionUpToTwoTwo) {
  WSADATA data{};
  ASSERT_EQ(WSAStartup(MAKEWORD(1, 1), &data), 0);
  EXPECT_EQ(data.wVersion, MAKEWORD(1, 1));
  EXPECT_EQ(data.wHighVersion, MAKEWORD(2, 2));
  ASSERT_EQ(WSAStartup(MAKEWORD(3, 0), &data), 0);
  EXPECT_EQ(data.wVersion, MAKEWORD(2, 2));
  EXPECT_EQ(WSACleanup(), 0);
  EXPECT_EQ(WSACleanup(), 0);
  EXPECT_EQ(WSAStartup(MAKEWORD(0, 9), &data), WSAVERNOTSUPPORTED);
  EXPECT_EQ(WSAStartup(MAKEWORD(2, 2), nullptr), WSAEFAULT);
}

TEST(WinsockStartup, UnmatchedCleanupAndLookupWithoutStartupFail) {
  EXPECT_EQ(WSACleanup(), SOCKET_ERROR);
  EXPECT_EQ(WSAGetLastError(), WSANOTINITIALISED);
  EXPECT_EQ(gethostbyname("localhost"), nullptr);
  EXPECT_EQ(WSAGetLastError(), WSANOTINITIALISED);
}

struct DottedRow {
  const char* text;
  ULONG network;  // bytes in memory order a.b.c.d as a little-endian value
};

class InetAddr : public ::testing::TestWithParam<DottedRow> {};

TEST_P(InetAddr, ParsesTheInternetForms) { EXPECT_EQ(inet_addr(GetParam().text), GetParam().network); }

INSTANTIATE_TEST_SUITE_P(
    Table, InetAddr,
    ::testing::Values(DottedRow{"127.0.0.1", 0x0100007fu}, DottedRow{"255.255.255.255", 0xffffffffu},
                      DottedRow{"0.0.0.0", 0u}, DottedRow{"10.1.2.3", 0x0302010au},
                      DottedRow{"0x7f.0.0.1", 0x0100007fu}, DottedRow{"0177.0.0.01", 0x0100007fu},
                      DottedRow{"127.1", 0x0100007fu}, DottedRow{"10.0.258", 0x0201000au},
                      DottedRow{"2130706433", 0x0100007fu}, DottedRow{"", INADDR_NONE},
                      DottedRow{"256.0.0.1", INADDR_NONE}, DottedRow{"1.2.3.4.5", INADDR_NONE},
                      DottedRow{"1..2.3", INADDR_NONE}, DottedRow{"08.1.1.1", INADDR_NONE},
                      DottedRow{"1.2.3.x", INADDR_NONE}, DottedRow{"localhost", INADDR_NONE},
                      DottedRow{"1.2.65536", INADDR_NONE}));

TEST(InetNtoa, WritesTheBytesInStoredOrderAndIsPerThread) {
  in_addr address{};
  address.S_un.S_addr = inet_addr("192.168.10.254");
  char* first = inet_ntoa(address);
  EXPECT_STREQ(first, "192.168.10.254");
  std::string other;
  std::thread([&] {
    in_addr loopback{};
    loopback.S_un.S_addr = inet_addr("127.0.0.1");
    other = inet_ntoa(loopback);
  }).join();
  EXPECT_EQ(other, "127.0.0.1");
  EXPECT_STREQ(first, "192.168.10.254");
  address.S_un.S_addr = INADDR_NONE;
  EXPECT_STREQ(inet_ntoa(address), "255.255.255.255");
}

using GetHostByName = WinsockSession;

TEST_F(GetHostByName, ResolvesLocalhostFromTheHostsFile) {
  const hostent* host = gethostbyname("localhost");
  ASSERT_NE(host, nullptr);
  EXPECT_EQ(host->h_addrtype, AF_INET);
  EXPECT_EQ(host->h_length, 4);
  ASSERT_NE(host->h_addr_list[0], nullptr);
  EXPECT_EQ(Dotted(host->h_addr), "127.0.0.1");
  ASSERT_NE(host->h_aliases, nullptr);
  EXPECT_EQ(host->h_aliases[0], nullptr);
}

TEST_F(GetHostByName, TakesADottedAddressAsItIs) {
  const hostent* host = gethostbyname("127.0.0.1");
  ASSERT_NE(host, nullptr);
  EXPECT_STREQ(host->h_name, "127.0.0.1");
  EXPECT_EQ(Dotted(host->h_addr_list[0]), "127.0.0.1");
  EXPECT_EQ(host->h_addr_list[1], nullptr);
}

TEST_F(GetHostByName, AnIPv6OnlyAnswerHasNoIPv4Data) {
  EXPECT_EQ(gethostbyname("::1"), nullptr);
  EXPECT_EQ(WSAGetLastError(), WSANO_DATA);
}

TEST_F(GetHostByName, NamesThatCannotExistAreNotFound) {
  for (const std::string& name : {std::string("nowhere.invalid"), std::string("a.b.INVALID."), std::string("invalid"), std::string(300, 'a')}) {
    EXPECT_EQ(gethostbyname(name.c_str()), nullptr) << name;
    EXPECT_EQ(WSAGetLastError(), WSAHOST_NOT_FOUND) << name;
  }
}

TEST_F(GetHostByName, KeepsOneRecordPerThread) {
  const hostent* host = gethostbyname("127.0.0.1");
  ASSERT_NE(host, nullptr);
  std::thread([] {
    WSADATA data{};
    ASSERT_EQ(WSAStartup(MAKEWORD(1, 1), &data), 0);
    EXPECT_NE(gethostbyname("127.0.0.2"), nullptr);
    WSACleanup();
  }).join();
  EXPECT_STREQ(host->h_name, "127.0.0.1");
}

TEST(HostResolver, ReturnsBothFamiliesIPv4First) {
  const platform::HostLookup lookup = platform::ResolveHost("::1");
  ASSERT_EQ(lookup.status, platform::ResolveStatus::Found);
  ASSERT_EQ(lookup.addresses.size(), 1u);
  EXPECT_NE(lookup.addresses[0].family, AF_INET);
  EXPECT_EQ(lookup.addresses[0].bytes[15], 1);
  const platform::HostLookup local = platform::ResolveHost("localhost");
  ASSERT_EQ(local.status, platform::ResolveStatus::Found);
  ASSERT_FALSE(local.addresses.empty());
  EXPECT_EQ(local.addresses[0].family, AF_INET);
}

TEST(HostResolver, MapsResolverErrors) {
  EXPECT_EQ(platform::StatusFromAddrInfoError(0), platform::ResolveStatus::Found);
  EXPECT_EQ(platform::StatusFromAddrInfoError(-2), platform::ResolveStatus::NotFound);  // EAI_NONAME
  EXPECT_EQ(platform::StatusFromAddrInfoError(-3), platform::ResolveStatus::TryAgain);  // EAI_AGAIN
  EXPECT_EQ(platform::StatusFromAddrInfoError(-4), platform::ResolveStatus::Failed);    // EAI_FAIL
}

}  // namespace
