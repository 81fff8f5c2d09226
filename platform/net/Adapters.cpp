#include "platform/net/Adapters.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <linux/if_packet.h>
#include <net/if.h>
#include <net/if_arp.h>
#include <netinet/in.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/types/ErrorCodes.h"

namespace {

struct Ipv4Address {
  std::string address;
  std::string mask;
};

struct Adapter {
  std::string name;
  DWORD index = 0;
  bool up = false;
  UINT type = MIB_IF_TYPE_OTHER;
  std::vector<BYTE> hardware;
  std::vector<Ipv4Address> addresses;
};

struct InterfaceList {
  ifaddrs* list = nullptr;
  ~InterfaceList() {
    if (list != nullptr) freeifaddrs(list);
  }
};

std::string DottedQuad(const sockaddr* address) {
  if (address == nullptr || address->sa_family != AF_INET) return "0.0.0.0";
  char text[INET_ADDRSTRLEN] = {};
  inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(address)->sin_addr, text, sizeof text);
  return text;
}

void Note(const ifaddrs& entry, Adapter* adapter) {
  adapter->up = adapter->up || (entry.ifa_flags & IFF_UP) != 0;
  if (entry.ifa_addr->sa_family == AF_PACKET) {
    const auto* link = reinterpret_cast<const sockaddr_ll*>(entry.ifa_addr);
    const size_t length = std::min<size_t>(link->sll_halen, MAX_ADAPTER_ADDRESS_LENGTH);
    adapter->hardware.assign(link->sll_addr, link->sll_addr + length);
    if (link->sll_hatype == ARPHRD_ETHER) adapter->type = MIB_IF_TYPE_ETHERNET;
  } else if (entry.ifa_addr->sa_family == AF_INET) {
    adapter->addresses.push_back({DottedQuad(entry.ifa_addr), DottedQuad(entry.ifa_netmask)});
  }
}

// The adapters in the order the list gives them; false when the system gives no list.
bool ReadAdapters(std::vector<Adapter>* adapters) {
  InterfaceList interfaces;
  if (getifaddrs(&interfaces.list) != 0) return false;
  std::map<std::string, Adapter> byName;
  for (const ifaddrs* entry = interfaces.list; entry != nullptr; entry = entry->ifa_next) {
    if (entry->ifa_addr == nullptr || (entry->ifa_flags & IFF_LOOPBACK) != 0) continue;
    if (entry->ifa_addr->sa_family != AF_PACKET && entry->ifa_addr->sa_family != AF_INET) continue;
    Adapter& adapter = byName[entry->ifa_name];
    adapter.name = entry->ifa_name;
    adapter.index = if_nametoindex(entry->ifa_name);
    Note(*entry, &adapter);
  }
  for (auto& [name, adapter] : byName) adapters->push_back(std::move(adapter));
  std::stable_sort(adapters->begin(), adapters->end(), [](const Adapter& a, const Adapter& b) {
    const bool aFirst = a.up && !a.addresses.empty();
    const bool bFirst = b.up && !b.addresses.empty();
    return aFirst != bFirst ? aFirst : a.index < b.index;
  });
  return true;
}

ULONG BytesNeeded(const std::vector<Adapter>& adapters) {
  size_t bytes = 0;
  for (const Adapter& adapter : adapters) {
    bytes += sizeof(IP_ADAPTER_INFO);
    if (adapter.addresses.size() > 1) bytes += (adapter.addresses.size() - 1) * sizeof(IP_ADDR_STRING);
  }
  return static_cast<ULONG>(bytes);
}

void CopyText(char* field, size_t fieldSize, const std::string& text) {
  const size_t length = std::min(text.size(), fieldSize - 1);
  std::memcpy(field, text.data(), length);
  field[length] = '\0';
}

void FillAddress(IP_ADDR_STRING* record, const Ipv4Address& address) {
  CopyText(record->IpAddress.String, sizeof record->IpAddress.String, address.address);
  CopyText(record->IpMask.String, sizeof record->IpMask.String, address.mask);
}

// Writes the records from the start of the buffer, each adapter's further addresses after all the adapters.
void Fill(const std::vector<Adapter>& adapters, BYTE* buffer) {
  std::memset(buffer, 0, BytesNeeded(adapters));
  auto* records = reinterpret_cast<IP_ADAPTER_INFO*>(buffer);
  auto* extra = reinterpret_cast<IP_ADDR_STRING*>(records + adapters.size());
  for (size_t i = 0; i < adapters.size(); ++i) {
    const Adapter& adapter = adapters[i];
    IP_ADAPTER_INFO& record = records[i];
    record.Next = i + 1 < adapters.size() ? &records[i + 1] : nullptr;
    record.ComboIndex = adapter.index;
    record.Index = adapter.index;
    CopyText(record.AdapterName, sizeof record.AdapterName, adapter.name);
    CopyText(record.Description, sizeof record.Description, adapter.name);
    record.AddressLength = static_cast<UINT>(adapter.hardware.size());
    std::copy(adapter.hardware.begin(), adapter.hardware.end(), record.Address);
    record.Type = adapter.type;
    FillAddress(&record.IpAddressList,
                adapter.addresses.empty() ? Ipv4Address{"0.0.0.0", "0.0.0.0"} : adapter.addresses[0]);
    IP_ADDR_STRING* previous = &record.IpAddressList;
    for (size_t a = 1; a < adapter.addresses.size(); ++a) {
      FillAddress(extra, adapter.addresses[a]);
      previous->Next = extra;
      previous = extra++;
    }
    FillAddress(&record.GatewayList, {"0.0.0.0", "0.0.0.0"});
  }
}

}  // namespace

ULONG GetAdaptersInfo(PIP_ADAPTER_INFO adapterInfo, PULONG size) {
  if (size == nullptr) return ERROR_INVALID_PARAMETER;
  std::vector<Adapter> adapters;
  if (!ReadAdapters(&adapters)) return ERROR_NOT_SUPPORTED;
  if (adapters.empty()) return ERROR_NO_DATA;
  const ULONG needed = BytesNeeded(adapters);
  if (adapterInfo == nullptr || *size < needed) {
    *size = needed;
    return ERROR_BUFFER_OVERFLOW;
  }
  Fill(adapters, reinterpret_cast<BYTE*>(adapterInfo));
  return ERROR_SUCCESS;
}
