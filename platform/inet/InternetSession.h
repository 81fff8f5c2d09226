// The object behind a session handle (InternetOpenW): the agent name and the proxy choice, and the
// resources its requests share: the DNS and TLS session cache and the pool of kept-alive connections.
#pragma once

#include <memory>
#include <mutex>
#include <string>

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

 private:
  CurlShare share_;
  CurlConnectionPool pool_;
  // Guards agent_ and proxy_.
  mutable std::mutex lock_;
  std::u16string agent_;
  ProxyConfig proxy_;
};

}  // namespace platform::inet
