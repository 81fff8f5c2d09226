#include "platform/inet/InternetConnection.h"

#include <new>

#include "platform/inet/InternetBuffers.h"
#include "platform/inet/WinInet.h"
#include "platform/types/ErrorCodes.h"
#include "platform/types/LastError.h"

namespace platform::inet {

ConnectObject::ConnectObject(std::shared_ptr<SessionObject> session, std::u16string server, INTERNET_PORT port,
                             DWORD_PTR context)
    : InternetObject(HandleKind::kConnect, session, context), session_(std::move(session)),
      server_(std::move(server)), port_(port) {}

}  // namespace platform::inet

HINTERNET InternetConnectW(HINTERNET session, LPCWSTR serverName, INTERNET_PORT serverPort, LPCWSTR userName,
                           LPCWSTR password, DWORD service, DWORD, DWORD_PTR context) {
  using namespace platform::inet;
  const std::shared_ptr<SessionObject> owner = FindHandle<SessionObject>(session, HandleKind::kSession);
  if (owner == nullptr) return nullptr;
  if (serverName == nullptr || *serverName == u'\0') {
    Fail(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  if (service != INTERNET_SERVICE_HTTP) {
    Fail(ERROR_INTERNET_UNRECOGNIZED_SCHEME);
    return nullptr;
  }
  try {
    const auto connection = std::make_shared<ConnectObject>(owner, serverName, serverPort, context);
    InternetOptions options = connection->Options();
    if (userName != nullptr && *userName != u'\0') {
      options.userName = userName;
      options.password = WideOrEmpty(password);
    }
    connection->SetOptions(options);
    HINTERNET handle = RegisterNewHandle(connection);
    if (handle != nullptr) SetLastError(ERROR_SUCCESS);
    return handle;
  } catch (const std::bad_alloc&) {
    Fail(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
}
