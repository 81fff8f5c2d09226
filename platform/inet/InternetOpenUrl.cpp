// InternetOpenUrlW: a GET request for a whole URL, sent at once, on a connection of its own that has no handle.
#include <new>

#include "platform/inet/HttpRequest.h"
#include "platform/inet/InternetBuffers.h"
#include "platform/inet/UrlCrack.h"
#include "platform/inet/WinInet.h"
#include "platform/types/LastError.h"

HINTERNET InternetOpenUrlW(HINTERNET session, LPCWSTR url, LPCWSTR headers, DWORD headersLength, DWORD flags,
                           DWORD_PTR context) {
  using namespace platform::inet;
  const std::shared_ptr<SessionObject> owner = FindHandle<SessionObject>(session, HandleKind::kSession);
  if (owner == nullptr) return nullptr;
  if (url == nullptr) {
    Fail(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  UrlParts parts;
  DWORD error = SplitUrl(url, &parts);
  if (error == ERROR_SUCCESS && parts.scheme != INTERNET_SCHEME_HTTP && parts.scheme != INTERNET_SCHEME_HTTPS) {
    error = ERROR_INTERNET_UNRECOGNIZED_SCHEME;
  }
  if (error != ERROR_SUCCESS) {
    Fail(error);
    return nullptr;
  }
  std::shared_ptr<RequestObject> request;
  HINTERNET handle = nullptr;
  error = GuardAllocation([&] {
    const auto connection =
        std::make_shared<ConnectObject>(owner, std::u16string(parts.host), parts.port, context);
    InternetOptions options = connection->Options();
    if (!parts.userName.empty()) {
      options.userName = std::u16string(parts.userName);
      options.password = std::u16string(parts.password);
    }
    connection->SetOptions(options);
    RequestSetup setup;
    setup.object = std::u16string(parts.path) + std::u16string(parts.extra);
    setup.flags = flags | (parts.scheme == INTERNET_SCHEME_HTTPS ? INTERNET_FLAG_SECURE : 0);
    request = std::make_shared<RequestObject>(owner, connection, std::move(setup), context);
    handle = RegisterNewHandle(request);
    if (handle == nullptr) return GetLastError();
    return request->Send(HeaderArgument(headers, headersLength), nullptr, 0);
  });
  if (handle == nullptr) {
    Fail(error);
    return nullptr;
  }
  const INTERNET_ASYNC_RESULT result{error == ERROR_SUCCESS ? reinterpret_cast<DWORD_PTR>(handle) : 0, error};
  request->RaiseStatus(INTERNET_STATUS_REQUEST_COMPLETE, &result, sizeof result);
  if (error != ERROR_SUCCESS) {
    InternetCloseHandle(handle);
    Fail(error);
    return nullptr;
  }
  SetLastError(ERROR_SUCCESS);
  return handle;
}
