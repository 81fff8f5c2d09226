// HttpQueryInfoW on real answers: status, lengths, types, dates, ranges, tags, locations, raw blocks, headers by
// name with their index, request headers, the conversions and the buffer rules.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "InetTestSupport.h"

namespace {

using inettest::Handle;
using inettest::QueryNumber;
using inettest::QueryString;

class HttpQueryInfoTest : public inettest::InetTest {
 protected:
  void SetUp() override {
    InetTest::SetUp();
    server_.Get("/info", [](const httplib::Request&, httplib::Response& response) {
      response.status = 206;
      response.set_header("Last-Modified", "Tue, 15 Nov 1994 12:45:26 GMT");
      response.set_header("ETag", "\"abc-123\"");
      response.set_header("Content-Range", "bytes 0-9/100");
      response.set_header("X-Multi", "one");
      response.set_header("X-Multi", "two");
      response.set_header("X-Name", "Gr\xfc\xdf");
      response.set_header("X-Date", "no date at all");
      response.set_content("0123456789", "text/xml; charset=utf-8");
    });
    request_ = Send(u"GET", u"/info", 0, u"X-Test: asked\r\n");
    ASSERT_NE(request_, nullptr);
  }

  // HTTP_QUERY_CUSTOM: the name goes in the buffer that receives the value.
  std::optional<std::u16string> Custom(const char16_t* name, DWORD* index = nullptr, DWORD flags = 0) {
    WCHAR buffer[256] = {};
    std::memcpy(buffer, name, (std::char_traits<char16_t>::length(name) + 1) * sizeof(WCHAR));
    DWORD length = sizeof buffer;
    if (!HttpQueryInfoW(request_.get(), HTTP_QUERY_CUSTOM | flags, buffer, &length, index)) return std::nullopt;
    return std::u16string(buffer, length / sizeof(WCHAR));
  }

  Handle request_;
};

struct TextCase {
  DWORD level;
  const char16_t* expected;
};

class QueryText : public HttpQueryInfoTest, public testing::WithParamInterface<TextCase> {};

TEST_P(QueryText, AnswersTheTextOfTheLevel) {
  EXPECT_EQ(QueryString(request_.get(), GetParam().level), std::u16string(GetParam().expected));
}

INSTANTIATE_TEST_SUITE_P(
    Levels, QueryText,
    testing::Values(TextCase{HTTP_QUERY_STATUS_CODE, u"206"}, TextCase{HTTP_QUERY_STATUS_TEXT, u"Partial Content"},
                    TextCase{HTTP_QUERY_VERSION, u"HTTP/1.1"}, TextCase{HTTP_QUERY_CONTENT_LENGTH, u"10"},
                    TextCase{HTTP_QUERY_CONTENT_TYPE, u"text/xml; charset=utf-8"},
                    TextCase{HTTP_QUERY_LAST_MODIFIED, u"Tue, 15 Nov 1994 12:45:26 GMT"},
                    TextCase{HTTP_QUERY_CONTENT_RANGE, u"bytes 0-9/100"}, TextCase{HTTP_QUERY_ETAG, u"\"abc-123\""},
                    TextCase{HTTP_QUERY_REQUEST_METHOD, u"GET"},
                    TextCase{HTTP_QUERY_USER_AGENT | HTTP_QUERY_FLAG_REQUEST_HEADERS, u"OrvekTest/1.0"},
                    TextCase{HTTP_QUERY_VERSION | HTTP_QUERY_FLAG_REQUEST_HEADERS, u"HTTP/1.1"}));

TEST_F(HttpQueryInfoTest, NumbersAndDatesAreConverted) {
  EXPECT_EQ(QueryNumber(request_.get(), HTTP_QUERY_STATUS_CODE), 206u);
  EXPECT_EQ(QueryNumber(request_.get(), HTTP_QUERY_CONTENT_LENGTH), 10u);
  ULONGLONG large = 0;
  DWORD length = sizeof large;
  ASSERT_TRUE(HttpQueryInfoW(request_.get(), HTTP_QUERY_CONTENT_LENGTH | HTTP_QUERY_FLAG_NUMBER64, &large, &length,
                             nullptr));
  EXPECT_EQ(large, 10u);
  EXPECT_EQ(length, sizeof large);

  SYSTEMTIME time{};
  length = sizeof time;
  ASSERT_TRUE(HttpQueryInfoW(request_.get(), HTTP_QUERY_LAST_MODIFIED | HTTP_QUERY_FLAG_SYSTEMTIME, &time, &length,
                             nullptr));
  EXPECT_EQ(length, sizeof time);
  EXPECT_EQ(time.wYear, 1994);
  EXPECT_EQ(time.wMonth, 11);
  EXPECT_EQ(time.wDay, 15);
  EXPECT_EQ(time.wDayOfWeek, 2);
  EXPECT_EQ(time.wHour, 12);
  EXPECT_EQ(time.wMinute, 45);
  EXPECT_EQ(time.wSecond, 26);

  EXPECT_EQ(QueryNumber(request_.get(), HTTP_QUERY_CONTENT_TYPE), std::nullopt);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_HTTP_INVALID_HEADER));
  EXPECT_EQ(Custom(u"X-Date", nullptr, HTTP_QUERY_FLAG_SYSTEMTIME), std::nullopt);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_HTTP_INVALID_HEADER));
}

