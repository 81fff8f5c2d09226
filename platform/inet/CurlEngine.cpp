#include "platform/inet/CurlEngine.h"

#include <sys/socket.h>
#include <unistd.h>

#include <new>

namespace platform::inet {

bool EnsureCurlReady() {
  static const CURLcode ready = curl_global_init(CURL_GLOBAL_DEFAULT);
  return ready == CURLE_OK;
}

CurlShare::CurlShare() : share_(curl_share_init()) {
  if (share_ == nullptr) throw std::bad_alloc();
  curl_share_setopt(share_, CURLSHOPT_LOCKFUNC, &CurlShare::Lock);
  curl_share_setopt(share_, CURLSHOPT_UNLOCKFUNC, &CurlShare::Unlock);
  curl_share_setopt(share_, CURLSHOPT_USERDATA, this);
  curl_share_setopt(share_, CURLSHOPT_SHARE, CURL_LOCK_DATA_DNS);
  curl_share_setopt(share_, CURLSHOPT_SHARE, CURL_LOCK_DATA_SSL_SESSION);
}

CurlShare::~CurlShare() { curl_share_cleanup(share_); }

void CurlShare::Lock(CURL*, curl_lock_data data, curl_lock_access, void* self) {
  static_cast<CurlShare*>(self)->locks_[data].lock();
}

void CurlShare::Unlock(CURL*, curl_lock_data data, void* self) { static_cast<CurlShare*>(self)->locks_[data].unlock(); }

CurlConnectionCache::CurlConnectionCache() : multi_(curl_multi_init()) {
  if (multi_ == nullptr) throw std::bad_alloc();
}

CurlConnectionCache::~CurlConnectionCache() {
  observer_.store(nullptr);
  curl_multi_cleanup(multi_);
}

void CurlConnectionCache::Adopt(CURL* easy) {
  curl_easy_setopt(easy, CURLOPT_OPENSOCKETFUNCTION, &CurlConnectionCache::OpenSocket);
  curl_easy_setopt(easy, CURLOPT_OPENSOCKETDATA, this);
  curl_easy_setopt(easy, CURLOPT_CLOSESOCKETFUNCTION, &CurlConnectionCache::CloseSocket);
  curl_easy_setopt(easy, CURLOPT_CLOSESOCKETDATA, this);
}

std::optional<CURLcode> CurlConnectionCache::Perform(CURL* easy) {
  int running = 0;
  curl_multi_perform(multi_, &running);
  int queued = 0;
  while (CURLMsg* message = curl_multi_info_read(multi_, &queued)) {
    if (message->msg == CURLMSG_DONE && message->easy_handle == easy) return message->data.result;
  }
  return std::nullopt;
}

void CurlConnectionCache::Wait(int waitMs) { curl_multi_poll(multi_, nullptr, 0, waitMs, nullptr); }

curl_socket_t CurlConnectionCache::OpenSocket(void* self, curlsocktype, curl_sockaddr* address) {
  const curl_socket_t socket = ::socket(address->family, address->socktype | SOCK_CLOEXEC, address->protocol);
  if (socket < 0) return CURL_SOCKET_BAD;
  if (SocketObserver* observer = static_cast<CurlConnectionCache*>(self)->observer_.load()) {
    observer->OnSocketOpened(*address);
  }
  return socket;
}

int CurlConnectionCache::CloseSocket(void* self, curl_socket_t socket) {
  if (SocketObserver* observer = static_cast<CurlConnectionCache*>(self)->observer_.load()) observer->OnSocketClosed();
  return ::close(socket);
}

std::shared_ptr<CurlConnectionCache> CurlConnectionPool::Acquire(const std::string& origin) {
  {
    std::lock_guard<std::mutex> guard(lock_);
    const auto found = idle_.find(origin);
    if (found != idle_.end() && !found->second.empty()) {
      std::shared_ptr<CurlConnectionCache> cache = std::move(found->second.back());
      found->second.pop_back();
      return cache;
    }
  }
  return std::make_shared<CurlConnectionCache>();
}

void CurlConnectionPool::Release(const std::string& origin, std::shared_ptr<CurlConnectionCache> cache) {
  cache->SetObserver(nullptr);
  std::lock_guard<std::mutex> guard(lock_);
  std::vector<std::shared_ptr<CurlConnectionCache>>& idle = idle_[origin];
  if (idle.size() < kMaxIdlePerOrigin) idle.push_back(std::move(cache));
}

}  // namespace platform::inet
