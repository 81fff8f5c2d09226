// Streamed request bodies: HttpSendRequestExW, InternetWriteFile and HttpEndRequestW, with the body the server
// received compared byte for byte, the length rules, and what follows the upload (the answer, a redirect).
#include <gtest/gtest.h>

#include <string>

#include "InetTestSupport.h"

namespace {

using inettest::Handle;
using inettest::ReadAll;

// Where two byte strings first differ, for a message that does not print megabytes.
std::string Difference(const std::string& expected, const std::string& actual) {
  if (expected == actual) return {};
  size_t at = 0;
  while (at < expected.size() && at < actual.size() && expected[at] == actual[at]) ++at;
  return "sizes " + std::to_string(expected.size()) + " and " + std::to_string(actual.size()) + ", first difference at " +
         std::to_string(at);
}

std::string Pattern(size_t size) {
  std::string body(size, '\0');
  for (size_t i = 0; i < size; ++i) body[i] = static_cast<char>((i * 7 + i / 251) & 0xFF);
  return body;
}

class HttpUploadTest : public inettest::InetTest {
 protected:
  void SetUp() override {
    InetTest::SetUp();
    const auto answer = [](const httplib::Request& request, httplib::Response& response) {
      response.set_content("got " + std::to_string(request.body.size()), "text/plain");
    };
    server_.Post("/upload", answer);
    server_.Put("/upload", answer);
  }

  // Starts a streamed request of total bytes; null (with the failure recorded) when it does not start.
  Handle Start(const char16_t* verb, DWORD total, const char16_t* headers = nullptr, const std::string& initial = {}) {
    Handle request = inettest::OpenRequest(connection_.get(), verb, u"/upload");
    INTERNET_BUFFERSW buffers{};
    buffers.dwStructSize = sizeof buffers;
    buffers.lpcszHeader = headers;
    buffers.dwHeadersLength = headers == nullptr ? 0 : static_cast<DWORD>(-1);
    std::string data = initial;
    buffers.lpvBuffer = data.empty() ? nullptr : data.data();
    buffers.dwBufferLength = static_cast<DWORD>(data.size());
    buffers.dwBufferTotal = total;
    if (!HttpSendRequestExW(request.get(), &buffers, nullptr, HSR_INITIATE, 1)) {
      ADD_FAILURE() << "HttpSendRequestExW failed with " << GetLastError();
      return nullptr;
    }
    return request;
  }

  static void WriteAll(HINTERNET request, const std::string& body, size_t chunk) {
    for (size_t offset = 0; offset < body.size(); offset += chunk) {
      const DWORD size = static_cast<DWORD>(std::min(chunk, body.size() - offset));
      DWORD written = 0;
      ASSERT_TRUE(InternetWriteFile(request, body.data() + offset, size, &written)) << GetLastError();
      ASSERT_EQ(written, size);
    }
  }
};

TEST_F(HttpUploadTest, StreamedBodyArrivesByteForByte) {
  const std::string body = Pattern(1536 * 1024 + 5);
  Handle request = Start(u"POST", static_cast<DWORD>(body.size()));
  ASSERT_NE(request, nullptr);
  WriteAll(request.get(), body, 32768);
  ASSERT_TRUE(HttpEndRequestW(request.get(), nullptr, 0, 1)) << GetLastError();
  EXPECT_EQ(inettest::QueryNumber(request.get(), HTTP_QUERY_STATUS_CODE), 200u);
  EXPECT_EQ(ReadAll(request.get()), "got " + std::to_string(body.size()));

  const testsupport::RecordedRequest seen = server_.LastRequest();
  EXPECT_EQ(seen.method, "POST");
  EXPECT_EQ(seen.Header("Content-Length"), std::to_string(body.size()));
  EXPECT_FALSE(seen.HasHeader("Expect"));
  EXPECT_FALSE(seen.HasHeader("Transfer-Encoding"));
  EXPECT_EQ(Difference(body, seen.body), "");
}

TEST_F(HttpUploadTest, HeadersOfTheCallerAndInitialBytesGoFirst) {
  const std::string rest = Pattern(10000);
  const std::string initial = "--B\r\nContent-Disposition: form-data; name=\"userfile\"\r\n\r\n";
  Handle request = inettest::OpenRequest(connection_.get(), u"PUT", u"/upload");
  ASSERT_TRUE(HttpAddRequestHeadersW(request.get(), u"Content-Type: application/x-parts; boundary=B\r\n",
                                     static_cast<DWORD>(-1), HTTP_ADDREQ_FLAG_ADD_IF_NEW));
  const std::u16string length = u"Content-Length: " + inettest::Wide(std::to_string(initial.size() + rest.size())) + u"\r\n";
  ASSERT_TRUE(HttpAddRequestHeadersW(request.get(), length.c_str(), static_cast<DWORD>(-1), HTTP_ADDREQ_FLAG_ADD_IF_NEW));
  INTERNET_BUFFERSW buffers{};
  buffers.dwStructSize = sizeof buffers;
  std::string data = initial;
  buffers.lpvBuffer = data.data();
  buffers.dwBufferLength = static_cast<DWORD>(data.size());
  // The announced header decides the length, whatever the buffer record says.
  buffers.dwBufferTotal = 0;
  ASSERT_TRUE(HttpSendRequestExW(request.get(), &buffers, nullptr, HSR_INITIATE, 1)) << GetLastError();
  WriteAll(request.get(), rest, 4096);
  ASSERT_TRUE(HttpEndRequestW(request.get(), nullptr, 0, 1)) << GetLastError();
  EXPECT_EQ(ReadAll(request.get()), "got " + std::to_string(initial.size() + rest.size()));

  const testsupport::RecordedRequest seen = server_.LastRequest();
  EXPECT_EQ(seen.method, "PUT");
  EXPECT_EQ(seen.Header("Content-Type"), "application/x-parts; boundary=B");
  EXPECT_EQ(seen.HeaderCount("Content-Length"), 1u);
  EXPECT_EQ(seen.Header("Content-Length"), std::to_string(initial.size() + rest.size()));
  EXPECT_EQ(Difference(initial + rest, seen.body), "");
}

TEST_F(HttpUploadTest, LengthIsKeptExactly) {
  Handle request = Start(u"POST", 5);
  ASSERT_NE(request, nullptr);
  DWORD written = 0;
  EXPECT_FALSE(InternetWriteFile(request.get(), "123456", 6, &written));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  ASSERT_TRUE(InternetWriteFile(request.get(), "123", 3, &written));
  EXPECT_FALSE(HttpEndRequestW(request.get(), nullptr, 0, 1));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INTERNET_INCORRECT_HANDLE_STATE));
  ASSERT_TRUE(InternetWriteFile(request.get(), "45", 2, &written));
  ASSERT_TRUE(HttpEndRequestW(request.get(), nullptr, 0, 1)) << GetLastError();
  EXPECT_EQ(ReadAll(request.get()), "got 5");
  EXPECT_EQ(server_.LastRequest().body, "12345");
}

