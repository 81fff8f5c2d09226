// The object behind a session handle (InternetOpenW): the agent name and the proxy choice, and the
// resources its requests share: the DNS and TLS session cache, the pool of kept-alive connections and the cookie
// jar (the process's unless the session was given one of its own).
#pragma once

#include <memory>
#include <mutex>
#include <string>

#include "platform/inet/CookieJar.h"
#include "platform/inet/CurlEngine.h"
#include "platform/inet/InternetHandles.h"
#include "platform/inet/InternetProxy.h"

namespace platform::inet {

class SessionObject : public InternetObject {
 public:
  SessionObject(std::u16string agent, ProxyConfig proxy);

  std::u16string Agent() const;
  void SetAgent(std::u16string agent);
  ProxyConfig Proxy() const;
  void SetProxy(ProxyConfig proxy);
  CURLSH* Share() const { return share_.Get(); }
  CurlConnectionPool& Pool() { return pool_; }
  std::shared_ptr<CookieJar> Jar() const;
  void SetJar(std::shared_ptr<CookieJar> jar);

 private:
  CurlShare share_;
  CurlConnectionPool pool_;
  // Guards agent_, proxy_ and jar_.
  mutable std::mutex lock_;
  std::u16string agent_;
  ProxyConfig proxy_;
  std::shared_ptr<CookieJar> jar_;
};

}  // namespace platform::inet
