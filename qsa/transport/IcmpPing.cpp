#include "qsa/transport/IcmpPing.h"

#include <cstring>
#include <vector>

#include "platform/net/IcmpEcho.h"
#include "platform/net/Winsock.h"
#include "platform/system/Module.h"
#include "qsa/transport/RkHttpFile.h"

namespace {

// The Winsock version the echo asks for.
constexpr WORD kWinsockVersion = MAKEWORD(1, 1);
// Room for one reply record and the echoed data.
constexpr DWORD kReplyBufferBytes = sizeof(ICMP_ECHO_REPLY) + kEchoDataBytes;

using IcmpCreateFileFunction = HANDLE (*)();
using IcmpSendEchoFunction = DWORD (*)(HANDLE, IPAddr, LPVOID, WORD, PIP_OPTION_INFORMATION, LPVOID, DWORD, DWORD);
using IcmpCloseHandleFunction = BOOL (*)(HANDLE);

// Winsock started for the length of one echo.
class CWinsockScope {
 public:
  CWinsockScope() : m_bStarted(WSAStartup(kWinsockVersion, &m_data) == 0) {}
  CWinsockScope(const CWinsockScope&) = delete;
  CWinsockScope& operator=(const CWinsockScope&) = delete;
  ~CWinsockScope() {
    if (m_bStarted) WSACleanup();
  }
  BOOL IsStarted() const { return m_bStarted; }

 private:
  WSADATA m_data = {};
  BOOL m_bStarted;
};

// An echo handle, closed through the library's own function.
class CEchoHandle {
 public:
  CEchoHandle(IcmpCreateFileFunction create, IcmpCloseHandleFunction close) : m_handle(create()), m_close(close) {}
  CEchoHandle(const CEchoHandle&) = delete;
  CEchoHandle& operator=(const CEchoHandle&) = delete;
  ~CEchoHandle() {
    if (IsValid()) m_close(m_handle);
  }
  BOOL IsValid() const { return m_handle != nullptr && m_handle != INVALID_HANDLE_VALUE; }
  HANDLE Get() const { return m_handle; }

 private:
  HANDLE m_handle;
  IcmpCloseHandleFunction m_close;
};

template <class Function>
Function LibraryFunction(HMODULE library, LPCSTR name) {
  return reinterpret_cast<Function>(GetProcAddress(library, name));
}

}  // namespace

CPing::~CPing() {
  if (m_hIcmp != nullptr) FreeLibrary(m_hIcmp);
}

BOOL CPing::LoadIcmpLibrary(LPCWSTR name) {
  if (m_hIcmp != nullptr) FreeLibrary(m_hIcmp);
  m_hIcmp = LoadLibraryW(name);
  return m_hIcmp != nullptr;
}

void CPing::IcmpPing(const CString& host) {
  const CWinsockScope winsock;
  if (!winsock.IsStarted() || m_hIcmp == nullptr) return;
  const hostent* entry = gethostbyname(CStringA(host).GetString());
  if (entry == nullptr || entry->h_addr_list == nullptr || entry->h_addr_list[0] == nullptr) return;
  IPAddr destination = 0;
  std::memcpy(&destination, entry->h_addr_list[0], sizeof destination);
  const auto create = LibraryFunction<IcmpCreateFileFunction>(m_hIcmp, "IcmpCreateFile");
  const auto send = LibraryFunction<IcmpSendEchoFunction>(m_hIcmp, "IcmpSendEcho");
  const auto close = LibraryFunction<IcmpCloseHandleFunction>(m_hIcmp, "IcmpCloseHandle");
  if (create == nullptr || send == nullptr || close == nullptr) return;
  const CEchoHandle echo(create, close);
  if (!echo.IsValid()) return;
  BYTE request[kEchoDataBytes];
  std::memset(request, kEchoFillByte, sizeof request);
  std::vector<BYTE> reply(kReplyBufferBytes, 0);
  m_dwReplies = send(echo.Get(), destination, request, kEchoDataBytes, nullptr, reply.data(), kReplyBufferBytes,
                     kEchoTimeout);
  if (m_dwReplies == 0) {
    CRkHttpFile::LogLastError(u"" __FILE__, __LINE__);
    return;
  }
  ICMP_ECHO_REPLY record = {};
  std::memcpy(&record, reply.data(), sizeof record);
  const auto* address = reinterpret_cast<const BYTE*>(&record.Address);
  m_strReplyAddress.Format(u"%d.%d.%d.%d", address[0], address[1], address[2], address[3]);
  m_dwRoundTrip = record.RoundTripTime;
  m_dwTimeToLive = record.Options.Ttl;
  CString report;
  report.Format(u"Ping to %s\nResponse from %s: time=%dms TTL=%d", host, m_strReplyAddress, m_dwRoundTrip,
                m_dwTimeToLive);
  CRkHttpFile::LogLongText(u"" __FILE__, __LINE__, report);
}
