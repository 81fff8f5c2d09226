// libcurl as the Internet functions use it: the process-wide start-up, owners of libcurl's handles, the DNS and TLS
// session cache a session shares between its transfers, and the connection caches (multi handles) lent to requests
// so that successive requests to a server go over the same connection, within a session and, once a session is
// closed, for the sessions the process opens after it.
#pragma once

#include <curl/curl.h>

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/types/BaseTypes.h"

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

// Connection caches that no request uses at the moment, by pool key (PoolKey): a request takes a cache of its key
// and gives it back when it is done. A session has a pool of its own, so that sessions open at the same time keep
// their own connections; it looks in the process pool when it has none of a key, and hands what it kept over to the
// process pool when it ends, so that the next session to the same server goes on over the same connection.
class CurlConnectionPool {
 public:
  // The most idle caches kept per key; more are dropped with their connections.
  static constexpr size_t kMaxIdlePerKey = 4;
  // The most idle caches the process pool keeps in all; the longest idle go first.
  static constexpr size_t kMaxIdleInProcess = 32;
  // How long the process pool keeps a cache that nobody takes, in milliseconds of the platform clock.
  static constexpr ULONGLONG kMaxProcessIdleMs = 60 * 1000;

  // The pool of the process, which the pools of sessions fall back on.
  static CurlConnectionPool& Process();

  CurlConnectionPool() = default;
  ~CurlConnectionPool();
  CurlConnectionPool(const CurlConnectionPool&) = delete;
  CurlConnectionPool& operator=(const CurlConnectionPool&) = delete;

  std::shared_ptr<CurlConnectionCache> Acquire(const std::string& key);
  void Release(const std::string& key, std::shared_ptr<CurlConnectionCache> cache);

 private:
  struct Idle {
    std::shared_ptr<CurlConnectionCache> cache;
    ULONGLONG since;
  };

  explicit CurlConnectionPool(bool process) : process_(process) {}
  std::shared_ptr<CurlConnectionCache> Take(const std::string& key);
  void Put(const std::string& key, Idle idle);
  // Moves the caches idle longer than kMaxProcessIdleMs (or from a later time: the clock was set back) to dropped.
  void DropExpiredLocked(ULONGLONG now, std::vector<Idle>* dropped);

  const bool process_ = false;
  // Guards idle_ and idleCount_.
  std::mutex lock_;
  std::map<std::string, std::vector<Idle>> idle_;
  size_t idleCount_ = 0;
};

// The key under which a connection may serve a request: scheme, server and port, the proxy, and every TLS setting
// that decides whether a connection may be trusted, so that a connection opened with the checks relaxed never serves
// a request that wants them.
struct PoolKeyParts {
  bool secure = false;
  std::string host;
  unsigned port = 0;
  std::string proxy;
  bool verifyPeer = true;
  bool verifyHost = true;
  std::string caFile;
};
std::string PoolKey(const PoolKeyParts& parts);

}  // namespace platform::inet
