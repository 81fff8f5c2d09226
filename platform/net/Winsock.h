// The Winsock start-up, error and name-resolution calls, on the C library's resolver. This header declares the
// Windows forms of hostent and in_addr, so a file that includes it must not include <netdb.h> or <arpa/inet.h>.
#pragma once

#include "platform/types/BaseTypes.h"

#define WSADESCRIPTION_LEN 256
#define WSASYS_STATUS_LEN 128
#define SOCKET_ERROR (-1)
#define INADDR_NONE 0xffffffffu
// The same value on both systems; the POSIX socket header may have defined it already.
#ifndef AF_INET
#define AF_INET 2
#endif

#define WSAEFAULT 10014
#define WSAEINVAL 10022
#define WSASYSNOTREADY 10091
#define WSAVERNOTSUPPORTED 10092
#define WSANOTINITIALISED 10093
#define WSAHOST_NOT_FOUND 11001
#define WSATRY_AGAIN 11002
#define WSANO_RECOVERY 11003
#define WSANO_DATA 11004

struct WSADATA {
  WORD wVersion;
  WORD wHighVersion;
  unsigned short iMaxSockets;
  unsigned short iMaxUdpDg;
  char* lpVendorInfo;
  char szDescription[WSADESCRIPTION_LEN + 1];
  char szSystemStatus[WSASYS_STATUS_LEN + 1];
};
typedef WSADATA* LPWSADATA;

struct in_addr {
  union {
    struct {
      UCHAR s_b1, s_b2, s_b3, s_b4;
    } S_un_b;
    struct {
      USHORT s_w1, s_w2;
    } S_un_w;
    ULONG S_addr;
  } S_un;
};
#define s_addr S_un.S_addr

// The Winsock 1.1 host record: IPv4 only, since its address list has one length for every entry.
struct hostent {
  char* h_name;
  char** h_aliases;
  short h_addrtype;
  short h_length;
  char** h_addr_list;
};
#define h_addr h_addr_list[0]

// Versions 1.0 to 2.2 are served; a higher request gets 2.2. The result is the error code itself.
int WSAStartup(WORD versionRequested, LPWSADATA data);
// SOCKET_ERROR with WSANOTINITIALISED when it does not match a WSAStartup.
int WSACleanup();
int WSAGetLastError();
void WSASetLastError(int error);

// A dotted IPv4 address (Internet forms a, a.b, a.b.c, a.b.c.d with decimal, octal or hex parts) in network order,
// INADDR_NONE when the text is none.
ULONG inet_addr(const char* text);
// The dotted text of an address, in storage of the calling thread kept until its next call.
char* inet_ntoa(in_addr address);
// Resolves a host name or dotted address to its IPv4 addresses; null means this machine. The record lives in
// storage of the calling thread until its next call. IPv6 answers have no place in this record and are left out.
// Errors: WSANOTINITIALISED, WSAHOST_NOT_FOUND, WSANO_DATA (a name with no IPv4 address), WSATRY_AGAIN,
// WSANO_RECOVERY.
hostent* gethostbyname(const char* name);
