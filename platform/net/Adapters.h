// The IP helper's list of IPv4 network adapters, over getifaddrs: every interface but the loopback ones, those that
// are up with an IPv4 address first, each group in the order of the interfaces' indexes.
#pragma once

#include <ctime>

#include "platform/types/BaseTypes.h"

typedef ULONG* PULONG;

#define MAX_ADAPTER_NAME_LENGTH 256
#define MAX_ADAPTER_DESCRIPTION_LENGTH 128
#define MAX_ADAPTER_ADDRESS_LENGTH 8

#define MIB_IF_TYPE_OTHER 1
#define MIB_IF_TYPE_ETHERNET 6

struct IP_ADDRESS_STRING {
  char String[16];
};
typedef IP_ADDRESS_STRING IP_MASK_STRING;

struct IP_ADDR_STRING {
  IP_ADDR_STRING* Next;
  IP_ADDRESS_STRING IpAddress;
  IP_MASK_STRING IpMask;
  DWORD Context;
};
typedef IP_ADDR_STRING* PIP_ADDR_STRING;

struct IP_ADAPTER_INFO {
  IP_ADAPTER_INFO* Next;
  DWORD ComboIndex;
  char AdapterName[MAX_ADAPTER_NAME_LENGTH + 4];
  char Description[MAX_ADAPTER_DESCRIPTION_LENGTH + 4];
  UINT AddressLength;
  BYTE Address[MAX_ADAPTER_ADDRESS_LENGTH];
  DWORD Index;
  UINT Type;
  UINT DhcpEnabled;
  PIP_ADDR_STRING CurrentIpAddress;
  IP_ADDR_STRING IpAddressList;
  IP_ADDR_STRING GatewayList;
  IP_ADDR_STRING DhcpServer;
  BOOL HaveWins;
  IP_ADDR_STRING PrimaryWinsServer;
  IP_ADDR_STRING SecondaryWinsServer;
  time_t LeaseObtained;
  time_t LeaseExpires;
};
typedef IP_ADAPTER_INFO* PIP_ADAPTER_INFO;

// Fills the buffer with the linked records (and the further addresses of each) when *size bytes hold them; else
// ERROR_BUFFER_OVERFLOW with *size the bytes needed (also for a null buffer). ERROR_NO_DATA when there is no
// adapter, ERROR_INVALID_PARAMETER for a null size. An adapter without an IPv4 address lists "0.0.0.0". The name
// and the description are the interface's name; there is no gateway, DHCP or WINS information.
ULONG GetAdaptersInfo(PIP_ADAPTER_INFO adapterInfo, PULONG size);
