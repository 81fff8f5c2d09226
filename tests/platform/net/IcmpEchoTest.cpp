#include "platform/net/IcmpEcho.h"

#include <gtest/gtest.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <vector>

#include "platform/fs/UniqueFd.h"
#include "platform/kernel/Handle.h"
#include "platform/system/Module.h"
#include "platform/types/ErrorCodes.h"
#include "platform/types/LastError.h"

namespace {

constexpr WORD kRequestSize = 64;
constexpr DWORD kReplySize = sizeof(ICMP_ECHO_REPLY) + kRequestSize;
constexpr DWORD kTimeout = 5000;

IPAddr Loopback() { return htonl(INADDR_LOOPBACK); }

bool EchoSocketsAllowed() {
  const platform::UniqueFd ping(socket(AF_INET, SOCK_DGRAM, IPPROTO_ICMP));
  const platform::UniqueFd raw(socket(AF_INET, SOCK_RAW, IPPROTO_ICMP));
  return static_cast<bool>(ping) || static_cast<bool>(raw);
}

// An echo handle for the length of a test.
class IcmpEcho : public ::testing::Test {
 protected:
  void SetUp() override {
    m_handle = IcmpCreateFile();
    ASSERT_NE(m_handle, INVALID_HANDLE_VALUE);
    std::memset(m_request, 0xAA, sizeof m_request);
  }
  void TearDown() override { EXPECT_TRUE(IcmpCloseHandle(m_handle)); }
  HANDLE m_handle = nullptr;
  unsigned char m_request[kRequestSize];
};

TEST_F(IcmpEcho, LoopbackAnswersIntoTheSmallestReplyBuffer) {
  if (!EchoSocketsAllowed()) GTEST_SKIP() << "neither ping sockets nor raw sockets are allowed";
  std::vector<unsigned char> reply(kReplySize, 0);
  ASSERT_EQ(IcmpSendEcho(m_handle, Loopback(), m_request, kRequestSize, nullptr, reply.data(), kReplySize, kTimeout), 1u);
  ICMP_ECHO_REPLY record{};
  std::memcpy(&record, reply.data(), sizeof record);
  EXPECT_EQ(record.Status, static_cast<ULONG>(IP_SUCCESS));
  EXPECT_EQ(record.Address, Loopback());
  const unsigned char* address = reply.data();
  EXPECT_EQ(address[0], 127);
  EXPECT_EQ(address[3], 1);
  EXPECT_EQ(record.DataSize, kRequestSize);
  EXPECT_EQ(record.Data, reply.data() + sizeof(ICMP_ECHO_REPLY));
  EXPECT_EQ(std::memcmp(reply.data() + sizeof(ICMP_ECHO_REPLY), m_request, kRequestSize), 0);
  EXPECT_GT(record.Options.Ttl, 0);
}

TEST_F(IcmpEcho, EmptyRequestsAreAnsweredToo) {
  if (!EchoSocketsAllowed()) GTEST_SKIP() << "neither ping sockets nor raw sockets are allowed";
  ICMP_ECHO_REPLY record{};
  IP_OPTION_INFORMATION options{};
  options.Ttl = 8;
  ASSERT_EQ(IcmpSendEcho(m_handle, Loopback(), nullptr, 0, &options, &record, sizeof record, kTimeout), 1u);
  EXPECT_EQ(record.DataSize, 0);
}

struct ArgumentRow {
  const char* what;
  WORD requestSize;
  DWORD replySize;
  bool nullReply;
  DWORD error;
};

class IcmpEchoArguments : public IcmpEcho, public ::testing::WithParamInterface<ArgumentRow> {};

TEST_P(IcmpEchoArguments, AreRefusedBeforeAnythingIsSent) {
  const ArgumentRow& row = GetParam();
  std::vector<unsigned char> reply(kReplySize + 1, 0x5c);
  SetLastError(0);
  EXPECT_EQ(IcmpSendEcho(m_handle, Loopback(), m_request, row.requestSize, nullptr, row.nullReply ? nullptr : reply.data(),
                         row.replySize, kTimeout),
            0u);
  EXPECT_EQ(GetLastError(), row.error);
  EXPECT_EQ(reply[kReplySize], 0x5c);
}

INSTANTIATE_TEST_SUITE_P(Table, IcmpEchoArguments,
                         ::testing::Values(ArgumentRow{"short", kRequestSize, kReplySize - 1, false, ERROR_INSUFFICIENT_BUFFER},
                                           ArgumentRow{"none", kRequestSize, 0, false, ERROR_INSUFFICIENT_BUFFER},
                                           ArgumentRow{"null", kRequestSize, kReplySize, true, ERROR_INVALID_PARAMETER}),
                         [](const auto& info) { return std::string(info.param.what); });

TEST(IcmpHandles, ClosedAndForeignHandlesAreInvalid) {
  const HANDLE handle = IcmpCreateFile();
  EXPECT_FALSE(CloseHandle(handle));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
  EXPECT_TRUE(IcmpCloseHandle(handle));
  EXPECT_FALSE(IcmpCloseHandle(handle));
  ICMP_ECHO_REPLY record{};
  EXPECT_EQ(IcmpSendEcho(handle, Loopback(), nullptr, 0, nullptr, &record, sizeof record, 10), 0u);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
}

// Moves the calling process into a network namespace of its own with loopback up; false when it may not.
bool EnterPrivateNetwork() {
  if (unshare(CLONE_NEWNET) != 0) return false;
  const platform::UniqueFd control(socket(AF_INET, SOCK_DGRAM, 0));
  ifreq request{};
  std::strcpy(request.ifr_name, "lo");
  request.ifr_flags = IFF_UP | IFF_LOOPBACK | IFF_RUNNING;
  return control && ioctl(control.get(), SIOCSIFFLAGS, &request) == 0;
}

// Runs a check in a child process; 0 passed, 1 failed, 2 could not be set up.
int RunInChild(int (*check)()) {
  const pid_t child = fork();
  if (child == 0) _exit(check());
  int status = 0;
  if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status)) return 1;
  return WEXITSTATUS(status);
}

