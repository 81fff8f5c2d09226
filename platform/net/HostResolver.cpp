#include "platform/net/HostResolver.h"

#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <memory>

namespace {

constexpr const char* kReservedDomain = "invalid";

bool IsUnderReservedDomain(std::string name) {
  if (!name.empty() && name.back() == '.') name.pop_back();
  std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  const std::string suffix = std::string(".") + kReservedDomain;
  return name == kReservedDomain || (name.size() > suffix.size() && name.ends_with(suffix));
}

struct AddrInfoFree {
  void operator()(addrinfo* list) const { freeaddrinfo(list); }
};

platform::HostAddress AddressOf(const sockaddr* address) {
  platform::HostAddress host{address->sa_family, {}};
  if (address->sa_family == AF_INET) {
    std::memcpy(host.bytes.data(), &reinterpret_cast<const sockaddr_in*>(address)->sin_addr, 4);
  } else {
    std::memcpy(host.bytes.data(), &reinterpret_cast<const sockaddr_in6*>(address)->sin6_addr, 16);
  }
  return host;
}

bool SameAddress(const platform::HostAddress& a, const platform::HostAddress& b) {
  return a.family == b.family && a.bytes == b.bytes;
}

}  // namespace

namespace platform {

ResolveStatus StatusFromAddrInfoError(int error) {
  switch (error) {
    case 0:
      return ResolveStatus::Found;
    case EAI_NONAME:
      return ResolveStatus::NotFound;
    case EAI_NODATA:
    case EAI_ADDRFAMILY:
      return ResolveStatus::NoData;
    case EAI_AGAIN:
      return ResolveStatus::TryAgain;
    default:
      return ResolveStatus::Failed;
  }
}

HostLookup ResolveHost(const std::string& name) {
  HostLookup lookup{ResolveStatus::NotFound, name, {}};
  if (name.empty() || name.size() > kMaxHostNameLength || IsUnderReservedDomain(name)) return lookup;
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_CANONNAME;
  addrinfo* raw = nullptr;
  lookup.status = StatusFromAddrInfoError(getaddrinfo(name.c_str(), nullptr, &hints, &raw));
  const std::unique_ptr<addrinfo, AddrInfoFree> list(raw);
  if (lookup.status != ResolveStatus::Found) return lookup;
  if (list->ai_canonname != nullptr && *list->ai_canonname != '\0') lookup.canonicalName = list->ai_canonname;
  for (const int family : {AF_INET, AF_INET6}) {
    for (const addrinfo* entry = list.get(); entry != nullptr; entry = entry->ai_next) {
      if (entry->ai_family != family || entry->ai_addr == nullptr) continue;
      const HostAddress address = AddressOf(entry->ai_addr);
      const auto same = [&](const HostAddress& known) { return SameAddress(known, address); };
      if (std::none_of(lookup.addresses.begin(), lookup.addresses.end(), same)) lookup.addresses.push_back(address);
    }
  }
  if (lookup.addresses.empty()) lookup.status = ResolveStatus::NoData;
  return lookup;
}

std::string LocalHostName() {
  char name[kMaxHostNameLength + 1] = {};
  if (gethostname(name, sizeof name - 1) != 0) return "localhost";
  return name;
}

}  // namespace platform
