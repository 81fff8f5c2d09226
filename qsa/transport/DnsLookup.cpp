#include "qsa/transport/DnsLookup.h"

#include <cstring>

#include "platform/mfc/AfxInet.h"
#include "platform/net/DnsQuery.h"
#include "platform/net/Winsock.h"
#include "platform/types/LastError.h"
#include "qsa/transport/RkHttpFile.h"

namespace {

constexpr int kIp6Groups = 8;

// The server of the address as the resolver takes it: an IPv6 literal loses its brackets.
CString HostOfUrl(const CString& url) {
  DWORD serviceType = 0;
  CString server;
  CString object;
  INTERNET_PORT port = 0;
  if (!AfxParseURL(url, serviceType, server, object, port)) return CString();
  if (server.GetLength() > 2 && server[0] == u'[' && server[server.GetLength() - 1] == u']') {
    return server.Mid(1, server.GetLength() - 2);
  }
  return server;
}

CString FormatIp4Address(IP4_ADDRESS address) {
  in_addr raw = {};
  raw.s_addr = address;
  return CString(CStringA(inet_ntoa(raw)));
}

// The first record of the type in the list, or null.
const DNS_RECORDW* FirstRecordOf(const DNS_RECORDW* records, WORD type) {
  for (const DNS_RECORDW* record = records; record != nullptr; record = record->pNext) {
    if (record->wType == type) return record;
  }
  return nullptr;
}

// Frees the record list of one query when the query's scope ends.
class CDnsRecordList {
 public:
  CDnsRecordList() = default;
  CDnsRecordList(const CDnsRecordList&) = delete;
  CDnsRecordList& operator=(const CDnsRecordList&) = delete;
  ~CDnsRecordList() {
    if (m_pRecords != nullptr) DnsFree(m_pRecords, DnsFreeRecordList);
  }
  PDNS_RECORD* Out() { return &m_pRecords; }
  const DNS_RECORDW* Get() const { return m_pRecords; }

 private:
  PDNS_RECORD m_pRecords = nullptr;
};

// The address of the first record of the type, empty when the query failed or gave none; status is the query's.
CString QueryAddress(const CString& host, WORD type, DNS_STATUS& status) {
  CDnsRecordList records;
  status = DnsQuery_W(host, type, DNS_QUERY_BYPASS_CACHE, nullptr, records.Out(), nullptr);
  if (status != ERROR_SUCCESS) return CString();
  const DNS_RECORDW* record = FirstRecordOf(records.Get(), type);
  if (record == nullptr) {
    status = DNS_INFO_NO_RECORDS;
    return CString();
  }
  return type == DNS_TYPE_A ? FormatIp4Address(record->Data.A.IpAddress) : FormatIp6Address(record->Data.AAAA.Ip6Address);
}

}  // namespace

TDnsLookup::TDnsLookup(const CString& url) : m_wQueryType(DNS_TYPE_A), m_strHost(HostOfUrl(url)) {}

bool TDnsLookup::Lookup() {
  m_strAddress.Empty();
  m_wQueryType = DNS_TYPE_A;
  DNS_STATUS status = ERROR_SUCCESS;
  CString address = QueryAddress(m_strHost, DNS_TYPE_A, status);
  // A name that does not exist has no records of any type: only a name without IPv4 records is asked again.
  if (address.IsEmpty() && status != DNS_ERROR_RCODE_NAME_ERROR) {
    address = QueryAddress(m_strHost, DNS_TYPE_AAAA, status);
    if (!address.IsEmpty()) m_wQueryType = DNS_TYPE_AAAA;
  }
  CString message;
  if (address.IsEmpty()) {
    message.Format(u"Failed to query the host record for %s and the error is %d \n", m_strHost, status);
    SetLastError(static_cast<DWORD>(status));
    CRkHttpFile::LogLastError(u"" __FILE__, __LINE__);
  } else {
    m_strAddress = address;
    message.Format(u"The IP address of the host %s is %s \n", m_strHost, m_strAddress);
  }
  CRkHttpFile::LogLongText(u"" __FILE__, __LINE__, message);
  return !address.IsEmpty();
}

CString FormatIp6Address(const BYTE (&address)[16]) {
  WORD groups[kIp6Groups];
  for (int i = 0; i < kIp6Groups; ++i) groups[i] = static_cast<WORD>(address[2 * i] << 8 | address[2 * i + 1]);
  static constexpr BYTE kMappedPrefix[12] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xff, 0xff};
  if (std::memcmp(address, kMappedPrefix, sizeof kMappedPrefix) == 0) {
    CString text;
    text.Format(u"::ffff:%d.%d.%d.%d", address[12], address[13], address[14], address[15]);
    return text;
  }
  int bestStart = -1;
  int bestLength = 1;
  for (int start = 0; start < kIp6Groups;) {
    if (groups[start] != 0) {
      ++start;
      continue;
    }
    int end = start;
    while (end < kIp6Groups && groups[end] == 0) ++end;
    if (end - start > bestLength) {
      bestStart = start;
      bestLength = end - start;
    }
    start = end;
  }
  CString text;
  for (int i = 0; i < kIp6Groups; ++i) {
    if (i == bestStart) {
      text += u"::";
      i += bestLength - 1;
      continue;
    }
    if (!text.IsEmpty() && text[text.GetLength() - 1] != u':') text += u':';
    text.AppendFormat(u"%x", groups[i]);
  }
  return text;
}