TEST_F(HttpUploadTest, WritesNeedAStreamedRequest) {
  Handle request = inettest::OpenRequest(connection_.get(), u"POST", u"/upload");
  DWORD written = 0;
  EXPECT_FALSE(InternetWriteFile(request.get(), "x", 1, &written));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INTERNET_INCORRECT_HANDLE_STATE));
  ASSERT_TRUE(HttpSendRequestW(request.get(), nullptr, 0, const_cast<char*>("body"), 4));
  EXPECT_FALSE(InternetWriteFile(request.get(), "x", 1, &written));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INTERNET_INCORRECT_HANDLE_STATE));
  EXPECT_EQ(ReadAll(request.get()), "got 4");
}

TEST_F(HttpUploadTest, SeeOtherAfterAnUploadIsFetchedWithGet) {
  server_.Post("/moved", [](const httplib::Request&, httplib::Response& response) {
    response.status = 303;
    response.set_header("Location", "/result");
  });
  server_.Get("/result", [](const httplib::Request&, httplib::Response& response) {
    response.set_content("result page", "text/plain");
  });
  Handle request = inettest::OpenRequest(connection_.get(), u"POST", u"/moved");
  INTERNET_BUFFERSW buffers{};
  buffers.dwStructSize = sizeof buffers;
  buffers.dwBufferTotal = 4;
  ASSERT_TRUE(HttpSendRequestExW(request.get(), &buffers, nullptr, HSR_INITIATE, 1));
  DWORD written = 0;
  ASSERT_TRUE(InternetWriteFile(request.get(), "data", 4, &written));
  ASSERT_TRUE(HttpEndRequestW(request.get(), nullptr, 0, 1)) << GetLastError();
  EXPECT_EQ(ReadAll(request.get()), "result page");
  const std::vector<testsupport::RecordedRequest> seen = server_.Requests();
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].body, "data");
  EXPECT_EQ(seen[1].method, "GET");
  EXPECT_FALSE(seen[1].HasHeader("Content-Length"));
}

TEST_F(HttpUploadTest, TemporaryRedirectOfAStreamedBodyIsTheAnswer) {
  server_.Post("/temporary", [](const httplib::Request&, httplib::Response& response) {
    response.status = 307;
    response.set_header("Location", "/upload");
  });
  Handle request = inettest::OpenRequest(connection_.get(), u"POST", u"/temporary");
  INTERNET_BUFFERSW buffers{};
  buffers.dwStructSize = sizeof buffers;
  buffers.dwBufferTotal = 3;
  ASSERT_TRUE(HttpSendRequestExW(request.get(), &buffers, nullptr, HSR_INITIATE, 1));
  DWORD written = 0;
  ASSERT_TRUE(InternetWriteFile(request.get(), "abc", 3, &written));
  ASSERT_TRUE(HttpEndRequestW(request.get(), nullptr, 0, 1)) << GetLastError();
  EXPECT_EQ(inettest::QueryNumber(request.get(), HTTP_QUERY_STATUS_CODE), 307u);
  EXPECT_EQ(server_.RequestCount(), 1u);
}

}  // namespace
