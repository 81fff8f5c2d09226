#include "platform/net/IcmpEcho.h"

#include <netinet/in.h>
#include <netinet/ip.h>
#include <netinet/ip_icmp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstddef>
#include <cstring>
#include <iterator>
#include <memory>
#include <vector>

#include "platform/fs/UniqueFd.h"
#include "platform/kernel/Handle.h"
#include "platform/system/BuiltinModules.h"
#include "platform/types/ErrorCodes.h"
#include "platform/types/LastError.h"

namespace {

// Largest datagram an echo answer can arrive in.
constexpr size_t kMaxPacket = 65536;
// Room for the control message that carries a ping socket's TTL.
constexpr size_t kControlRoom = 64;

std::atomic<uint16_t> g_sequence{0};  // sequence numbers, so answers to earlier echoes are told apart

// What IcmpCreateFile hands out: the echo state is per call, the handle only has to be valid.
class IcmpFile : public platform::KernelObject {
 public:
  bool ClosesWithCloseHandle() const override { return false; }
};

struct EchoSocket {
  platform::UniqueFd fd;
  bool raw;  // raw sockets see IP headers and every ICMP packet of the host
};

EchoSocket OpenEchoSocket() {
  platform::UniqueFd ping(socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, IPPROTO_ICMP));
  if (ping) {
    const int on = 1;
    setsockopt(ping.get(), IPPROTO_IP, IP_RECVTTL, &on, sizeof on);
    return {std::move(ping), false};
  }
  return {platform::UniqueFd(socket(AF_INET, SOCK_RAW | SOCK_CLOEXEC, IPPROTO_ICMP)), true};
}

uint16_t Checksum(const uint8_t* data, size_t size) {
  uint32_t sum = 0;
  for (size_t i = 0; i + 1 < size; i += 2) sum += static_cast<uint32_t>(data[i] << 8 | data[i + 1]);
  if (size % 2 != 0) sum += static_cast<uint32_t>(data[size - 1] << 8);
  while (sum >> 16) sum = (sum & 0xffff) + (sum >> 16);
  return htons(static_cast<uint16_t>(~sum));
}

DWORD StatusFromSendError(int err) {
  if (err == ENETUNREACH) return IP_DEST_NET_UNREACHABLE;
  if (err == EHOSTUNREACH) return IP_DEST_HOST_UNREACHABLE;
  return IP_GENERAL_FAILURE;
}

// One echo answer: the ICMP part of the packet and the TTL it arrived with.
struct Answer {
  const uint8_t* icmp;
  size_t size;
  UCHAR ttl;
};

// Picks the echo answer out of one received packet; a packet that is not ours gives a null answer.
Answer AnswerIn(const EchoSocket& echo, const uint8_t* packet, size_t size, const msghdr& message, uint16_t id,
                uint16_t sequence) {
  Answer answer{packet, size, 0};
  if (echo.raw) {
    if (size < sizeof(iphdr)) return {nullptr, 0, 0};
    const size_t headerSize = static_cast<size_t>(packet[0] & 0x0f) * 4;
    if (headerSize < sizeof(iphdr) || headerSize > size) return {nullptr, 0, 0};
    answer = {packet + headerSize, size - headerSize, packet[8]};
  } else {
    for (cmsghdr* control = CMSG_FIRSTHDR(&message); control != nullptr;
         control = CMSG_NXTHDR(const_cast<msghdr*>(&message), control)) {
      if (control->cmsg_level == IPPROTO_IP && control->cmsg_type == IP_TTL) {
        int ttl = 0;
        std::memcpy(&ttl, CMSG_DATA(control), sizeof ttl);
        answer.ttl = static_cast<UCHAR>(ttl);
      }
    }
  }
  if (answer.size < sizeof(icmphdr)) return {nullptr, 0, 0};
  icmphdr header{};
  std::memcpy(&header, answer.icmp, sizeof header);
  const bool idMatches = !echo.raw || ntohs(header.un.echo.id) == id;
  if (header.type != ICMP_ECHOREPLY || !idMatches || ntohs(header.un.echo.sequence) != sequence) return {nullptr, 0, 0};
  return answer;
}

DWORD Fail(DWORD error) {
  SetLastError(error);
  return 0;
}

void WriteRecord(LPVOID replyBuffer, DWORD replySize, const ICMP_ECHO_REPLY& record, const uint8_t* data) {
  auto* out = static_cast<uint8_t*>(replyBuffer);
  ICMP_ECHO_REPLY copy = record;
  copy.Data = out + sizeof(ICMP_ECHO_REPLY);
  copy.DataSize = static_cast<USHORT>(std::min<size_t>(record.DataSize, replySize - sizeof(ICMP_ECHO_REPLY)));
  std::memcpy(out, &copy, sizeof copy);
  if (data != nullptr && copy.DataSize > 0) std::memcpy(copy.Data, data, copy.DataSize);
}

// Applies the caller's TTL and type of service; zero leaves the system's value.
void ApplyOptions(int fd, const IP_OPTION_INFORMATION* options) {
  if (options == nullptr) return;
  if (options->Ttl != 0) {
    const int ttl = options->Ttl;
    setsockopt(fd, IPPROTO_IP, IP_TTL, &ttl, sizeof ttl);
  }
  if (options->Tos != 0) {
    const int tos = options->Tos;
    setsockopt(fd, IPPROTO_IP, IP_TOS, &tos, sizeof tos);
  }
}

