// ICMP echo with the ICMP library's handles and records: over an unprivileged ping socket, or a raw socket when
// the kernel keeps ping sockets from this user's group and the process may open raw ones.
#pragma once

#include "platform/types/BaseTypes.h"

typedef ULONG IPAddr;  // an IPv4 address in network order

#define IP_SUCCESS 0
#define IP_STATUS_BASE 11000
#define IP_BUF_TOO_SMALL (IP_STATUS_BASE + 1)
#define IP_DEST_NET_UNREACHABLE (IP_STATUS_BASE + 2)
#define IP_DEST_HOST_UNREACHABLE (IP_STATUS_BASE + 3)
#define IP_REQ_TIMED_OUT (IP_STATUS_BASE + 10)
#define IP_GENERAL_FAILURE (IP_STATUS_BASE + 50)

struct IP_OPTION_INFORMATION {
  UCHAR Ttl;
  UCHAR Tos;
  UCHAR Flags;
  UCHAR OptionsSize;
  UCHAR* OptionsData;
};
typedef IP_OPTION_INFORMATION* PIP_OPTION_INFORMATION;

struct ICMP_ECHO_REPLY {
  IPAddr Address;
  ULONG Status;
  ULONG RoundTripTime;
  USHORT DataSize;
  USHORT Reserved;
  PVOID Data;
  IP_OPTION_INFORMATION Options;
};
typedef ICMP_ECHO_REPLY* PICMP_ECHO_REPLY;

// Largest request data an echo carries (an IPv4 datagram less the IP and ICMP headers).
#define ICMP_MAX_REQUEST_SIZE 65507

// A handle closed with IcmpCloseHandle; INVALID_HANDLE_VALUE never happens here, sockets are opened per echo.
HANDLE IcmpCreateFile();
BOOL IcmpCloseHandle(HANDLE icmpHandle);
// Sends one echo and waits up to timeout milliseconds. The reply buffer must hold an ICMP_ECHO_REPLY and the
// request data (ERROR_INSUFFICIENT_BUFFER otherwise); the reply's Data points at the echoed bytes after the record.
// No room is needed beyond that for the body of an ICMP error: errors are reported by status, never copied.
// Returns the number of replies (1), or 0 with the last error: IP_REQ_TIMED_OUT, IP_DEST_NET_UNREACHABLE,
// IP_DEST_HOST_UNREACHABLE, ERROR_ACCESS_DENIED (neither a ping socket nor a raw socket is allowed),
// ERROR_INVALID_HANDLE, ERROR_INVALID_PARAMETER, IP_GENERAL_FAILURE.
DWORD IcmpSendEcho(HANDLE icmpHandle, IPAddr destinationAddress, LPVOID requestData, WORD requestSize,
                   PIP_OPTION_INFORMATION requestOptions, LPVOID replyBuffer, DWORD replySize, DWORD timeout);
