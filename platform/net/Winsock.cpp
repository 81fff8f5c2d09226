#include "platform/net/Winsock.h"

#include <array>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "platform/net/HostResolver.h"
#include "platform/types/LastError.h"

namespace {

constexpr WORD kHighestVersion = MAKEWORD(2, 2);
constexpr const char* kDescription = "WinSock 2.0";
constexpr const char* kStatus = "Running";
constexpr unsigned short kMaxUdpDatagram = 65467;
// Room for "255.255.255.255" and its terminator.
constexpr size_t kDottedRoom = 16;

std::atomic<int> g_startups{0};  // WSAStartup calls not yet matched by WSACleanup

// The host record gethostbyname hands out, with the storage its pointers point into.
struct HostRecord {
  hostent entry{};
  std::string name;
  std::vector<std::array<uint8_t, 4>> addresses;
  std::vector<char*> addressList;
  char* aliases[1] = {nullptr};
};

int ErrorOf(platform::ResolveStatus status) {
  switch (status) {
    case platform::ResolveStatus::Found:
      return 0;
    case platform::ResolveStatus::NotFound:
      return WSAHOST_NOT_FOUND;
    case platform::ResolveStatus::NoData:
      return WSANO_DATA;
    case platform::ResolveStatus::TryAgain:
      return WSATRY_AGAIN;
    case platform::ResolveStatus::Failed:
      break;
  }
  return WSANO_RECOVERY;
}

// One part of a dotted address: decimal, octal with a leading 0, or hex with 0x.
bool ParsePart(const char*& text, uint32_t& value) {
  int base = 10;
  if (text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    base = 16;
    text += 2;
  } else if (text[0] == '0') {
    base = 8;
  }
  const char* start = text;
  uint64_t number = 0;
  for (;; ++text) {
    int digit = -1;
    if (*text >= '0' && *text <= '9') digit = *text - '0';
    if (*text >= 'a' && *text <= 'f') digit = *text - 'a' + 10;
    if (*text >= 'A' && *text <= 'F') digit = *text - 'A' + 10;
    if (digit < 0 || digit >= base) break;
    number = number * static_cast<uint64_t>(base) + static_cast<uint64_t>(digit);
    if (number > 0xffffffffu) return false;
  }
  value = static_cast<uint32_t>(number);
  return text != start || base == 8;
}

bool ParseDotted(const char* text, uint32_t& hostOrder) {
  uint32_t parts[4] = {};
  int count = 0;
  while (true) {
    if (count == 4 || !ParsePart(text, parts[count])) return false;
    ++count;
    if (*text != '.') break;
    ++text;
  }
  if (*text != '\0' && *text != ' ') return false;
  uint32_t value = parts[count - 1];
  const uint32_t lastLimit = count == 1 ? 0xffffffffu : (0xffffffffu >> (8 * (count - 1)));
  if (value > lastLimit) return false;
  for (int i = 0; i < count - 1; ++i) {
    if (parts[i] > 0xff) return false;
    value |= parts[i] << (24 - 8 * i);
  }
  hostOrder = value;
  return true;
}

}  // namespace

int WSAStartup(WORD versionRequested, LPWSADATA data) {
  if (LOBYTE(versionRequested) < 1) return WSAVERNOTSUPPORTED;
  if (data == nullptr) return WSAEFAULT;
  *data = WSADATA{};
  const bool above = LOBYTE(versionRequested) > 2 || (LOBYTE(versionRequested) == 2 && HIBYTE(versionRequested) > 2);
  data->wVersion = above ? kHighestVersion : versionRequested;
  data->wHighVersion = kHighestVersion;
  data->iMaxUdpDg = kMaxUdpDatagram;
  std::snprintf(data->szDescription, sizeof data->szDescription, "%s", kDescription);
  std::snprintf(data->szSystemStatus, sizeof data->szSystemStatus, "%s", kStatus);
  ++g_startups;
  return 0;
}

int WSACleanup() {
  int startups = g_startups.load();
  while (startups > 0 && !g_startups.compare_exchange_weak(startups, startups - 1)) {
  }
  if (startups > 0) return 0;
  WSASetLastError(WSANOTINITIALISED);
  return SOCKET_ERROR;
}

int WSAGetLastError() { return static_cast<int>(GetLastError()); }

void WSASetLastError(int error) { SetLastError(static_cast<DWORD>(error)); }

ULONG inet_addr(const char* text) {
  uint32_t hostOrder = 0;
  if (text == nullptr || !ParseDotted(text, hostOrder)) return INADDR_NONE;
  const uint8_t bytes[4] = {static_cast<uint8_t>(hostOrder >> 24), static_cast<uint8_t>(hostOrder >> 16),
                            static_cast<uint8_t>(hostOrder >> 8), static_cast<uint8_t>(hostOrder)};
  ULONG network = 0;
  std::memcpy(&network, bytes, sizeof network);
  return network;
}

char* inet_ntoa(in_addr address) {
  thread_local char dotted[kDottedRoom];
  std::snprintf(dotted, sizeof dotted, "%u.%u.%u.%u", address.S_un.S_un_b.s_b1, address.S_un.S_un_b.s_b2,
                address.S_un.S_un_b.s_b3, address.S_un.S_un_b.s_b4);
  return dotted;
}

hostent* gethostbyname(const char* name) {
  thread_local HostRecord record;
  if (g_startups.load() == 0) {
    WSASetLastError(WSANOTINITIALISED);
    return nullptr;
  }
  const std::string wanted = name != nullptr ? std::string(name) : platform::LocalHostName();
  const platform::HostLookup lookup = platform::ResolveHost(wanted);
  std::vector<std::array<uint8_t, 4>> addresses;
  for (const platform::HostAddress& address : lookup.addresses) {
    if (address.family == AF_INET) addresses.push_back({address.bytes[0], address.bytes[1], address.bytes[2], address.bytes[3]});
  }
  int error = ErrorOf(lookup.status);
  if (error == 0 && addresses.empty()) error = WSANO_DATA;
  if (error != 0) {
    WSASetLastError(error);
    return nullptr;
  }
  record.name = lookup.canonicalName;
  record.addresses = std::move(addresses);
  record.addressList.clear();
  for (auto& address : record.addresses) record.addressList.push_back(reinterpret_cast<char*>(address.data()));
  record.addressList.push_back(nullptr);
  record.entry.h_name = record.name.data();
  record.entry.h_aliases = record.aliases;
  record.entry.h_addrtype = AF_INET;
  record.entry.h_length = 4;
  record.entry.h_addr_list = record.addressList.data();
  return &record.entry;
}
