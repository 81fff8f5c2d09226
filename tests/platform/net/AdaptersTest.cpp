// The adapter list against getifaddrs: the buffer rules, every non-loopback interface with its hardware and IPv4
// addresses, the ones that are up with an address first, and the empty list of a network namespace of its own.
#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <ifaddrs.h>
#include <linux/if_packet.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sched.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/net/Adapters.h"
#include "platform/types/ErrorCodes.h"

namespace {

struct Interface {
  bool up = false;
  std::vector<BYTE> hardware;
  std::vector<std::string> addresses;
};

// The system's non-loopback interfaces that have a link or an IPv4 address, by name.
std::map<std::string, Interface> SystemInterfaces() {
  ifaddrs* list = nullptr;
  EXPECT_EQ(getifaddrs(&list), 0);
  std::map<std::string, Interface> interfaces;
  for (const ifaddrs* entry = list; entry != nullptr; entry = entry->ifa_next) {
    if (entry->ifa_addr == nullptr || (entry->ifa_flags & IFF_LOOPBACK) != 0) continue;
    const int family = entry->ifa_addr->sa_family;
    if (family != AF_PACKET && family != AF_INET) continue;
    Interface& found = interfaces[entry->ifa_name];
    found.up = found.up || (entry->ifa_flags & IFF_UP) != 0;
    if (family == AF_PACKET) {
      const auto* link = reinterpret_cast<const sockaddr_ll*>(entry->ifa_addr);
      found.hardware.assign(link->sll_addr, link->sll_addr + link->sll_halen);
    } else {
      char text[INET_ADDRSTRLEN] = {};
      inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(entry->ifa_addr)->sin_addr, text, sizeof text);
      found.addresses.push_back(text);
    }
  }
  freeifaddrs(list);
  return interfaces;
}

// The list in a buffer of the size it asks for.
std::unique_ptr<BYTE[]> ReadList(ULONG* status) {
  ULONG size = 0;
  *status = GetAdaptersInfo(nullptr, &size);
  if (*status != ERROR_BUFFER_OVERFLOW) return nullptr;
  auto buffer = std::make_unique<BYTE[]>(size);
  *status = GetAdaptersInfo(reinterpret_cast<PIP_ADAPTER_INFO>(buffer.get()), &size);
  return buffer;
}

TEST(Adapters, ListHoldsEveryInterfaceButLoopbackWithItsAddresses) {
  const std::map<std::string, Interface> expected = SystemInterfaces();
  if (expected.empty()) GTEST_SKIP() << "this machine has no network adapter";
  ULONG status = 0;
  const std::unique_ptr<BYTE[]> buffer = ReadList(&status);
  ASSERT_EQ(status, static_cast<ULONG>(ERROR_SUCCESS));
  std::map<std::string, Interface> listed;
  std::vector<bool> upWithAddress;
  for (auto* adapter = reinterpret_cast<const IP_ADAPTER_INFO*>(buffer.get()); adapter != nullptr;
       adapter = adapter->Next) {
    Interface& entry = listed[adapter->AdapterName];
    EXPECT_EQ(adapter->Index, if_nametoindex(adapter->AdapterName));
    entry.hardware.assign(adapter->Address, adapter->Address + adapter->AddressLength);
    for (const IP_ADDR_STRING* address = &adapter->IpAddressList; address != nullptr; address = address->Next) {
      if (std::string(address->IpAddress.String) != "0.0.0.0") entry.addresses.push_back(address->IpAddress.String);
    }
    entry.up = expected.count(adapter->AdapterName) != 0 && expected.at(adapter->AdapterName).up;
    upWithAddress.push_back(entry.up && !entry.addresses.empty());
  }
  ASSERT_EQ(listed.size(), expected.size());
  for (const auto& [name, interface] : expected) {
    ASSERT_EQ(listed.count(name), 1u) << name;
    EXPECT_EQ(listed[name].hardware, interface.hardware) << name;
    EXPECT_EQ(listed[name].addresses, interface.addresses) << name;
  }
  EXPECT_TRUE(std::is_sorted(upWithAddress.begin(), upWithAddress.end(), std::greater<bool>()))
      << "adapters that are up with an address come first";
}

TEST(Adapters, SizeRules) {
  if (SystemInterfaces().empty()) GTEST_SKIP() << "this machine has no network adapter";
  EXPECT_EQ(GetAdaptersInfo(nullptr, nullptr), static_cast<ULONG>(ERROR_INVALID_PARAMETER));
  ULONG needed = 0;
  ASSERT_EQ(GetAdaptersInfo(nullptr, &needed), static_cast<ULONG>(ERROR_BUFFER_OVERFLOW));
  ASSERT_GE(needed, sizeof(IP_ADAPTER_INFO));
  auto buffer = std::make_unique<BYTE[]>(needed);
  ULONG size = needed - 1;
  EXPECT_EQ(GetAdaptersInfo(reinterpret_cast<PIP_ADAPTER_INFO>(buffer.get()), &size),
            static_cast<ULONG>(ERROR_BUFFER_OVERFLOW));
  EXPECT_EQ(size, needed);
  EXPECT_EQ(GetAdaptersInfo(reinterpret_cast<PIP_ADAPTER_INFO>(buffer.get()), &size),
            static_cast<ULONG>(ERROR_SUCCESS));
}

TEST(Adapters, NamespaceWithOnlyLoopbackHasNoData) {
  const pid_t child = fork();
  ASSERT_NE(child, -1);
  if (child == 0) {
    if (unshare(CLONE_NEWNET) != 0) _exit(2);
    ULONG size = 0;
    _exit(GetAdaptersInfo(nullptr, &size) == ERROR_NO_DATA ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  if (WEXITSTATUS(status) == 2) GTEST_SKIP() << "no network namespace of its own may be made here";
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
