// Name resolution over the C library's getaddrinfo, kept apart from the Winsock-shaped headers because the POSIX
// and Winsock declarations of the same names cannot meet in one file. Answers of both families are returned;
// callers whose result form has room for one family only pick it out.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace platform {

// One address of a host, its bytes in network order (4 used for IPv4, 16 for IPv6).
struct HostAddress {
  int family;  // AF_INET or AF_INET6
  std::array<uint8_t, 16> bytes;
};

// How a lookup ended; the Winsock layer maps these to its WSA codes.
enum class ResolveStatus { Found, NotFound, NoData, TryAgain, Failed };

struct HostLookup {
  ResolveStatus status;
  std::string canonicalName;  // the name the resolver reports, else the name asked for
  std::vector<HostAddress> addresses;  // IPv4 answers first, each address once
};

// Longest host name a lookup accepts (the DNS limit of a full name).
inline constexpr size_t kMaxHostNameLength = 255;

// Looks a name up in the hosts file and the DNS. Names under the reserved "invalid" domain never exist and are
// answered here without a query; so are empty and overlong names.
HostLookup ResolveHost(const std::string& name);
// The status a getaddrinfo error code stands for.
ResolveStatus StatusFromAddrInfoError(int error);
// This machine's host name.
std::string LocalHostName();

}  // namespace platform
