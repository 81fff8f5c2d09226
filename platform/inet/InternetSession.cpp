#include "platform/inet/InternetSession.h"

#include <new>

#include "platform/inet/HttpHeaders.h"
#include "platform/inet/InternetBuffers.h"
#include "platform/inet/InternetProcess.h"
#include "platform/inet/WinInet.h"
#include "platform/types/ErrorCodes.h"
#include "platform/types/LastError.h"

namespace platform::inet {

SessionObject::SessionObject(std::u16string agent, ProxyConfig proxy)
    : InternetObject(HandleKind::kSession, nullptr, 0), agent_(std::move(agent)), proxy_(std::move(proxy)) {}

std::u16string SessionObject::Agent() const {
  std::lock_guard<std::mutex> guard(lock_);
  return agent_;
}

void SessionObject::SetAgent(std::u16string agent) {
  std::lock_guard<std::mutex> guard(lock_);
  agent_ = std::move(agent);
}

ProxyConfig SessionObject::Proxy() const {
  std::lock_guard<std::mutex> guard(lock_);
  return proxy_;
}

void SessionObject::SetProxy(ProxyConfig proxy) {
  std::lock_guard<std::mutex> guard(lock_);
  proxy_ = std::move(proxy);
}

std::shared_ptr<CookieJar> SessionObject::Jar() const {
  std::lock_guard<std::mutex> guard(lock_);
  // The process's jar lives as long as the process: it is handed out without an owner.
  return jar_ ? jar_ : std::shared_ptr<CookieJar>(std::shared_ptr<CookieJar>(), &CookieJar::Instance());
}

void SessionObject::SetJar(std::shared_ptr<CookieJar> jar) {
  std::lock_guard<std::mutex> guard(lock_);
  jar_ = std::move(jar);
}

bool SetSessionCookieJar(HINTERNET session, std::shared_ptr<CookieJar> jar) {
  const std::shared_ptr<SessionObject> owner = FindHandle<SessionObject>(session, HandleKind::kSession);
  if (!owner) return false;
  owner->SetJar(std::move(jar));
  return true;
}

}  // namespace platform::inet

// The flags (INTERNET_FLAG_ASYNC, INTERNET_FLAG_OFFLINE) change nothing: every call completes before it returns.
HINTERNET InternetOpenW(LPCWSTR agent, DWORD accessType, LPCWSTR proxy, LPCWSTR proxyBypass, DWORD) {
  using namespace platform::inet;
  if (!EnsureCurlReady()) {
    Fail(ERROR_INTERNET_INTERNAL_ERROR);
    return nullptr;
  }
  // The agent becomes the User-Agent header of every request.
  if (!IsHeaderValueText(WideOrEmpty(agent))) {
    Fail(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  ProxyConfig proxyConfig;
  switch (accessType) {
    case INTERNET_OPEN_TYPE_PRECONFIG:
    case INTERNET_OPEN_TYPE_PRECONFIG_WITH_NO_AUTOPROXY:
      proxyConfig = ProcessProxy();
      break;
    case INTERNET_OPEN_TYPE_DIRECT:
      proxyConfig = ProxyConfig::Direct();
      break;
    case INTERNET_OPEN_TYPE_PROXY:
      if (proxy == nullptr || *proxy == u'\0') {
        Fail(ERROR_INVALID_PARAMETER);
        return nullptr;
      }
      proxyConfig = ProxyConfig::Named(proxy, WideOrEmpty(proxyBypass));
      break;
    default:
      Fail(ERROR_INVALID_PARAMETER);
      return nullptr;
  }
  try {
    const auto session = std::make_shared<SessionObject>(WideOrEmpty(agent), std::move(proxyConfig));
    HINTERNET handle = RegisterNewHandle(session);
    if (handle != nullptr) SetLastError(ERROR_SUCCESS);
    return handle;
  } catch (const std::bad_alloc&) {
    Fail(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
}
