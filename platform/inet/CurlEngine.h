// libcurl as the Internet functions use it: the process-wide start-up, owners of libcurl's handles, the DNS and TLS
// session cache a session shares between its transfers, and the connection caches (multi handles) a session lends
// to its requests so that successive requests to a server go over the same connection.
#pragma once

#include <curl/curl.h>

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace platform::inet {

// Runs libcurl's global set-up once per process, before the first handle is made; false when it failed.
bool EnsureCurlReady();

struct CurlEasyDeleter {
  void operator()(CURL* easy) const { curl_easy_cleanup(easy); }
};
using CurlEasy = std::unique_ptr<CURL, CurlEasyDeleter>;

struct CurlListDeleter {
  void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
using CurlList = std::unique_ptr<curl_slist, CurlListDeleter>;

// DNS answers and TLS sessions shared by the transfers of one Internet session, which may run on any thread.
class CurlShare {
 public:
  CurlShare();
  ~CurlShare();
  CurlShare(const CurlShare&) = delete;
  CurlShare& operator=(const CurlShare&) = delete;

  CURLSH* Get() const { return share_; }

 private:
  static void Lock(CURL* easy, curl_lock_data data, curl_lock_access access, void* self);
  static void Unlock(CURL* easy, curl_lock_data data, void* self);

  CURLSH* share_;
  // One lock for each kind of data libcurl shares, as libcurl asks.
  std::mutex locks_[CURL_LOCK_DATA_LAST];
};

// Hears of the sockets a connection cache opens and closes while a transfer runs on it.
class SocketObserver {
 public:
  virtual void OnSocketOpened(const curl_sockaddr& address) = 0;
  virtual void OnSocketClosed() = 0;

 protected:
  ~SocketObserver() = default;
};

// A libcurl multi handle and the connections it keeps open between transfers. One transfer runs on it at a time.
class CurlConnectionCache {
 public:
  CurlConnectionCache();
  ~CurlConnectionCache();
  CurlConnectionCache(const CurlConnectionCache&) = delete;
  CurlConnectionCache& operator=(const CurlConnectionCache&) = delete;

  CURLM* Multi() const { return multi_; }
  // Points the easy handle's socket callbacks at this cache: libcurl keeps them with each connection, which may
  // outlive the transfer that opened it, so they must not point at the transfer.
  void Adopt(CURL* easy);
  void SetObserver(SocketObserver* observer) { observer_.store(observer); }
  // Does the work libcurl has for the transfer; returns its result once it is done.
  std::optional<CURLcode> Perform(CURL* easy);
  // Waits up to waitMs for the network.
  void Wait(int waitMs);

 private:
  static curl_socket_t OpenSocket(void* self, curlsocktype purpose, curl_sockaddr* address);
  static int CloseSocket(void* self, curl_socket_t socket);

  CURLM* multi_;
  std::atomic<SocketObserver*> observer_{nullptr};
};

// The connection caches of one Internet session that no request uses at the moment, by origin
// ("scheme://host:port"): a request takes the cache of its origin and gives it back when it is done.
class CurlConnectionPool {
 public:
  // The most idle caches kept per origin; more are dropped with their connections.
  static constexpr size_t kMaxIdlePerOrigin = 4;

  std::shared_ptr<CurlConnectionCache> Acquire(const std::string& origin);
  void Release(const std::string& origin, std::shared_ptr<CurlConnectionCache> cache);

 private:
  // Guards idle_.
  std::mutex lock_;
  std::map<std::string, std::vector<std::shared_ptr<CurlConnectionCache>>> idle_;
};

}  // namespace platform::inet
