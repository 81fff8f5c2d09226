#include "platform/inet/CurlEngine.h"

#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <iterator>
#include <new>

#include "platform/kernel/Clock.h"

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

CurlConnectionPool& CurlConnectionPool::Process() {
  static CurlConnectionPool process(true);
  return process;
}

CurlConnectionPool::~CurlConnectionPool() {
  if (process_) return;
  for (auto& [key, caches] : idle_) {
    for (Idle& idle : caches) Process().Put(key, std::move(idle));
  }
}

std::shared_ptr<CurlConnectionCache> CurlConnectionPool::Acquire(const std::string& key) {
  if (std::shared_ptr<CurlConnectionCache> cache = Take(key)) return cache;
  if (!process_) {
    if (std::shared_ptr<CurlConnectionCache> cache = Process().Take(key)) return cache;
  }
  return std::make_shared<CurlConnectionCache>();
}

void CurlConnectionPool::Release(const std::string& key, std::shared_ptr<CurlConnectionCache> cache) {
  cache->SetObserver(nullptr);
  Put(key, Idle{std::move(cache), GetTickCount64()});
}

std::shared_ptr<CurlConnectionCache> CurlConnectionPool::Take(const std::string& key) {
  std::vector<Idle> dropped;
  std::lock_guard<std::mutex> guard(lock_);
  if (process_) DropExpiredLocked(GetTickCount64(), &dropped);
  const auto found = idle_.find(key);
  if (found == idle_.end()) return nullptr;
  std::shared_ptr<CurlConnectionCache> cache = std::move(found->second.back().cache);
  found->second.pop_back();
  if (found->second.empty()) idle_.erase(found);
  --idleCount_;
  return cache;
}

void CurlConnectionPool::Put(const std::string& key, Idle idle) {
  // Caches dropped here close their connections once the lock is let go.
  std::vector<Idle> dropped;
  std::lock_guard<std::mutex> guard(lock_);
  if (process_) DropExpiredLocked(GetTickCount64(), &dropped);
  std::vector<Idle>& caches = idle_[key];
  if (caches.size() >= kMaxIdlePerKey) {
    dropped.push_back(std::move(caches.front()));
    caches.erase(caches.begin());
    --idleCount_;
  }
  caches.push_back(std::move(idle));
  ++idleCount_;
  if (!process_ || idleCount_ <= kMaxIdleInProcess) return;
  auto oldest = idle_.begin();
  for (auto entry = idle_.begin(); entry != idle_.end(); ++entry) {
    if (entry->second.front().since < oldest->second.front().since) oldest = entry;
  }
  dropped.push_back(std::move(oldest->second.front()));
  oldest->second.erase(oldest->second.begin());
  if (oldest->second.empty()) idle_.erase(oldest);
  --idleCount_;
}

void CurlConnectionPool::DropExpiredLocked(ULONGLONG now, std::vector<Idle>* dropped) {
  for (auto entry = idle_.begin(); entry != idle_.end();) {
    std::vector<Idle>& caches = entry->second;
    const auto kept = std::stable_partition(caches.begin(), caches.end(),
                                            [now](const Idle& idle) { return now - idle.since < kMaxProcessIdleMs; });
    for (auto expired = kept; expired != caches.end(); ++expired) dropped->push_back(std::move(*expired));
    idleCount_ -= static_cast<size_t>(caches.end() - kept);
    caches.erase(kept, caches.end());
    entry = caches.empty() ? idle_.erase(entry) : std::next(entry);
  }
}

std::string PoolKey(const PoolKeyParts& parts) {
  std::string key = std::string(parts.secure ? "https://" : "http://") + parts.host + ":" + std::to_string(parts.port);
  key += " proxy=" + parts.proxy;
  if (parts.secure) {
    key += std::string(" peer=") + (parts.verifyPeer ? "1" : "0") + " host=" + (parts.verifyHost ? "1" : "0") +
           " ca=" + parts.caFile;
  }
  return key;
}

}  // namespace platform::inet
