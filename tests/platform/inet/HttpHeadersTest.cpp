// Request header lines: the splitting of a caller's text and its refusal of smuggled lines, the merge rules of the
// HTTP_ADDREQ_FLAG_* modifiers, and both as the server sees the request.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "InetTestSupport.h"
#include "platform/inet/HttpHeaders.h"

namespace {

using platform::inet::HttpHeader;
using platform::inet::HttpHeaderList;

struct TextCase {
  std::u16string text;
  DWORD error;
  std::vector<std::string> lines;
};

class HeaderText : public testing::TestWithParam<TextCase> {};

TEST_P(HeaderText, SplitsGoodLinesAndRefusesSmuggledOnes) {
  std::vector<HttpHeader> headers{{"Kept", "untouched"}};
  EXPECT_EQ(platform::inet::ParseRequestHeaderText(GetParam().text, &headers), GetParam().error);
  std::vector<std::string> lines;
  for (const HttpHeader& header : headers) lines.push_back(header.name + ": " + header.value);
  EXPECT_EQ(lines, GetParam().error == 0 ? GetParam().lines : std::vector<std::string>{"Kept: untouched"});
}

INSTANTIATE_TEST_SUITE_P(
    Texts, HeaderText,
    testing::Values(TextCase{u"A: 1\r\nB:  two words \r\n", 0, {"A: 1", "B: two words"}},
                    TextCase{u"A: 1", 0, {"A: 1"}}, TextCase{u"\r\n\r\nA:\t1\r\n\r\n", 0, {"A: 1"}},
                    TextCase{u"Empty:\r\n", 0, {"Empty: "}}, TextCase{u"X: \u00e4", 0, {"X: \xe4"}},
                    TextCase{u"X: \u20ac", 0, {"X: \xe2\x82\xac"}},
                    TextCase{u"A: 1\nX-Evil: 2", ERROR_INVALID_PARAMETER, {}},
                    TextCase{u"A: 1\rX-Evil: 2", ERROR_INVALID_PARAMETER, {}},
                    TextCase{u"A: 1\r\n X-Evil: 2", ERROR_INVALID_PARAMETER, {}},
                    TextCase{u"A: x\x01y", ERROR_INVALID_PARAMETER, {}},
                    TextCase{std::u16string(u"A: x\0y", 6), ERROR_INVALID_PARAMETER, {}},
                    TextCase{u"A: 1\r\nNoColon", ERROR_HTTP_INVALID_HEADER, {}},
                    TextCase{u": value", ERROR_HTTP_INVALID_HEADER, {}},
                    TextCase{u"Bad Name: v", ERROR_HTTP_INVALID_HEADER, {}},
                    TextCase{u"Long: " + std::u16string(HttpHeaderList::kMaxLineBytes, u'x'), ERROR_INVALID_PARAMETER,
                             {}}));

TEST(HeaderTextLimits, MoreLinesThanTheCapAreRefused) {
  std::u16string text;
  for (size_t i = 0; i <= HttpHeaderList::kMaxHeaders; ++i) text += u"H: v\r\n";
  std::vector<HttpHeader> headers;
  EXPECT_EQ(platform::inet::ParseRequestHeaderText(text, &headers), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  EXPECT_TRUE(headers.empty());
}

struct MergeCase {
  HttpHeader header;
  DWORD modifiers;
  DWORD error;
  std::string after;
};

class HeaderMerge : public testing::TestWithParam<MergeCase> {};

TEST_P(HeaderMerge, FollowsTheModifiers) {
  HttpHeaderList list;
  ASSERT_TRUE(list.Append({"Accept", "text/*"}));
  ASSERT_TRUE(list.Append({"B", "2"}));
  EXPECT_EQ(list.Merge(GetParam().header, GetParam().modifiers), GetParam().error);
  EXPECT_EQ(list.ToLines(), GetParam().after);
}

INSTANTIATE_TEST_SUITE_P(
    Modifiers, HeaderMerge,
    testing::Values(
        MergeCase{{"Accept", "audio/*"}, HTTP_ADDREQ_FLAG_ADD, 0, "Accept: text/*\r\nB: 2\r\nAccept: audio/*\r\n"},
        MergeCase{{"Accept", "audio/*"}, 0, 0, "Accept: text/*\r\nB: 2\r\nAccept: audio/*\r\n"},
        MergeCase{{"accept", "audio/*"}, HTTP_ADDREQ_FLAG_ADD_IF_NEW, ERROR_HTTP_HEADER_ALREADY_EXISTS,
                  "Accept: text/*\r\nB: 2\r\n"},
        MergeCase{{"C", "3"}, HTTP_ADDREQ_FLAG_ADD_IF_NEW, 0, "Accept: text/*\r\nB: 2\r\nC: 3\r\n"},
        MergeCase{{"ACCEPT", "audio/*"}, HTTP_ADDREQ_FLAG_REPLACE, 0, "ACCEPT: audio/*\r\nB: 2\r\n"},
        MergeCase{{"Accept", ""}, HTTP_ADDREQ_FLAG_REPLACE, 0, "B: 2\r\n"},
        MergeCase{{"C", "3"}, HTTP_ADDREQ_FLAG_REPLACE, ERROR_HTTP_HEADER_NOT_FOUND, "Accept: text/*\r\nB: 2\r\n"},
        MergeCase{{"C", "3"}, HTTP_ADDREQ_FLAG_REPLACE | HTTP_ADDREQ_FLAG_ADD, 0, "Accept: text/*\r\nB: 2\r\nC: 3\r\n"},
        MergeCase{{"Accept", "audio/*"}, HTTP_ADDREQ_FLAG_COALESCE_WITH_COMMA, 0, "Accept: text/*, audio/*\r\nB: 2\r\n"},
        MergeCase{{"Accept", "audio/*"}, HTTP_ADDREQ_FLAG_COALESCE_WITH_SEMICOLON, 0,
                  "Accept: text/*; audio/*\r\nB: 2\r\n"},
        MergeCase{{"C", "3"}, HTTP_ADDREQ_FLAG_COALESCE, 0, "Accept: text/*\r\nB: 2\r\nC: 3\r\n"}));

class HttpHeadersTest : public inettest::InetTest {
 protected:
  void SetUp() override {
    InetTest::SetUp();
    server_.Get("/h", [](const httplib::Request&, httplib::Response& response) { response.set_content("h", "text/plain"); });
    request_ = inettest::OpenRequest(connection_.get(), u"GET", u"/h");
    ASSERT_NE(request_, nullptr);
  }

  BOOL Add(const char16_t* text, DWORD modifiers) {
    return HttpAddRequestHeadersW(request_.get(), text, static_cast<DWORD>(-1), modifiers);
  }

  testsupport::RecordedRequest SendAndSee(const char16_t* headers = nullptr) {
    EXPECT_TRUE(HttpSendRequestW(request_.get(), headers, static_cast<DWORD>(-1), nullptr, 0)) << GetLastError();
    inettest::ReadAll(request_.get());
    return server_.LastRequest();
  }

  inettest::Handle request_;
};

TEST_F(HttpHeadersTest, InjectedLinesNeverReachTheServerAndNothingStoredIsLost) {
  ASSERT_TRUE(Add(u"X-First: 1\r\n", HTTP_ADDREQ_FLAG_ADD));
  EXPECT_FALSE(Add(u"X-Second: 2\r\nX-Third: 3\nX-Evil: yes\r\n", HTTP_ADDREQ_FLAG_ADD));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  EXPECT_FALSE(HttpAddRequestHeadersW(request_.get(), u"X-Count: 1\0X-Evil: yes", 23, HTTP_ADDREQ_FLAG_ADD));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  EXPECT_FALSE(HttpSendRequestW(request_.get(), u"X-Send: 1\rX-Evil: yes", static_cast<DWORD>(-1), nullptr, 0));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  EXPECT_EQ(server_.RequestCount(), 0u);

  const testsupport::RecordedRequest seen = SendAndSee();
  EXPECT_EQ(seen.Header("X-First"), "1");
  EXPECT_FALSE(seen.HasHeader("X-Second"));
  EXPECT_FALSE(seen.HasHeader("X-Count"));
  EXPECT_FALSE(seen.HasHeader("X-Evil"));
}

TEST_F(HttpHeadersTest, TheServerSeesTheMergedLines) {
  ASSERT_TRUE(Add(u"User-Agent: Custom Agent\r\n", HTTP_ADDREQ_FLAG_REPLACE | HTTP_ADDREQ_FLAG_ADD));
  ASSERT_TRUE(Add(u"X-Twice: a\r\nX-Twice: b\r\n", HTTP_ADDREQ_FLAG_ADD));
  ASSERT_TRUE(Add(u"X-Joined: a\r\n", HTTP_ADDREQ_FLAG_ADD));
  ASSERT_TRUE(Add(u"X-Joined: b\r\n", HTTP_ADDREQ_FLAG_COALESCE_WITH_COMMA));
  ASSERT_TRUE(Add(u"X-Gone: a\r\n", HTTP_ADDREQ_FLAG_ADD));
  ASSERT_TRUE(Add(u"X-Gone:\r\n", HTTP_ADDREQ_FLAG_REPLACE));
  ASSERT_TRUE(Add(u"X-Empty:\r\n", HTTP_ADDREQ_FLAG_ADD));
  EXPECT_FALSE(Add(u"X-Joined: c\r\n", HTTP_ADDREQ_FLAG_ADD_IF_NEW));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_HTTP_HEADER_ALREADY_EXISTS));

  const testsupport::RecordedRequest seen = SendAndSee(u"X-Sent: with the request\r\n");
  EXPECT_EQ(seen.Header("User-Agent"), "Custom Agent");
  EXPECT_EQ(seen.HeaderCount("User-Agent"), 1u);
  EXPECT_EQ(seen.HeaderCount("X-Twice"), 2u);
  EXPECT_EQ(seen.Header("X-Joined"), "a, b");
  EXPECT_FALSE(seen.HasHeader("X-Gone"));
  EXPECT_EQ(seen.Header("X-Sent"), "with the request");
  // The server drops a header without a value; the request as it went out shows it.
  const std::optional<std::u16string> sent =
      inettest::QueryString(request_.get(), HTTP_QUERY_RAW_HEADERS_CRLF | HTTP_QUERY_FLAG_REQUEST_HEADERS);
  ASSERT_TRUE(sent.has_value());
  EXPECT_NE(sent->find(u"\r\nX-Empty: \r\n"), std::u16string::npos);
}

}  // namespace