TEST_F(HttpQueryInfoTest, RepeatedHeadersAreWalkedWithTheIndex) {
  DWORD index = 0;
  EXPECT_EQ(Custom(u"x-multi", &index), u"one");
  EXPECT_EQ(index, 1u);
  EXPECT_EQ(Custom(u"X-MULTI", &index), u"two");
  EXPECT_EQ(index, 2u);
  EXPECT_EQ(Custom(u"X-Multi", &index), std::nullopt);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_HTTP_HEADER_NOT_FOUND));
  EXPECT_EQ(index, 2u);
  EXPECT_EQ(Custom(u"X-Name"), u"Gr\u00fc\u00df");
  EXPECT_EQ(Custom(u"X-Absent"), std::nullopt);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_HTTP_HEADER_NOT_FOUND));
  EXPECT_EQ(QueryString(request_.get(), HTTP_QUERY_LOCATION), std::nullopt);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_HTTP_HEADER_NOT_FOUND));
  EXPECT_EQ(QueryString(request_.get(), 300), std::nullopt);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_HTTP_INVALID_QUERY_REQUEST));
}

TEST_F(HttpQueryInfoTest, RawHeadersComeAsTheServerSentThem) {
  const std::optional<std::u16string> crlf = QueryString(request_.get(), HTTP_QUERY_RAW_HEADERS_CRLF);
  ASSERT_TRUE(crlf.has_value());
  EXPECT_EQ(crlf->rfind(u"HTTP/1.1 206 Partial Content\r\n", 0), 0u);
  EXPECT_NE(crlf->find(u"\r\nETag: \"abc-123\"\r\n"), std::u16string::npos);
  EXPECT_NE(crlf->find(u"\r\nX-Multi: one\r\n"), std::u16string::npos);
  EXPECT_NE(crlf->find(u"\r\nX-Multi: two\r\n"), std::u16string::npos);
  EXPECT_EQ(crlf->substr(crlf->size() - 4), u"\r\n\r\n");

  const std::optional<std::u16string> nul = QueryString(request_.get(), HTTP_QUERY_RAW_HEADERS);
  ASSERT_TRUE(nul.has_value());
  EXPECT_EQ(nul->find(u'\r'), std::u16string::npos);
  EXPECT_EQ(nul->rfind(std::u16string(u"HTTP/1.1 206 Partial Content") + u'\0', 0), 0u);
  EXPECT_EQ(nul->substr(nul->size() - 2), std::u16string(2, u'\0'));
}

TEST_F(HttpQueryInfoTest, RequestHeadersAreTheOnesThatWentOut) {
  EXPECT_EQ(Custom(u"X-Test", nullptr, HTTP_QUERY_FLAG_REQUEST_HEADERS), u"asked");
  const std::optional<std::u16string> raw =
      QueryString(request_.get(), HTTP_QUERY_RAW_HEADERS_CRLF | HTTP_QUERY_FLAG_REQUEST_HEADERS);
  ASSERT_TRUE(raw.has_value());
  EXPECT_EQ(raw->rfind(u"GET /info HTTP/1.1\r\n", 0), 0u);
  EXPECT_NE(raw->find(u"\r\nHost: 127.0.0.1:" + inettest::Wide(std::to_string(server_.Port())) + u"\r\n"),
            std::u16string::npos);
  EXPECT_EQ(QueryString(request_.get(), HTTP_QUERY_STATUS_CODE | HTTP_QUERY_FLAG_REQUEST_HEADERS), std::nullopt);
}

