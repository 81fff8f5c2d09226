// Address queries with the DNS API's record lists, answered from the hosts file and the DNS through the C
// library's resolver. It keeps no cache of its own, so every query bypasses one.
#pragma once

#include "platform/types/BaseTypes.h"

typedef LONG DNS_STATUS;
typedef DWORD IP4_ADDRESS;  // network order

#define DNS_TYPE_A 0x0001
#define DNS_TYPE_AAAA 0x001c
#define DNS_QUERY_STANDARD 0x00000000u
#define DNS_QUERY_BYPASS_CACHE 0x00000008u

#define DNS_ERROR_RCODE_SERVER_FAILURE 9002L
#define DNS_ERROR_RCODE_NAME_ERROR 9003L
#define DNS_INFO_NO_RECORDS 9501L

// How many records one query returns at most.
#define DNS_MAX_RECORDS 64

struct DNS_A_DATA {
  IP4_ADDRESS IpAddress;
};
struct DNS_AAAA_DATA {
  BYTE Ip6Address[16];
};

struct DNS_RECORDW {
  DNS_RECORDW* pNext;
  LPWSTR pName;
  WORD wType;
  WORD wDataLength;
  DWORD Flags;
  DWORD dwTtl;
  DWORD dwReserved;
  union {
    DNS_A_DATA A;
    DNS_AAAA_DATA AAAA;
  } Data;
};
typedef DNS_RECORDW* PDNS_RECORDW;
typedef DNS_RECORDW* PDNS_RECORD;

enum DNS_FREE_TYPE { DnsFreeFlat = 0, DnsFreeRecordList = 1, DnsFreeParsedMessageFields = 2 };

// Types A and AAAA are answered; other types give ERROR_NOT_SUPPORTED. Extra servers cannot be chosen here
// (ERROR_INVALID_PARAMETER); names that do not exist give DNS_ERROR_RCODE_NAME_ERROR, names without records of
// the type DNS_INFO_NO_RECORDS, a resolver that cannot be reached ERROR_TIMEOUT. Free the list with DnsFree.
// DnsFree frees a record list with DnsFreeRecordList and one record with the other types: records are all this
// layer hands out.
DNS_STATUS DnsQuery_W(LPCWSTR name, WORD type, DWORD options, PVOID extra, PDNS_RECORD* results, PVOID* reserved);
void DnsFree(PVOID data, DNS_FREE_TYPE freeType);
