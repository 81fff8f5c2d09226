// One ICMP echo to a server through the system's ICMP library, loaded at run time, for the log of the connectivity
// probe: the replying address, the round trip and the time to live. Its outcome decides nothing.
#pragma once

#include "platform/mfc/CString.h"
#include "platform/types/BaseTypes.h"

// The system library that sends ICMP echoes.
inline constexpr WCHAR kIcmpLibraryName[] = u"ICMP.DLL";
// The bytes of an echo's request data.
inline constexpr WORD kEchoDataBytes = 64;
// The echo's filler byte.
inline constexpr BYTE kEchoFillByte = 0xAA;
// Milliseconds an echo waits for its reply.
inline constexpr DWORD kEchoTimeout = 5000;

class CPing {
 public:
  CPing() = default;
  CPing(const CPing&) = delete;
  CPing& operator=(const CPing&) = delete;
  // Frees the ICMP library when one was loaded.
  virtual ~CPing();

  // Loads the ICMP library by name (freeing one loaded before); FALSE when it cannot be loaded.
  BOOL LoadIcmpLibrary(LPCWSTR name);
  // Sends one echo to the host and logs the reply, or the reason there was none; nothing without the library or
  // when the host has no IPv4 address.
  void IcmpPing(const CString& host);

  HMODULE m_hIcmp = nullptr;
  DWORD m_dwReplies = 0;
  CString m_strReplyAddress;
  DWORD m_dwRoundTrip = 0;
  DWORD m_dwTimeToLive = 0;
};