TEST_F(HttpQueryInfoTest, BuffersThatAreTooSmallGetTheSizeNeeded) {
  WCHAR small[2];
  DWORD length = sizeof small;
  EXPECT_FALSE(HttpQueryInfoW(request_.get(), HTTP_QUERY_CONTENT_TYPE, small, &length, nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
  EXPECT_EQ(length, (std::u16string(u"text/xml; charset=utf-8").size() + 1) * sizeof(WCHAR));

  length = 0;
  EXPECT_FALSE(HttpQueryInfoW(request_.get(), HTTP_QUERY_ETAG, nullptr, &length, nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
  EXPECT_EQ(length, 10 * sizeof(WCHAR));
  std::u16string exact(length / sizeof(WCHAR), u'?');
  ASSERT_TRUE(HttpQueryInfoW(request_.get(), HTTP_QUERY_ETAG, exact.data(), &length, nullptr));
  EXPECT_EQ(length, 9 * sizeof(WCHAR));
  EXPECT_EQ(exact, std::u16string(u"\"abc-123\"") + u'\0');

  WORD tooSmallForNumber = 0;
  length = sizeof tooSmallForNumber;
  EXPECT_FALSE(HttpQueryInfoW(request_.get(), HTTP_QUERY_STATUS_CODE | HTTP_QUERY_FLAG_NUMBER, &tooSmallForNumber,
                              &length, nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
  EXPECT_EQ(length, sizeof(DWORD));

  DWORD index = 1;
  length = sizeof small;
  std::memcpy(small, u"X", 2 * sizeof(WCHAR));
  EXPECT_FALSE(HttpQueryInfoW(request_.get(), HTTP_QUERY_CUSTOM, small, &length, &index));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_HTTP_HEADER_NOT_FOUND));
  EXPECT_EQ(index, 1u);
}

TEST_F(HttpQueryInfoTest, AnswerHeadersNeedASentRequest) {
  Handle fresh = inettest::OpenRequest(connection_.get(), u"POST", u"/info");
  ASSERT_TRUE(HttpAddRequestHeadersW(fresh.get(), u"X-Before: 1\r\n", static_cast<DWORD>(-1), HTTP_ADDREQ_FLAG_ADD));
  EXPECT_EQ(QueryString(fresh.get(), HTTP_QUERY_STATUS_CODE), std::nullopt);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INTERNET_INCORRECT_HANDLE_STATE));
  WCHAR name[32] = u"X-Before";
  DWORD length = sizeof name;
  ASSERT_TRUE(HttpQueryInfoW(fresh.get(), HTTP_QUERY_CUSTOM | HTTP_QUERY_FLAG_REQUEST_HEADERS, name, &length, nullptr));
  EXPECT_EQ(std::u16string(name), u"1");
  EXPECT_EQ(QueryString(fresh.get(), HTTP_QUERY_REQUEST_METHOD | HTTP_QUERY_FLAG_REQUEST_HEADERS), u"POST");
}

TEST_F(HttpQueryInfoTest, LocationOfARedirectNotFollowed) {
  server_.Get("/moved", [](const httplib::Request&, httplib::Response& response) {
    response.status = 302;
    response.set_header("Location", "http://127.0.0.1:1/elsewhere");
  });
  Handle moved = Send(u"GET", u"/moved", INTERNET_FLAG_NO_AUTO_REDIRECT);
  ASSERT_NE(moved, nullptr);
  EXPECT_EQ(QueryNumber(moved.get(), HTTP_QUERY_STATUS_CODE), 302u);
  EXPECT_EQ(QueryString(moved.get(), HTTP_QUERY_LOCATION), u"http://127.0.0.1:1/elsewhere");
}

}  // namespace
