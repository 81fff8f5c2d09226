// Which proxy a session's requests go through: none, the one the environment names (the pre-configured access
// type), or a list given to InternetOpenW with its bypass list. Loopback servers are always reached directly.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/types/BaseTypes.h"

namespace platform::inet {

class ProxyConfig {
 public:
  static ProxyConfig Direct();
  // http_proxy, https_proxy, all_proxy (or HTTPS_PROXY, ALL_PROXY) and no_proxy (or NO_PROXY), as libcurl and
  // other Linux programs read them.
  static ProxyConfig FromEnvironment();
  // A proxy list ("host:port" for every scheme, or "http=host:port https=host:port", entries separated by blanks or
  // ';') and a bypass list (names with '*' wildcards and "<local>" for names without a dot, separated likewise).
  static ProxyConfig Named(std::u16string_view proxies, std::u16string_view bypass);

  DWORD AccessType() const { return accessType_; }
  // The proxy and bypass lists in the form InternetOpenW takes them; for the environment, the lists it names
  // ("http=URL;https=URL", and each no_proxy domain with its sub-domains).
  const std::u16string& ProxyText() const { return proxyText_; }
  const std::u16string& BypassText() const { return bypassText_; }
  // The proxy URL for a request to host with that scheme ("http" or "https"), or empty for a direct connection.
  std::string ProxyFor(std::string_view scheme, std::string_view host) const;

 private:
  bool Bypassed(std::string_view host) const;

  DWORD accessType_ = 0;
  std::u16string proxyText_;
  std::u16string bypassText_;
  std::string httpProxy_;
  std::string httpsProxy_;
  // Lower-case patterns with '*' wildcards.
  std::vector<std::string> bypass_;
  bool bypassLocal_ = false;
};

}  // namespace platform::inet