// Echo answers switched off, so nothing ever answers.
int TimeOutInSilentNamespace() {
  if (!EnterPrivateNetwork()) return 2;
  std::ofstream("/proc/sys/net/ipv4/icmp_echo_ignore_all") << "1\n";
  const HANDLE handle = IcmpCreateFile();
  ICMP_ECHO_REPLY record{};
  const DWORD replies = IcmpSendEcho(handle, Loopback(), nullptr, 0, nullptr, &record, sizeof record, 200);
  const bool timedOut = replies == 0 && GetLastError() == IP_REQ_TIMED_OUT && record.Status == IP_REQ_TIMED_OUT;
  IcmpCloseHandle(handle);
  return timedOut ? 0 : 1;
}

TEST(IcmpTimeOut, AnAddressThatNeverAnswersTimesOut) {
  if (!EchoSocketsAllowed()) GTEST_SKIP() << "neither ping sockets nor raw sockets are allowed";
  const int result = RunInChild(TimeOutInSilentNamespace);
  if (result == 2) GTEST_SKIP() << "no network namespace of our own";
  EXPECT_EQ(result, 0);
}

// Every group may open ping sockets, so the echo goes through one instead of a raw socket.
int EchoThroughPingSocket() {
  if (!EnterPrivateNetwork()) return 2;
  std::ofstream("/proc/sys/net/ipv4/ping_group_range") << "0 2147483647\n";
  if (!platform::UniqueFd(socket(AF_INET, SOCK_DGRAM, IPPROTO_ICMP))) return 2;
  const HANDLE handle = IcmpCreateFile();
  unsigned char request[kRequestSize];
  std::memset(request, 0x3c, sizeof request);
  std::vector<unsigned char> reply(kReplySize, 0);
  const DWORD replies = IcmpSendEcho(handle, Loopback(), request, kRequestSize, nullptr, reply.data(), kReplySize, kTimeout);
  ICMP_ECHO_REPLY record{};
  std::memcpy(&record, reply.data(), sizeof record);
  IcmpCloseHandle(handle);
  const bool answered = replies == 1 && record.Status == IP_SUCCESS && record.DataSize == kRequestSize &&
                        record.Options.Ttl > 0 &&
                        std::memcmp(reply.data() + sizeof(ICMP_ECHO_REPLY), request, kRequestSize) == 0;
  return answered ? 0 : 1;
}

TEST(IcmpPingSocket, LoopbackAnswersThroughAPingSocket) {
  const int result = RunInChild(EchoThroughPingSocket);
  if (result == 2) GTEST_SKIP() << "no network namespace of our own with ping sockets allowed";
  EXPECT_EQ(result, 0);
}

// No ping sockets for any group and no right to raw sockets: the echo fails with a clear error.
int EchoWithoutSockets() {
  if (!EnterPrivateNetwork()) return 2;
  std::ofstream("/proc/sys/net/ipv4/ping_group_range") << "1 0\n";
  if (setgid(65534) != 0 || setuid(65534) != 0) return 2;
  const HANDLE handle = IcmpCreateFile();
  ICMP_ECHO_REPLY record{};
  const DWORD replies = IcmpSendEcho(handle, Loopback(), nullptr, 0, nullptr, &record, sizeof record, kTimeout);
  const bool refused = replies == 0 && GetLastError() == ERROR_ACCESS_DENIED;
  IcmpCloseHandle(handle);
  return refused ? 0 : 1;
}

TEST(IcmpPingSocket, WithoutAnyEchoSocketTheEchoIsRefused) {
  const int result = RunInChild(EchoWithoutSockets);
  if (result == 2) GTEST_SKIP() << "cannot set up a network without echo sockets";
  EXPECT_EQ(result, 0);
}

using SendEcho = DWORD (*)(HANDLE, IPAddr, LPVOID, WORD, PIP_OPTION_INFORMATION, LPVOID, DWORD, DWORD);

TEST(IcmpLibrary, LoadsByNameAndHandsOutItsFunctions) {
  const HMODULE library = LoadLibraryW(u"ICMP.DLL");
  ASSERT_NE(library, nullptr);
  EXPECT_EQ(LoadLibraryW(u"icmp"), library);
  EXPECT_EQ(LoadLibraryW(u"C:\\Windows\\System32\\Icmp.dll"), library);
  EXPECT_EQ(GetProcAddress(library, "IcmpCreateFile"), reinterpret_cast<FARPROC>(&IcmpCreateFile));
  EXPECT_EQ(GetProcAddress(library, "IcmpCloseHandle"), reinterpret_cast<FARPROC>(&IcmpCloseHandle));
  const auto send = reinterpret_cast<SendEcho>(GetProcAddress(library, "IcmpSendEcho"));
  ASSERT_NE(send, nullptr);
  EXPECT_EQ(send(nullptr, Loopback(), nullptr, 0, nullptr, nullptr, 0, 0), 0u);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
  EXPECT_EQ(GetProcAddress(library, "icmpsendecho"), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PROC_NOT_FOUND));
  EXPECT_EQ(GetProcAddress(library, reinterpret_cast<LPCSTR>(static_cast<ULONG_PTR>(1))), nullptr);
  EXPECT_EQ(LoadLibraryW(u"icmpx.dll"), nullptr);
  EXPECT_TRUE(FreeLibrary(library));
  EXPECT_TRUE(FreeLibrary(library));
  EXPECT_TRUE(FreeLibrary(library));
}

}  // namespace
