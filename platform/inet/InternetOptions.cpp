// InternetQueryOptionW and InternetSetOptionW over the settings of handles and of the process.
#include "platform/inet/InternetOptions.h"

#include <cstring>
#include <vector>

#include "platform/inet/CookieJar.h"
#include "platform/inet/HttpHeaders.h"
#include "platform/inet/HttpRequest.h"
#include "platform/inet/InternetBuffers.h"
#include "platform/inet/InternetProcess.h"
#include "platform/inet/InternetSession.h"
#include "platform/inet/WinInet.h"
#include "platform/types/LastError.h"

namespace {

using platform::inet::HandleKind;
using platform::inet::InternetObject;
using platform::inet::InternetOptions;

// The SECURITY_FLAG_* bits a caller may set: the ones that relax a check.
constexpr DWORD kSettableSecurityFlags = SECURITY_FLAG_IGNORE_REVOCATION | SECURITY_FLAG_IGNORE_UNKNOWN_CA |
                                         SECURITY_FLAG_IGNORE_WRONG_USAGE | SECURITY_FLAG_IGNORE_CERT_CN_INVALID |
                                         SECURITY_FLAG_IGNORE_CERT_DATE_INVALID;

// The settings of a handle, or of the process for a null handle.
class OptionTarget {
 public:
  explicit OptionTarget(std::shared_ptr<InternetObject> object) : object_(std::move(object)) {}

  InternetObject* Object() const { return object_.get(); }
  bool Is(HandleKind kind) const { return object_ != nullptr && object_->Kind() == kind; }
  InternetOptions Get() const { return object_ != nullptr ? object_->Options() : platform::inet::ProcessOptions(); }
  void Set(const InternetOptions& options) const {
    if (object_ != nullptr) {
      object_->SetOptions(options);
    } else {
      platform::inet::SetProcessOptions(options);
    }
  }
  // The session a handle belongs to, or null.
  platform::inet::SessionObject* Session() const {
    for (InternetObject* object = object_.get(); object != nullptr; object = object->Parent().get()) {
      if (object->Kind() == HandleKind::kSession) return static_cast<platform::inet::SessionObject*>(object);
    }
    return nullptr;
  }
  platform::inet::RequestObject* Request() const {
    return Is(HandleKind::kRequest) ? static_cast<platform::inet::RequestObject*>(object_.get()) : nullptr;
  }

