#include "platform/net/DnsQuery.h"

#include <cstring>
#include <string>

#include "platform/net/HostResolver.h"
#include "platform/types/ErrorCodes.h"
#include "platform/types/WideString.h"

namespace {

// AF_INET, whose value both systems share; the resolver's answers carry it.
constexpr int kFamilyIPv4 = 2;

DNS_STATUS StatusOf(platform::ResolveStatus status) {
  switch (status) {
    case platform::ResolveStatus::Found:
      return ERROR_SUCCESS;
    case platform::ResolveStatus::NotFound:
      return DNS_ERROR_RCODE_NAME_ERROR;
    case platform::ResolveStatus::NoData:
      return DNS_INFO_NO_RECORDS;
    case platform::ResolveStatus::TryAgain:
      return ERROR_TIMEOUT;
    case platform::ResolveStatus::Failed:
      break;
  }
  return DNS_ERROR_RCODE_SERVER_FAILURE;
}

PDNS_RECORD NewRecord(const std::u16string& name, WORD type, const platform::HostAddress& address) {
  auto* record = new DNS_RECORDW{};
  record->pName = new WCHAR[name.size() + 1];
  name.copy(record->pName, name.size());
  record->pName[name.size()] = u'\0';
  record->wType = type;
  if (type == DNS_TYPE_A) {
    record->wDataLength = sizeof(DNS_A_DATA);
    std::memcpy(&record->Data.A.IpAddress, address.bytes.data(), sizeof(DNS_A_DATA));
  } else {
    record->wDataLength = sizeof(DNS_AAAA_DATA);
    std::memcpy(record->Data.AAAA.Ip6Address, address.bytes.data(), sizeof(DNS_AAAA_DATA));
  }
  return record;
}

}  // namespace

DNS_STATUS DnsQuery_W(LPCWSTR name, WORD type, DWORD, PVOID extra, PDNS_RECORD* results, PVOID*) {
  if (name == nullptr || results == nullptr || extra != nullptr) return ERROR_INVALID_PARAMETER;
  *results = nullptr;
  if (type != DNS_TYPE_A && type != DNS_TYPE_AAAA) return ERROR_NOT_SUPPORTED;
  const platform::HostLookup lookup = platform::ResolveHost(Utf16ToUtf8(name));
  if (lookup.status != platform::ResolveStatus::Found) return StatusOf(lookup.status);
  const std::u16string owner(name);
  PDNS_RECORD* tail = results;
  int count = 0;
  for (const platform::HostAddress& address : lookup.addresses) {
    if ((address.family == kFamilyIPv4) != (type == DNS_TYPE_A) || count == DNS_MAX_RECORDS) continue;
    *tail = NewRecord(owner, type, address);
    tail = &(*tail)->pNext;
    ++count;
  }
  return count > 0 ? ERROR_SUCCESS : DNS_INFO_NO_RECORDS;
}

void DnsFree(PVOID data, DNS_FREE_TYPE freeType) {
  if (data == nullptr) return;
  if (freeType != DnsFreeRecordList) {
    auto* record = static_cast<PDNS_RECORD>(data);
    delete[] record->pName;
    delete record;
    return;
  }
  for (PDNS_RECORD record = static_cast<PDNS_RECORD>(data); record != nullptr;) {
    PDNS_RECORD next = record->pNext;
    delete[] record->pName;
    delete record;
    record = next;
  }
}
