// Whether the machine is connected: InternetGetConnectedState, InternetGoOnlineW and InternetCheckConnectionW.
#include <ifaddrs.h>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <net/if.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <mutex>
#include <optional>
#include <string>

#include "platform/inet/CurlEngine.h"
#include "platform/inet/InternetErrors.h"
#include "platform/inet/InternetProcess.h"
#include "platform/inet/UrlCrack.h"
#include "platform/inet/WaitPump.h"
#include "platform/inet/WinInet.h"
#include "platform/types/LastError.h"
#include "platform/types/WideString.h"

namespace {

// How long one wait of the connection check lasts before the thread's messages are dispatched again.
constexpr int kCheckWaitSliceMs = 10;

bool ReadNetworkInterfaceUp() {
  ifaddrs* list = nullptr;
  if (getifaddrs(&list) != 0) return false;
  bool up = false;
  for (const ifaddrs* entry = list; entry != nullptr && !up; entry = entry->ifa_next) {
    const unsigned int flags = entry->ifa_flags;
    const bool hasAddress = entry->ifa_addr != nullptr &&
                            (entry->ifa_addr->sa_family == AF_INET || entry->ifa_addr->sa_family == AF_INET6);
    up = hasAddress && (flags & IFF_UP) != 0 && (flags & IFF_RUNNING) != 0 && (flags & IFF_LOOPBACK) == 0;
  }
  freeifaddrs(list);
  return up;
}

// Whether an adapter other than loopback is up with an address. Reading the adapters asks the kernel for every link
// and address, so the answer is kept, and read again only when the route socket that hears of every change of links
// and addresses has a message waiting or has lost some: a change is seen by the first check after it. Without that
// socket (the kernel refused it) every check reads the adapters.
class AdapterWatch {
 public:
  AdapterWatch() {
    socket_ = ::socket(AF_NETLINK, SOCK_RAW | SOCK_NONBLOCK | SOCK_CLOEXEC, NETLINK_ROUTE);
    sockaddr_nl address{};
    address.nl_family = AF_NETLINK;
    address.nl_groups = RTMGRP_LINK | RTMGRP_IPV4_IFADDR | RTMGRP_IPV6_IFADDR;
    if (socket_ >= 0 && bind(socket_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
      close(socket_);
      socket_ = -1;
    }
  }
  ~AdapterWatch() {
    if (socket_ >= 0) close(socket_);
  }
  AdapterWatch(const AdapterWatch&) = delete;
  AdapterWatch& operator=(const AdapterWatch&) = delete;

  bool Up() {
    std::lock_guard<std::mutex> guard(lock_);
    // Drained before the adapters are read, so a change while they are read is heard of at the next check.
    if (Changed() || !known_) {
      up_ = ReadNetworkInterfaceUp();
      known_ = socket_ >= 0;
    }
    return up_;
  }

 private:
  // Reads every waiting message; true when there was one or some were lost.
  bool Changed() {
    if (socket_ < 0) return true;
    bool changed = false;
    char buffer[8192];
    for (;;) {
      const ssize_t received = recv(socket_, buffer, sizeof buffer, MSG_DONTWAIT);
      if (received > 0) {
        changed = true;
      } else if (received < 0 && errno == EINTR) {
        continue;
      } else {
        return changed || (received < 0 && errno == ENOBUFS);
      }
    }
  }

  // Guards known_, up_ and the reading of socket_.
  std::mutex lock_;
  int socket_ = -1;
  bool known_ = false;
  bool up_ = false;
};

bool NetworkInterfaceUp() {
  static AdapterWatch watch;
  return watch.Up();
}

// Opens (and closes again) a TCP connection to the URL's server and port, dispatching the thread's messages
// while it waits.
bool CanConnect(LPCWSTR url) {
  using namespace platform::inet;
  UrlParts parts;
  if (SplitUrl(url, &parts) != ERROR_SUCCESS || parts.host.empty() || !EnsureCurlReady()) return false;
  const INTERNET_PORT port = parts.port != 0 ? parts.port : INTERNET_DEFAULT_HTTP_PORT;
  std::string host = Utf16ToUtf8(parts.host);
  if (host.find(':') != std::string::npos) host = "[" + host + "]";
  const std::string target = "http://" + host + ":" + std::to_string(port) + "/";
  CurlConnectionCache cache;
  CurlEasy easy(curl_easy_init());
  if (easy == nullptr) return false;
  curl_easy_setopt(easy.get(), CURLOPT_URL, target.c_str());
  curl_easy_setopt(easy.get(), CURLOPT_CONNECT_ONLY, 1L);
  curl_easy_setopt(easy.get(), CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(easy.get(), CURLOPT_PROXY, "");
  const DWORD timeout = ProcessOptions().connectTimeout;
  if (HasTimeLimit(timeout)) curl_easy_setopt(easy.get(), CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(timeout));
  if (curl_multi_add_handle(cache.Multi(), easy.get()) != CURLM_OK) return false;
  WaitPump pump;
  std::optional<CURLcode> result;
  while (!(result = cache.Perform(easy.get()))) {
    pump.DispatchWaiting();
    cache.Wait(kCheckWaitSliceMs);
  }
  curl_multi_remove_handle(cache.Multi(), easy.get());
  return *result == CURLE_OK;
}

}  // namespace

BOOL InternetGetConnectedState(LPDWORD flags, DWORD) {
  const bool up = NetworkInterfaceUp();
  const bool offline = platform::inet::IsOffline();
  if (flags != nullptr) {
    *flags = (up ? INTERNET_CONNECTION_LAN | INTERNET_CONNECTION_CONFIGURED : 0u) |
             (offline ? INTERNET_CONNECTION_OFFLINE : 0u);
  }
  SetLastError(ERROR_SUCCESS);
  return up && !offline ? TRUE : FALSE;
}

BOOL InternetGoOnlineW(LPWSTR, HWND, DWORD) {
  platform::inet::SetConnectedState(INTERNET_STATE_CONNECTED);
  SetLastError(ERROR_SUCCESS);
  return TRUE;
}

BOOL InternetCheckConnectionW(LPCWSTR url, DWORD flags, DWORD) {
  if (platform::inet::IsOffline()) return platform::inet::Fail(ERROR_NOT_CONNECTED);
  const bool connected =
      (flags & FLAG_ICC_FORCE_CONNECTION) != 0 ? url != nullptr && CanConnect(url) : InternetGetConnectedState(nullptr, 0);
  if (!connected) return platform::inet::Fail(ERROR_NOT_CONNECTED);
  SetLastError(ERROR_SUCCESS);
  return TRUE;
}
