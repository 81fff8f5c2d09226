#include "platform/inet/InternetProxy.h"

#include <cstdlib>

#include "platform/inet/InternetBuffers.h"
#include "platform/inet/WinInetTypes.h"
#include "platform/types/WideString.h"

namespace platform::inet {

namespace {

std::vector<std::string> SplitList(std::string_view text, std::string_view separators) {
  std::vector<std::string> items;
  size_t start = 0;
  while (start <= text.size()) {
    const size_t end = text.find_first_of(separators, start);
    const std::string_view item = text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
    if (!item.empty()) items.emplace_back(item);
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  return items;
}

std::string ProxyUrl(std::string_view entry) {
  if (entry.empty() || entry.find("://") != std::string_view::npos) return std::string(entry);
  return "http://" + std::string(entry);
}

std::string Environment(const char* name) {
  const char* value = std::getenv(name);
  return value == nullptr ? std::string() : std::string(value);
}

std::string FirstEnvironment(std::initializer_list<const char*> names) {
  for (const char* name : names) {
    std::string value = Environment(name);
    if (!value.empty()) return value;
  }
  return {};
}

// '*' stands for any run of characters; everything else matches itself.
bool WildcardMatch(std::string_view pattern, std::string_view text) {
  if (pattern.empty()) return text.empty();
  if (pattern.front() == '*') {
    for (size_t skip = 0; skip <= text.size(); ++skip) {
      if (WildcardMatch(pattern.substr(1), text.substr(skip))) return true;
    }
    return false;
  }
  return !text.empty() && pattern.front() == text.front() && WildcardMatch(pattern.substr(1), text.substr(1));
}

// The proxies as a list of the kind InternetOpenW takes: "http=URL;https=URL", a scheme without proxy left out.
std::string SchemeList(const std::string& http, const std::string& https) {
  std::string list = http.empty() ? std::string() : "http=" + http;
  if (!https.empty()) list += (list.empty() ? "https=" : ";https=") + https;
  return list;
}

std::string JoinList(const std::vector<std::string>& items) {
  std::string list;
  for (const std::string& item : items) list += (list.empty() ? "" : ";") + item;
  return list;
}

bool IsLoopback(std::string_view host) {
  return host == "localhost" || (host.size() > 10 && host.substr(host.size() - 10) == ".localhost") ||
         host.substr(0, 4) == "127." || host == "::1" || host == "[::1]";
}

}  // namespace

ProxyConfig ProxyConfig::Direct() {
  ProxyConfig config;
  config.accessType_ = INTERNET_OPEN_TYPE_DIRECT;
  return config;
}

ProxyConfig ProxyConfig::FromEnvironment() {
  ProxyConfig config;
  config.accessType_ = INTERNET_OPEN_TYPE_PRECONFIG;
  const std::string all = FirstEnvironment({"all_proxy", "ALL_PROXY"});
  config.httpProxy_ = ProxyUrl(FirstEnvironment({"http_proxy"}));
  if (config.httpProxy_.empty()) config.httpProxy_ = ProxyUrl(all);
  config.httpsProxy_ = ProxyUrl(FirstEnvironment({"https_proxy", "HTTPS_PROXY"}));
  if (config.httpsProxy_.empty()) config.httpsProxy_ = ProxyUrl(all);
  for (const std::string& entry : SplitList(LowerAscii(FirstEnvironment({"no_proxy", "NO_PROXY"})), ", ")) {
    if (entry == "*") {
      config.bypass_.push_back("*");
      continue;
    }
    const std::string domain = entry.front() == '.' ? entry.substr(1) : entry;
    config.bypass_.push_back(domain);
    config.bypass_.push_back("*." + domain);
  }
  config.proxyText_ = Utf8ToUtf16(SchemeList(config.httpProxy_, config.httpsProxy_));
  config.bypassText_ = Utf8ToUtf16(JoinList(config.bypass_));
  return config;
}

ProxyConfig ProxyConfig::Named(std::u16string_view proxies, std::u16string_view bypass) {
  ProxyConfig config;
  config.accessType_ = INTERNET_OPEN_TYPE_PROXY;
  config.proxyText_ = std::u16string(proxies);
  config.bypassText_ = std::u16string(bypass);
  for (const std::string& entry : SplitList(Utf16ToUtf8(proxies), " ;")) {
    const size_t equals = entry.find('=');
    if (equals == std::string::npos) {
      if (config.httpProxy_.empty()) config.httpProxy_ = ProxyUrl(entry);
      if (config.httpsProxy_.empty()) config.httpsProxy_ = ProxyUrl(entry);
      continue;
    }
    const std::string scheme = LowerAscii(entry.substr(0, equals));
    if (scheme == "http") config.httpProxy_ = ProxyUrl(entry.substr(equals + 1));
    if (scheme == "https") config.httpsProxy_ = ProxyUrl(entry.substr(equals + 1));
  }
  for (const std::string& entry : SplitList(LowerAscii(Utf16ToUtf8(bypass)), " ;")) {
    if (entry == "<local>") {
      config.bypassLocal_ = true;
    } else {
      config.bypass_.push_back(entry);
    }
  }
  return config;
}

bool ProxyConfig::Bypassed(std::string_view host) const {
  const std::string lower = LowerAscii(host);
  if (IsLoopback(lower)) return true;
  if (bypassLocal_ && lower.find('.') == std::string::npos) return true;
  for (const std::string& pattern : bypass_) {
    if (WildcardMatch(pattern, lower)) return true;
  }
  return false;
}

std::string ProxyConfig::ProxyFor(std::string_view scheme, std::string_view host) const {
  const std::string& proxy = scheme == "https" ? httpsProxy_ : httpProxy_;
  if (proxy.empty() || Bypassed(host)) return {};
  return proxy;
}

}  // namespace platform::inet
