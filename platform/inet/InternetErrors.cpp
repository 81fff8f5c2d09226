#include "platform/inet/InternetErrors.h"

#include <curl/curl.h>
#include <openssl/x509_vfy.h>

#include "platform/inet/InternetBuffers.h"
#include "platform/inet/WinInet.h"
#include "platform/system/BuiltinModules.h"
#include "platform/types/ErrorCodes.h"
#include "platform/types/LastError.h"
#include "platform/types/WideString.h"

namespace platform::inet {

namespace {

// The thread's last failure as InternetGetLastResponseInfoW reports it.
struct LastResponse {
  DWORD error = 0;
  std::u16string text;
};

LastResponse& ThreadLastResponse() {
  thread_local LastResponse last;
  return last;
}

struct MessageEntry {
  DWORD code;
  const char16_t* text;
};

// The texts of the Internet functions' message table, each ending with "\r\n" as the system's do.
constexpr MessageEntry kInternetErrorMessages[] = {
    {ERROR_INTERNET_OUT_OF_HANDLES, u"No more Internet handles can be allocated\r\n"},
    {ERROR_INTERNET_TIMEOUT, u"The operation timed out\r\n"},
    {ERROR_INTERNET_EXTENDED_ERROR, u"The server returned extended information\r\n"},
    {ERROR_INTERNET_INTERNAL_ERROR, u"An internal error occurred in the Microsoft Internet extensions\r\n"},
    {ERROR_INTERNET_INVALID_URL, u"The URL is invalid\r\n"},
    {ERROR_INTERNET_UNRECOGNIZED_SCHEME, u"The URL does not use a recognized protocol\r\n"},
    {ERROR_INTERNET_NAME_NOT_RESOLVED, u"The server name or address could not be resolved\r\n"},
    {ERROR_INTERNET_PROTOCOL_NOT_FOUND, u"A protocol with the required capabilities was not found\r\n"},
    {ERROR_INTERNET_INVALID_OPTION, u"The option is invalid\r\n"},
    {ERROR_INTERNET_BAD_OPTION_LENGTH, u"The length is incorrect for the option type\r\n"},
    {ERROR_INTERNET_OPTION_NOT_SETTABLE, u"The option value cannot be set\r\n"},
    {ERROR_INTERNET_SHUTDOWN, u"Microsoft Internet Extension support has been shut down\r\n"},
    {ERROR_INTERNET_INCORRECT_USER_NAME, u"The user name was not allowed\r\n"},
    {ERROR_INTERNET_INCORRECT_PASSWORD, u"The password was not allowed\r\n"},
    {ERROR_INTERNET_LOGIN_FAILURE, u"The login request was denied\r\n"},
    {ERROR_INTERNET_INVALID_OPERATION, u"The requested operation is invalid\r\n"},
    {ERROR_INTERNET_OPERATION_CANCELLED, u"The operation has been canceled\r\n"},
    {ERROR_INTERNET_INCORRECT_HANDLE_TYPE, u"The supplied handle is the wrong type for the requested operation\r\n"},
    {ERROR_INTERNET_INCORRECT_HANDLE_STATE, u"The handle is in the wrong state for the requested operation\r\n"},
    {ERROR_INTERNET_NOT_PROXY_REQUEST, u"The request cannot be made on a Proxy session\r\n"},
    {ERROR_INTERNET_REGISTRY_VALUE_NOT_FOUND, u"The registry value could not be found\r\n"},
    {ERROR_INTERNET_BAD_REGISTRY_PARAMETER, u"The registry parameter is incorrect\r\n"},
    {ERROR_INTERNET_NO_DIRECT_ACCESS, u"Direct Internet access is not available\r\n"},
    {ERROR_INTERNET_NO_CONTEXT, u"No context value was supplied\r\n"},
    {ERROR_INTERNET_NO_CALLBACK, u"No status callback was supplied\r\n"},
    {ERROR_INTERNET_REQUEST_PENDING, u"There are outstanding requests\r\n"},
    {ERROR_INTERNET_INCORRECT_FORMAT, u"The information format is incorrect\r\n"},
    {ERROR_INTERNET_ITEM_NOT_FOUND, u"The requested item could not be found\r\n"},
    {ERROR_INTERNET_CANNOT_CONNECT, u"A connection with the server could not be established\r\n"},
    {ERROR_INTERNET_CONNECTION_ABORTED, u"The connection with the server was terminated abnormally\r\n"},
    {ERROR_INTERNET_CONNECTION_RESET, u"The connection with the server was reset\r\n"},
    {ERROR_INTERNET_FORCE_RETRY, u"The action must be retried\r\n"},
    {ERROR_INTERNET_INVALID_PROXY_REQUEST, u"The proxy request is invalid\r\n"},
    {ERROR_INTERNET_NEED_UI, u"User interaction is required to complete the operation\r\n"},
    {ERROR_INTERNET_HANDLE_EXISTS, u"The handle already exists\r\n"},
    {ERROR_INTERNET_SEC_CERT_DATE_INVALID, u"The date in the certificate is invalid or has expired\r\n"},
    {ERROR_INTERNET_SEC_CERT_CN_INVALID, u"The host name in the certificate is invalid or does not match\r\n"},
    {ERROR_INTERNET_HTTP_TO_HTTPS_ON_REDIR, u"A redirect request will change a non-secure to a secure connection\r\n"},
    {ERROR_INTERNET_HTTPS_TO_HTTP_ON_REDIR, u"A redirect request will change a secure to a non-secure connection\r\n"},
    {ERROR_INTERNET_MIXED_SECURITY, u"Mixed secure and non-secure connections\r\n"},
    {ERROR_INTERNET_CHG_POST_IS_NON_SECURE, u"Changing to non-secure post\r\n"},
    {ERROR_INTERNET_POST_IS_NON_SECURE, u"Data is being posted on a non-secure connection\r\n"},
    {ERROR_INTERNET_CLIENT_AUTH_CERT_NEEDED, u"A certificate is required to complete client authentication\r\n"},
    {ERROR_INTERNET_INVALID_CA, u"The certificate authority is invalid or incorrect\r\n"},
    {ERROR_INTERNET_CLIENT_AUTH_NOT_SETUP, u"Client authentication has not been correctly installed\r\n"},
    {ERROR_INTERNET_ASYNC_THREAD_FAILED, u"An error has occurred in a Wininet asynchronous thread\r\n"},
    {ERROR_INTERNET_REDIRECT_SCHEME_CHANGE, u"The protocol scheme has changed during a redirect operation\r\n"},
    {ERROR_INTERNET_SEC_CERT_ERRORS, u"The certificate contains errors\r\n"},
    {ERROR_INTERNET_SEC_CERT_NO_REV, u"The certificate has no revocation information\r\n"},
    {ERROR_INTERNET_SEC_CERT_REV_FAILED, u"The revocation check of the certificate failed\r\n"},
    {ERROR_HTTP_HEADER_NOT_FOUND, u"The requested header was not found\r\n"},
    {ERROR_HTTP_DOWNLEVEL_SERVER, u"The server does not support the requested protocol level\r\n"},
    {ERROR_HTTP_INVALID_SERVER_RESPONSE, u"The server returned an invalid or unrecognized response\r\n"},
    {ERROR_HTTP_INVALID_HEADER, u"The supplied HTTP header is invalid\r\n"},
    {ERROR_HTTP_INVALID_QUERY_REQUEST, u"The request for a HTTP header is invalid\r\n"},
    {ERROR_HTTP_HEADER_ALREADY_EXISTS, u"The HTTP header already exists\r\n"},
    {ERROR_HTTP_REDIRECT_FAILED, u"The HTTP redirect request failed\r\n"},
    {ERROR_INTERNET_SECURITY_CHANNEL_ERROR, u"An error occurred in the secure channel support\r\n"},
    {ERROR_INTERNET_UNABLE_TO_CACHE_FILE, u"The file could not be written to the cache\r\n"},
    {ERROR_INTERNET_TCPIP_NOT_INSTALLED, u"The TCP/IP protocol is not installed properly\r\n"},
    {ERROR_HTTP_NOT_REDIRECTED, u"The HTTP request was not redirected\r\n"},
    {ERROR_HTTP_COOKIE_NEEDS_CONFIRMATION, u"A cookie from the server must be confirmed by the user\r\n"},
    {ERROR_HTTP_COOKIE_DECLINED, u"A cookie from the server has been declined acceptance\r\n"},
    {ERROR_INTERNET_DISCONNECTED, u"The computer is disconnected from the network\r\n"},
    {ERROR_INTERNET_SERVER_UNREACHABLE, u"The server is unreachable\r\n"},
    {ERROR_INTERNET_PROXY_SERVER_UNREACHABLE, u"The proxy server is unreachable\r\n"},
    {ERROR_INTERNET_BAD_AUTO_PROXY_SCRIPT, u"The proxy auto-configuration script is in error\r\n"},
    {ERROR_INTERNET_UNABLE_TO_DOWNLOAD_SCRIPT, u"Could not download the proxy auto-configuration script file\r\n"},
    {ERROR_HTTP_REDIRECT_NEEDS_CONFIRMATION, u"The HTTP redirect request must be confirmed by the user\r\n"},
    {ERROR_INTERNET_SEC_INVALID_CERT, u"The supplied certificate is invalid\r\n"},
    {ERROR_INTERNET_SEC_CERT_REVOKED, u"The supplied certificate has been revoked\r\n"},
    {ERROR_INTERNET_FAILED_DUETOSECURITYCHECK, u"The Dialup failed because file sharing was turned on and a failure "
                                               u"was requested if security check was needed\r\n"},
    {ERROR_INTERNET_NOT_INITIALIZED, u"Initialization of the WinINet API has not occurred\r\n"},
    {ERROR_INTERNET_DECODING_FAILED, u"The content of the answer could not be decoded\r\n"},
};

DWORD CertificateError(long verifyResult) {
  switch (verifyResult) {
    // libcurl checks the name itself once the chain is good, and reports a mismatch with the unspecific result.
    case X509_V_OK:
    case X509_V_ERR_UNSPECIFIED:
    case X509_V_ERR_HOSTNAME_MISMATCH:
      return ERROR_INTERNET_SEC_CERT_CN_INVALID;
    case X509_V_ERR_CERT_NOT_YET_VALID:
    case X509_V_ERR_CERT_HAS_EXPIRED:
      return ERROR_INTERNET_SEC_CERT_DATE_INVALID;
    case X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT:
    case X509_V_ERR_DEPTH_ZERO_SELF_SIGNED_CERT:
    case X509_V_ERR_SELF_SIGNED_CERT_IN_CHAIN:
    case X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT_LOCALLY:
    case X509_V_ERR_UNABLE_TO_VERIFY_LEAF_SIGNATURE:
    case X509_V_ERR_CERT_UNTRUSTED:
      return ERROR_INTERNET_INVALID_CA;
    case X509_V_ERR_CERT_REVOKED:
      return ERROR_INTERNET_SEC_CERT_REVOKED;
    default:
      return ERROR_INTERNET_SEC_INVALID_CERT;
  }
}

}  // namespace

DWORD InternetErrorFromCurl(int curlCode, long verifyResult) {
  switch (static_cast<CURLcode>(curlCode)) {
    case CURLE_OK:
      return ERROR_SUCCESS;
    case CURLE_URL_MALFORMAT:
      return ERROR_INTERNET_INVALID_URL;
    case CURLE_COULDNT_RESOLVE_PROXY:
    case CURLE_COULDNT_RESOLVE_HOST:
      return ERROR_INTERNET_NAME_NOT_RESOLVED;
    case CURLE_COULDNT_CONNECT:
      return ERROR_INTERNET_CANNOT_CONNECT;
    case CURLE_OPERATION_TIMEDOUT:
      return ERROR_INTERNET_TIMEOUT;
    // The schemes are checked before libcurl sees a URL, so libcurl reports an unknown protocol only for an answer
    // that is not HTTP at all.
    case CURLE_UNSUPPORTED_PROTOCOL:
    case CURLE_WEIRD_SERVER_REPLY:
    case CURLE_GOT_NOTHING:
    case CURLE_HTTP2:
    case CURLE_HTTP2_STREAM:
    case CURLE_HTTP3:
      return ERROR_HTTP_INVALID_SERVER_RESPONSE;
    case CURLE_PARTIAL_FILE:
      return ERROR_INTERNET_CONNECTION_ABORTED;
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR:
    case CURLE_SEND_FAIL_REWIND:
      return ERROR_INTERNET_CONNECTION_RESET;
    case CURLE_PEER_FAILED_VERIFICATION:
      return CertificateError(verifyResult);
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_SSL_ENGINE_NOTFOUND:
    case CURLE_SSL_ENGINE_SETFAILED:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_SHUTDOWN_FAILED:
    case CURLE_SSL_CRL_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
      return ERROR_INTERNET_SECURITY_CHANNEL_ERROR;
    case CURLE_SSL_CLIENTCERT:
      return ERROR_INTERNET_CLIENT_AUTH_CERT_NEEDED;
    case CURLE_ABORTED_BY_CALLBACK:
      return ERROR_INTERNET_OPERATION_CANCELLED;
    case CURLE_OUT_OF_MEMORY:
      return ERROR_NOT_ENOUGH_MEMORY;
    case CURLE_TOO_MANY_REDIRECTS:
      return ERROR_HTTP_REDIRECT_FAILED;
    case CURLE_BAD_CONTENT_ENCODING:
      return ERROR_INTERNET_DECODING_FAILED;
    case CURLE_LOGIN_DENIED:
      return ERROR_INTERNET_LOGIN_FAILURE;
    default:
      return ERROR_INTERNET_INTERNAL_ERROR;
  }
}

LPCWSTR InternetErrorMessage(DWORD code) {
  for (const MessageEntry& entry : kInternetErrorMessages) {
    if (entry.code == code) return entry.text;
  }
  return nullptr;
}

namespace {

// The Internet functions are linked into the layer: their module is asked for only by its message table, and it is
// part of every process from its start.
const HMODULE g_wininetModule = RegisterBuiltinModule(u"wininet", nullptr, 0, &InternetErrorMessage, true);

}  // namespace

void SetLastResponseInfo(DWORD error, const std::string& text) {
  LastResponse& last = ThreadLastResponse();
  last.error = error;
  last.text = Utf8ToUtf16(text);
}

BOOL Fail(DWORD error) {
  SetLastError(error);
  return FALSE;
}

}  // namespace platform::inet

BOOL InternetGetLastResponseInfoW(LPDWORD error, LPWSTR buffer, LPDWORD bufferLength) {
  if (error == nullptr || bufferLength == nullptr) return platform::inet::Fail(ERROR_INVALID_PARAMETER);
  const platform::inet::LastResponse& last = platform::inet::ThreadLastResponse();
  *error = last.error;
  return platform::inet::CopyStringOut(last.text, buffer, bufferLength, platform::inet::SizeUnit::kChars,
                                       platform::inet::SizeUnit::kChars);
}

DWORD InternetErrorDlg(HWND, HINTERNET, DWORD, DWORD, LPVOID*) { return ERROR_CANCELLED; }
