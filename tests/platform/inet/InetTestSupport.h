// Helpers of the Internet function tests: owned handles, a session and a connection to a test server, reading a
// whole body, header queries as strings and numbers, and a scoped environment variable.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <memory>
#include <optional>
#include <string>

#include "platform/inet/WinInet.h"
#include "platform/types/LastError.h"
#include "support/HttpTestServer.h"
#include "support/ScopedEnvironment.h"

namespace inettest {

struct HandleCloser {
  void operator()(void* handle) const { InternetCloseHandle(handle); }
};
using Handle = std::unique_ptr<void, HandleCloser>;

inline Handle OpenSession(DWORD flags = 0) {
  return Handle(InternetOpenW(u"OrvekTest/1.0", INTERNET_OPEN_TYPE_DIRECT, nullptr, nullptr, flags));
}

inline Handle Connect(HINTERNET session, int port, DWORD_PTR context = 0) {
  return Handle(InternetConnectW(session, u"127.0.0.1", static_cast<INTERNET_PORT>(port), nullptr, nullptr,
                                 INTERNET_SERVICE_HTTP, 0, context));
}

inline Handle OpenRequest(HINTERNET connection, const char16_t* verb, const char16_t* path, DWORD flags = 0,
                          DWORD_PTR context = 0, const char16_t* version = nullptr) {
  return Handle(HttpOpenRequestW(connection, verb, path, version, nullptr, nullptr, flags, context));
}

// Every body byte until the end; fails the test on a read error.
inline std::string ReadAll(HINTERNET request) {
  std::string body;
  char buffer[8192];
  for (;;) {
    DWORD read = 0;
    if (!InternetReadFile(request, buffer, sizeof buffer, &read)) {
      ADD_FAILURE() << "InternetReadFile failed with " << GetLastError();
      return body;
    }
    if (read == 0) return body;
    body.append(buffer, read);
  }
}

// Reads until the end or an error; the error (0 at a clean end) goes to *error.
inline std::string ReadUntilError(HINTERNET request, DWORD* error) {
  std::string body;
  char buffer[8192];
  for (;;) {
    DWORD read = 0;
    if (!InternetReadFile(request, buffer, sizeof buffer, &read)) {
      *error = GetLastError();
      return body;
    }
    if (read == 0) {
      *error = 0;
      return body;
    }
    body.append(buffer, read);
  }
}

inline std::optional<std::u16string> QueryString(HINTERNET request, DWORD level, DWORD* index = nullptr) {
  WCHAR buffer[4096];
  DWORD length = sizeof buffer;
  if (!HttpQueryInfoW(request, level, buffer, &length, index)) return std::nullopt;
  return std::u16string(buffer, length / sizeof(WCHAR));
}

inline std::optional<DWORD> QueryNumber(HINTERNET request, DWORD level) {
  DWORD value = 0;
  DWORD length = sizeof value;
  if (!HttpQueryInfoW(request, level | HTTP_QUERY_FLAG_NUMBER, &value, &length, nullptr)) return std::nullopt;
  return value;
}

inline std::u16string Wide(const std::string& text) { return std::u16string(text.begin(), text.end()); }

using testsupport::ScopedEnvironment;

// A session, a connection to the server and the helpers to send one request.
class InetTest : public testing::Test {
 protected:
  void SetUp() override {
    session_ = OpenSession();
    ASSERT_NE(session_, nullptr);
    connection_ = Connect(session_.get(), server_.Port());
    ASSERT_NE(connection_, nullptr);
  }

  // Opens and sends a request without a body; null (with the failure recorded) when either fails.
  Handle Send(const char16_t* verb, const char16_t* path, DWORD flags = 0, const char16_t* headers = nullptr) {
    Handle request = OpenRequest(connection_.get(), verb, path, flags);
    if (request == nullptr) {
      ADD_FAILURE() << "HttpOpenRequestW failed with " << GetLastError();
      return nullptr;
    }
    if (!HttpSendRequestW(request.get(), headers, static_cast<DWORD>(-1), nullptr, 0)) {
      ADD_FAILURE() << "HttpSendRequestW failed with " << GetLastError();
      return nullptr;
    }
    return request;
  }

  testsupport::HttpTestServer server_;
  Handle session_;
  Handle connection_;
};

}  // namespace inettest