 private:
  std::shared_ptr<InternetObject> object_;
};

DWORD* TimeSetting(InternetOptions& options, DWORD option) {
  switch (option) {
    case INTERNET_OPTION_CONNECT_TIMEOUT:
      return &options.connectTimeout;
    case INTERNET_OPTION_CONNECT_RETRIES:
      return &options.connectRetries;
    case INTERNET_OPTION_SEND_TIMEOUT:
      return &options.sendTimeout;
    case INTERNET_OPTION_RECEIVE_TIMEOUT:
      return &options.receiveTimeout;
    case INTERNET_OPTION_DATA_SEND_TIMEOUT:
      return &options.dataSendTimeout;
    case INTERNET_OPTION_DATA_RECEIVE_TIMEOUT:
      return &options.dataReceiveTimeout;
    default:
      return nullptr;
  }
}

std::u16string* TextSetting(InternetOptions& options, DWORD option) {
  switch (option) {
    case INTERNET_OPTION_USERNAME:
      return &options.userName;
    case INTERNET_OPTION_PASSWORD:
      return &options.password;
    case INTERNET_OPTION_PROXY_USERNAME:
      return &options.proxyUserName;
    case INTERNET_OPTION_PROXY_PASSWORD:
      return &options.proxyPassword;
    default:
      return nullptr;
  }
}

BOOL QueryProxy(const platform::inet::ProxyConfig& proxy, LPVOID buffer, LPDWORD length) {
  const std::u16string& list = proxy.ProxyText();
  const std::u16string& bypass = proxy.BypassText();
  const DWORD needed =
      static_cast<DWORD>(sizeof(INTERNET_PROXY_INFO) + (list.size() + 1 + bypass.size() + 1) * sizeof(WCHAR));
  if (buffer == nullptr || *length < needed) {
    *length = needed;
    return platform::inet::Fail(ERROR_INSUFFICIENT_BUFFER);
  }
  auto* info = static_cast<INTERNET_PROXY_INFO*>(buffer);
  WCHAR* text = reinterpret_cast<WCHAR*>(info + 1);
  std::memcpy(text, list.c_str(), (list.size() + 1) * sizeof(WCHAR));
  WCHAR* bypassText = text + list.size() + 1;
  std::memcpy(bypassText, bypass.c_str(), (bypass.size() + 1) * sizeof(WCHAR));
  // A pre-configured choice is answered as what it comes to, as the system's settings are.
  const DWORD access = proxy.AccessType() != INTERNET_OPEN_TYPE_PRECONFIG ? proxy.AccessType()
                       : list.empty()                                   ? INTERNET_OPEN_TYPE_DIRECT
                                                                        : INTERNET_OPEN_TYPE_PROXY;
  info->dwAccessType = access;
  info->lpszProxy = list.empty() ? nullptr : text;
  info->lpszProxyBypass = bypass.empty() ? nullptr : bypassText;
  *length = needed;
  return TRUE;
}

BOOL QueryDword(DWORD value, LPVOID buffer, LPDWORD length) {
  return platform::inet::CopyValueOut(&value, sizeof value, buffer, length);
}

BOOL QueryText(const std::u16string& text, LPVOID buffer, LPDWORD length) {
  using platform::inet::SizeUnit;
  return platform::inet::CopyStringOut(text, buffer, length, SizeUnit::kBytes, SizeUnit::kChars);
}

BOOL Query(const OptionTarget& target, DWORD option, LPVOID buffer, LPDWORD length) {
  using platform::inet::Fail;
  InternetOptions options = target.Get();
  if (DWORD* setting = TimeSetting(options, option)) return QueryDword(*setting, buffer, length);
  if (std::u16string* text = TextSetting(options, option)) {
    if (target.Object() == nullptr) return Fail(ERROR_INTERNET_INCORRECT_HANDLE_TYPE);
    return QueryText(*text, buffer, length);
  }
  platform::inet::RequestObject* request = target.Request();
  platform::inet::SessionObject* session = target.Session();
  switch (option) {
    case INTERNET_OPTION_VERSION:
    case INTERNET_OPTION_HTTP_VERSION: {
      const INTERNET_VERSION_INFO version{1, option == INTERNET_OPTION_VERSION ? 2u : 1u};
      return platform::inet::CopyValueOut(&version, sizeof version, buffer, length);
    }
    case INTERNET_OPTION_CONNECTED_STATE:
      return QueryDword(platform::inet::ConnectedState(), buffer, length);
    case INTERNET_OPTION_PROXY:
      if (target.Object() != nullptr && session == nullptr) return Fail(ERROR_INTERNET_INCORRECT_HANDLE_TYPE);
      return QueryProxy(session != nullptr ? session->Proxy() : platform::inet::ProcessProxy(), buffer, length);
    default:
      break;
  }
  InternetObject* object = target.Object();
  if (object == nullptr) {
    const bool known = option == INTERNET_OPTION_CALLBACK || option == INTERNET_OPTION_HANDLE_TYPE ||
                       option == INTERNET_OPTION_CONTEXT_VALUE || option == INTERNET_OPTION_USER_AGENT ||
                       option == INTERNET_OPTION_URL || option == INTERNET_OPTION_SECURITY_FLAGS;
    return Fail(known ? ERROR_INTERNET_INCORRECT_HANDLE_TYPE : ERROR_INTERNET_INVALID_OPTION);
  }
  switch (option) {
    case INTERNET_OPTION_CALLBACK: {
      const INTERNET_STATUS_CALLBACK callback = object->Callback();
      return platform::inet::CopyValueOut(&callback, sizeof callback, buffer, length);
    }
    case INTERNET_OPTION_HANDLE_TYPE:
      return QueryDword(object->Kind() == HandleKind::kSession   ? INTERNET_HANDLE_TYPE_INTERNET
                        : object->Kind() == HandleKind::kConnect ? INTERNET_HANDLE_TYPE_CONNECT_HTTP
                                                                 : INTERNET_HANDLE_TYPE_HTTP_REQUEST,
                        buffer, length);
    case INTERNET_OPTION_CONTEXT_VALUE: {
      const DWORD_PTR context = object->Context();
      return platform::inet::CopyValueOut(&context, sizeof context, buffer, length);
    }
    case INTERNET_OPTION_USER_AGENT:
      return QueryText(session->Agent(), buffer, length);
    case INTERNET_OPTION_URL:
      if (request == nullptr) return Fail(ERROR_INTERNET_INCORRECT_HANDLE_TYPE);
      return QueryText(request->Url(), buffer, length);
    case INTERNET_OPTION_SECURITY_FLAGS:
      if (request == nullptr) return Fail(ERROR_INTERNET_INCORRECT_HANDLE_TYPE);
      return QueryDword(options.securityFlags |
                            (request->Secure() ? SECURITY_FLAG_SECURE | SECURITY_FLAG_STRENGTH_STRONG : 0),
                        buffer, length);
    default:
      return Fail(ERROR_INTERNET_INVALID_OPTION);
  }
}

// A string value of InternetSetOptionW: its length is in characters and it may end at a NUL before that.
std::u16string TextValue(LPVOID buffer, DWORD length) {
  return std::u16string(platform::inet::WideArgument(static_cast<LPCWSTR>(buffer), length));
}

BOOL SetProxy(const OptionTarget& target, LPVOID buffer, DWORD length) {
  using namespace platform::inet;
  if (target.Object() != nullptr && !target.Is(HandleKind::kSession)) return Fail(ERROR_INTERNET_INCORRECT_HANDLE_TYPE);
  if (buffer == nullptr || length < sizeof(INTERNET_PROXY_INFO)) return Fail(ERROR_INTERNET_BAD_OPTION_LENGTH);
  const auto* info = static_cast<const INTERNET_PROXY_INFO*>(buffer);
  ProxyConfig proxy;
  switch (info->dwAccessType) {
    case INTERNET_OPEN_TYPE_DIRECT:
      proxy = ProxyConfig::Direct();
      break;
    case INTERNET_OPEN_TYPE_PROXY:
      if (info->lpszProxy == nullptr) return Fail(ERROR_INVALID_PARAMETER);
      proxy = ProxyConfig::Named(info->lpszProxy, WideOrEmpty(info->lpszProxyBypass));
      break;
    case INTERNET_OPEN_TYPE_PRECONFIG:
      proxy = ProxyConfig::FromEnvironment();
      break;
    default:
      return Fail(ERROR_INVALID_PARAMETER);
  }
  if (SessionObject* session = target.Session()) {
    session->SetProxy(std::move(proxy));
  } else {
    SetProcessProxy(std::move(proxy));
  }
  return TRUE;
}

BOOL SetConnected(const OptionTarget& target, LPVOID buffer, DWORD length) {
  using namespace platform::inet;
  if (target.Object() != nullptr) return Fail(ERROR_INTERNET_INCORRECT_HANDLE_TYPE);
  if (buffer == nullptr || length < sizeof(INTERNET_CONNECTED_INFO)) return Fail(ERROR_INTERNET_BAD_OPTION_LENGTH);
  const DWORD state = static_cast<const INTERNET_CONNECTED_INFO*>(buffer)->dwConnectedState;
  if (state != INTERNET_STATE_CONNECTED && state != INTERNET_STATE_DISCONNECTED_BY_USER) {
    return Fail(ERROR_INVALID_PARAMETER);
  }
  SetConnectedState(state);
  return TRUE;
}

BOOL Set(const OptionTarget& target, DWORD option, LPVOID buffer, DWORD length) {
  using namespace platform::inet;
  InternetOptions options = target.Get();
  if (DWORD* setting = TimeSetting(options, option)) {
    if (buffer == nullptr || length < sizeof(DWORD)) return Fail(ERROR_INTERNET_BAD_OPTION_LENGTH);
    std::memcpy(setting, buffer, sizeof(DWORD));
    target.Set(options);
    return TRUE;
  }
  if (std::u16string* text = TextSetting(options, option)) {
    if (target.Object() == nullptr) return Fail(ERROR_INTERNET_INCORRECT_HANDLE_TYPE);
    *text = TextValue(buffer, length);
    target.Set(options);
    return TRUE;
  }
  switch (option) {
    case INTERNET_OPTION_PROXY:
      return SetProxy(target, buffer, length);
    case INTERNET_OPTION_CONNECTED_STATE:
      return SetConnected(target, buffer, length);
    case INTERNET_OPTION_END_BROWSER_SESSION:
      CookieJar::Instance().EndSession();
      return TRUE;
    case INTERNET_OPTION_SETTINGS_CHANGED:
    case INTERNET_OPTION_REFRESH:
      // The settings are read when a session opens; there is nothing cached to refresh.
      return TRUE;
    case INTERNET_OPTION_USER_AGENT:
      if (!target.Is(HandleKind::kSession)) return Fail(ERROR_INTERNET_INCORRECT_HANDLE_TYPE);
      if (!IsHeaderValueText(TextValue(buffer, length))) return Fail(ERROR_INVALID_PARAMETER);
      target.Session()->SetAgent(TextValue(buffer, length));
      return TRUE;
    case INTERNET_OPTION_CONTEXT_VALUE:
      if (target.Object() == nullptr) return Fail(ERROR_INTERNET_INCORRECT_HANDLE_TYPE);
      if (buffer == nullptr || length != sizeof(DWORD_PTR)) return Fail(ERROR_INTERNET_BAD_OPTION_LENGTH);
      target.Object()->SetContext(*static_cast<const DWORD_PTR*>(buffer));
      return TRUE;
    case INTERNET_OPTION_SECURITY_FLAGS:
      if (target.Request() == nullptr) return Fail(ERROR_INTERNET_INCORRECT_HANDLE_TYPE);
      if (buffer == nullptr || length < sizeof(DWORD)) return Fail(ERROR_INTERNET_BAD_OPTION_LENGTH);
      options.securityFlags = *static_cast<const DWORD*>(buffer) & kSettableSecurityFlags;
      target.Set(options);
      return TRUE;
    case INTERNET_OPTION_URL:
    case INTERNET_OPTION_HANDLE_TYPE:
    case INTERNET_OPTION_VERSION:
    case INTERNET_OPTION_HTTP_VERSION:
    case INTERNET_OPTION_CALLBACK:
      return Fail(ERROR_INTERNET_OPTION_NOT_SETTABLE);
    default:
      return Fail(ERROR_INTERNET_INVALID_OPTION);
  }
}

// The handle's object, or null for the process; false with ERROR_INVALID_HANDLE for a handle that is not open.
bool ResolveTarget(HINTERNET handle, std::shared_ptr<InternetObject>* object) {
  if (handle == nullptr) return true;
  *object = platform::inet::HandleTable::Instance().Find(handle);
  if (*object == nullptr) platform::inet::Fail(ERROR_INVALID_HANDLE);
  return *object != nullptr;
}

}  // namespace

BOOL InternetQueryOptionW(HINTERNET handle, DWORD option, LPVOID buffer, LPDWORD bufferLength) {
  if (bufferLength == nullptr) return platform::inet::Fail(ERROR_INVALID_PARAMETER);
  std::shared_ptr<InternetObject> object;
  if (!ResolveTarget(handle, &object)) return FALSE;
  const BOOL done = Query(OptionTarget(std::move(object)), option, buffer, bufferLength);
  if (done) SetLastError(ERROR_SUCCESS);
  return done;
}

BOOL InternetSetOptionW(HINTERNET handle, DWORD option, LPVOID buffer, DWORD bufferLength) {
  std::shared_ptr<InternetObject> object;
  if (!ResolveTarget(handle, &object)) return FALSE;
  const BOOL done = Set(OptionTarget(std::move(object)), option, buffer, bufferLength);
  if (done) SetLastError(ERROR_SUCCESS);
  return done;
}
