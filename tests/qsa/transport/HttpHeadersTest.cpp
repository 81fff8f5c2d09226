#include "qsa/transport/HttpHeaders.h"

#include <gtest/gtest.h>

#include <clocale>
#include <ctime>
#include <map>
#include <string>

#include "platform/system/Module.h"
#include "platform/types/WideString.h"
#include "qsa/base/UserAgent.h"
#include "qsa/base/VersionInfo.h"
#include "qsa/transport/HttpFileTestSupport.h"

namespace {

using HeaderMap = std::map<std::u16string, std::u16string>;

std::u16string Text(const CString& text) { return std::u16string(text.GetString(), text.GetLength()); }

HeaderMap Entries(const CMapStringToString& headers) {
  HeaderMap entries;
  CString key;
  CString value;
  for (POSITION pos = headers.GetStartPosition(); pos != nullptr;) {
    headers.GetNextAssoc(pos, key, value);
    entries[Text(key)] = Text(value);
  }
  return entries;
}

std::u16string ComponentVersion() {
  WCHAR path[4096] = {};
  GetModuleFileNameW(platform::ComponentModule(), path, 4096);
  return Text(GetProductVersion(CString(path)));
}

// The headers every request carries, whatever the info says.
HeaderMap AlwaysSent() {
  return {{u"X-ORV-User-Agent", Text(GetUserAgent())}, {u"X-ORV-Version", ComponentVersion()}};
}

TEST(FillHttpHeaders, InitialInfoGivesAgentVersionMandantAndLanguageOfTheResourceModule) {
  THttpHeaderInfo info;
  EXPECT_TRUE(info.m_userAgent.IsEmpty());
  EXPECT_EQ(Text(info.m_mandant), u"orvek");
  EXPECT_TRUE(info.m_service.IsEmpty());
  EXPECT_FALSE(info.m_ifModifiedSince);
  CMapStringToString headers;
  FillHttpHeaders(headers, info);
  HeaderMap expected = AlwaysSent();
  expected[u"X-ORV-Mandant"] = u"orvek";
  const HeaderMap got = Entries(headers);
  if (info.m_languageId != 0) {
    ASSERT_EQ(got.count(u"X-ORV-Language"), 1u);
    expected[u"X-ORV-Language"] = got.at(u"X-ORV-Language");
    EXPECT_EQ(expected[u"X-ORV-Language"].size(), 5u);
  }
  EXPECT_EQ(got, expected);
  EXPECT_FALSE(ComponentVersion().empty());
}

TEST(FillHttpHeaders, EveryFieldSetGivesEveryHeaderExactly) {
  THttpHeaderInfo info;
  info.m_userAgent = u"Agent/1.0 (test)";
  info.m_mandant = u"brand";
  info.m_service = u"wzq-fkgun-aduubf-wwrdjxjn";
  info.m_languageId = 0x0407;
  info.m_ifModifiedSince = true;
  CMapStringToString headers;
  FillHttpHeaders(headers, info);
  HeaderMap expected = AlwaysSent();
  expected[u"If-Modified-Since"] = u"Sat, 01 Jan 2000 00:00:00 GMT";
  expected[u"X-ORV-Service"] = u"wzq-fkgun-aduubf-wwrdjxjn";
  expected[u"User-Agent"] = u"Agent/1.0 (test)";
  expected[u"X-ORV-Language"] = u"de_DE";
  expected[u"X-ORV-Mandant"] = u"brand";
  EXPECT_EQ(Entries(headers), expected);
}

TEST(FillHttpHeaders, NoLanguageNoMandantAndExistingEntriesReplacedOrKept) {
  THttpHeaderInfo info;
  info.m_languageId = 0;
  info.m_mandant.Empty();
  CMapStringToString headers;
  headers.SetAt(u"X-ORV-Version", u"old");
  headers.SetAt(u"Accept", u"text/xml");
  FillHttpHeaders(headers, info);
  HeaderMap expected = AlwaysSent();
  expected[u"Accept"] = u"text/xml";
  EXPECT_EQ(Entries(headers), expected);
}

// The C library writes the same instant in the form every HTTP peer reads.
TEST(FillHttpHeaders, IfModifiedSinceIsAnHttpDate) {
  std::tm instant = {};
  instant.tm_year = 100;
  instant.tm_mon = 0;
  instant.tm_mday = 1;
  const time_t seconds = timegm(&instant);
  std::tm universal = {};
  gmtime_r(&seconds, &universal);
  char text[64] = {};
  const locale_t c = newlocale(LC_ALL_MASK, "C", nullptr);
  strftime_l(text, sizeof text, "%a, %d %b %Y %H:%M:%S GMT", &universal, c);
  freelocale(c);
  EXPECT_EQ(Utf8ToUtf16(text), std::u16string(kIfModifiedSinceValue));
}

TEST(FillHttpHeaders, ValuesWithLineBreaksAreRefusedAndLogged) {
  httpfiletest::CapturedLog log;
  THttpHeaderInfo info;
  info.m_userAgent = u"Agent\r\nX-Injected: 1";
  info.m_service = u"svc\nX-Other: 2";
  info.m_mandant = CString(u"brand\0x", 7);
  info.m_languageId = 0;
  CMapStringToString headers;
  FillHttpHeaders(headers, info);
  EXPECT_EQ(Entries(headers), AlwaysSent());
  const std::u16string logged = log.TakeText();
  EXPECT_NE(logged.find(u"Header User-Agent refused"), std::u16string::npos);
  EXPECT_NE(logged.find(u"Header X-ORV-Service refused"), std::u16string::npos);
  EXPECT_NE(logged.find(u"Header X-ORV-Mandant refused"), std::u16string::npos);
}

struct LineCase {
  const char16_t* line;
  int length;
  BOOL safe;
};

class HeaderLineCheck : public ::testing::TestWithParam<LineCase> {};

TEST_P(HeaderLineCheck, AcceptsOnlyOneWellFormedLine) {
  const LineCase& row = GetParam();
  const CString line = row.length < 0 ? CString(row.line) : CString(row.line, row.length);
  EXPECT_EQ(IsSafeHeaderLine(line), row.safe) << Utf16ToUtf8(Text(line));
}

INSTANTIATE_TEST_SUITE_P(
    Rows, HeaderLineCheck,
    ::testing::Values(LineCase{u"X-Test: value", -1, TRUE}, LineCase{u"X-Test:", -1, TRUE},
                      LineCase{u"Accept: text/xml; q=0.9", -1, TRUE}, LineCase{u"X-Test: a\r\nX-Evil: b", -1, FALSE},
                      LineCase{u"X-Test: a\nX-Evil: b", -1, FALSE}, LineCase{u"X-Test: a\r", -1, FALSE},
                      LineCase{u"X-Test: a\0b", 11, FALSE}, LineCase{u": value", -1, FALSE},
                      LineCase{u"no colon", -1, FALSE}, LineCase{u"X Test: value", -1, FALSE},
                      LineCase{u"X\nTest: value", -1, FALSE}, LineCase{u"X-T\u00e9st: value", -1, FALSE},
                      LineCase{u"", -1, FALSE}));

}  // namespace