// The echo request: ICMP header, checksum (ping sockets recompute it, raw sockets need it) and data.
std::vector<uint8_t> EchoRequest(uint16_t id, uint16_t sequence, const void* data, WORD size) {
  std::vector<uint8_t> request(sizeof(icmphdr) + size);
  icmphdr header{};
  header.type = ICMP_ECHO;
  header.un.echo.id = htons(id);
  header.un.echo.sequence = htons(sequence);
  std::memcpy(request.data(), &header, sizeof header);
  if (size > 0) std::memcpy(request.data() + sizeof header, data, size);
  const uint16_t sum = Checksum(request.data(), request.size());
  std::memcpy(request.data() + offsetof(icmphdr, checksum), &sum, sizeof sum);
  return request;
}

// Waits until the deadline for the answer from the destination; its bytes are kept in packet.
Answer AwaitAnswer(const EchoSocket& echo, IPAddr destination, uint16_t id, uint16_t sequence,
                   std::chrono::steady_clock::time_point deadline, std::vector<uint8_t>& packet) {
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    pollfd wait{echo.fd.get(), POLLIN, 0};
    if (left.count() <= 0 || poll(&wait, 1, static_cast<int>(left.count())) <= 0) return {nullptr, 0, 0};
    sockaddr_in from{};
    iovec part{packet.data(), packet.size()};
    alignas(cmsghdr) uint8_t control[kControlRoom];
    msghdr message{&from, sizeof from, &part, 1, control, sizeof control, 0};
    const ssize_t received = recvmsg(echo.fd.get(), &message, MSG_DONTWAIT);
    if (received <= 0 || from.sin_addr.s_addr != destination) continue;
    const Answer answer = AnswerIn(echo, packet.data(), static_cast<size_t>(received), message, id, sequence);
    if (answer.icmp != nullptr) return answer;
  }
}

}  // namespace

HANDLE IcmpCreateFile() { return platform::InsertHandle(std::make_shared<IcmpFile>()); }

BOOL IcmpCloseHandle(HANDLE icmpHandle) { return platform::CloseHandleOf<IcmpFile>(icmpHandle); }

DWORD IcmpSendEcho(HANDLE icmpHandle, IPAddr destinationAddress, LPVOID requestData, WORD requestSize,
                   PIP_OPTION_INFORMATION requestOptions, LPVOID replyBuffer, DWORD replySize, DWORD timeout) {
  if (platform::ObjectFromHandle<IcmpFile>(icmpHandle) == nullptr) return 0;
  if ((requestData == nullptr && requestSize > 0) || requestSize > ICMP_MAX_REQUEST_SIZE || replyBuffer == nullptr) {
    return Fail(ERROR_INVALID_PARAMETER);
  }
  if (replySize < sizeof(ICMP_ECHO_REPLY) + requestSize) return Fail(ERROR_INSUFFICIENT_BUFFER);
  std::memset(replyBuffer, 0, sizeof(ICMP_ECHO_REPLY));
  ICMP_ECHO_REPLY record{};
  record.Address = destinationAddress;
  const EchoSocket echo = OpenEchoSocket();
  if (!echo.fd) return Fail(errno == EACCES || errno == EPERM ? DWORD{ERROR_ACCESS_DENIED} : DWORD{IP_GENERAL_FAILURE});
  ApplyOptions(echo.fd.get(), requestOptions);
  const uint16_t id = static_cast<uint16_t>(getpid());
  const uint16_t sequence = ++g_sequence;
  const std::vector<uint8_t> request = EchoRequest(id, sequence, requestData, requestSize);
  sockaddr_in target{};
  target.sin_family = AF_INET;
  target.sin_addr.s_addr = destinationAddress;
  const auto start = std::chrono::steady_clock::now();
  if (sendto(echo.fd.get(), request.data(), request.size(), 0, reinterpret_cast<const sockaddr*>(&target),
             sizeof target) < 0) {
    record.Status = StatusFromSendError(errno);
    WriteRecord(replyBuffer, replySize, record, nullptr);
    return Fail(record.Status);
  }
  std::vector<uint8_t> packet(kMaxPacket);
  const Answer answer = AwaitAnswer(echo, destinationAddress, id, sequence, start + std::chrono::milliseconds(timeout), packet);
  if (answer.icmp == nullptr) {
    record.Status = IP_REQ_TIMED_OUT;
    WriteRecord(replyBuffer, replySize, record, nullptr);
    return Fail(IP_REQ_TIMED_OUT);
  }
  const auto elapsed = std::chrono::steady_clock::now() - start;
  record.Status = IP_SUCCESS;
  record.RoundTripTime = static_cast<ULONG>(std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count());
  record.DataSize = static_cast<USHORT>(answer.size - sizeof(icmphdr));
  record.Options.Ttl = answer.ttl;
  WriteRecord(replyBuffer, replySize, record, answer.icmp + sizeof(icmphdr));
  return 1;
}

namespace {

// The echo functions are also a module the component loads by name and takes them from with GetProcAddress.
const platform::BuiltinExport kIcmpExports[] = {
    {"IcmpCreateFile", reinterpret_cast<FARPROC>(&IcmpCreateFile)},
    {"IcmpCloseHandle", reinterpret_cast<FARPROC>(&IcmpCloseHandle)},
    {"IcmpSendEcho", reinterpret_cast<FARPROC>(&IcmpSendEcho)},
};

const HMODULE g_icmpModule =
    platform::RegisterBuiltinModule(u"icmp", kIcmpExports, std::size(kIcmpExports), nullptr, false);

}  // namespace
