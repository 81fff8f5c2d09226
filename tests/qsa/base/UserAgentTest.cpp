// The component's user agent and its hand-over to the URL-moniker layer, the browser's user agent and version, and
// the layer's session options.
#include <gtest/gtest.h>

#include <string>

#include "platform/inet/UrlMon.h"
#include "platform/system/Module.h"
#include "platform/types/WideString.h"
#include "qsa/base/FileHelpers.h"
#include "qsa/base/Registry.h"
#include "qsa/base/UserAgent.h"
#include "qsa/base/VersionInfo.h"
#include "support/TempRoot.h"

namespace {

constexpr WCHAR kIeKey[] = u"Software\\Microsoft\\Internet Explorer";

std::string Text(const CString& text) { return Utf16ToUtf8(std::u16string_view(text.GetString(), text.GetLength())); }

std::string ObtainedAgent() {
  char buffer[platform::inet::kMaxUserAgentBytes + 1] = {};
  DWORD size = sizeof(buffer);
  EXPECT_EQ(ObtainUserAgentString(0, buffer, &size), S_OK);
  return std::string(buffer, size - 1);
}

TEST(UserAgentFormat, ExactText) {
  const struct {
    const char16_t* component;
    const char16_t* ie;
    const char16_t* hostName;
    const char16_t* hostVersion;
    const char* expected;
  } rows[] = {
      {u"2.9.36.798", u"11.0.19041.1", u"Example Editor", u"17.0.1.5",
       "ORVEK /2.9.36.798 (compatible; MSIE 11.) Example Editor/17.0.1.5"},
      {u"1.0", u"Prior IE 4.0", u"Host", u"2", "ORVEK /1.0 (compatible; MSIE Pri) Host/2"},
      {u"1.0", u"9", u"Host", u"2", "ORVEK /1.0 (compatible; MSIE 9) Host/2"},
      {u"", u"", u"", u"", "ORVEK / (compatible; MSIE ) /"},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(Text(FormatUserAgent(row.component, row.ie, row.hostName, row.hostVersion)), row.expected);
  }
}

class BrowserRegistryTest : public ::testing::Test {
 protected:
  void WriteIe(LPCWSTR name, LPCWSTR value) {
    ASSERT_TRUE(CRegistry(HKEY_LOCAL_MACHINE).WriteString(kIeKey, name, value));
  }
  testsupport::TempRoot m_root;
};

TEST_F(BrowserRegistryTest, VersionFallsBackStepByStep) {
  CString version;
  CString build;
  GetInternetExplorerVersion(version, build);
  EXPECT_EQ(Text(version), "Prior IE 4.0");
  EXPECT_EQ(Text(build), "n/a");
  WriteIe(u"Version", u"9.11.19041.0");
  GetInternetExplorerVersion(version, build);
  EXPECT_EQ(Text(version), "9.11.19041.0");
  WriteIe(u"svcVersion", u"11.0.19041.1");
  WriteIe(u"Build", u"119041");
  GetInternetExplorerVersion(version, build);
  EXPECT_EQ(Text(version), "11.0.19041.1");
  EXPECT_EQ(Text(build), "119041");
}

TEST_F(BrowserRegistryTest, OnlyStringValuesCount) {
  const DWORD number = 11;
  ASSERT_TRUE(CRegistry(HKEY_LOCAL_MACHINE).WriteDword(kIeKey, u"svcVersion", &number));
  ASSERT_TRUE(CRegistry(HKEY_LOCAL_MACHINE).WriteDword(kIeKey, u"Build", &number));
  WriteIe(u"Version", u"8.0.6001.18702");
  CString version;
  CString build;
  GetInternetExplorerVersion(version, build);
  EXPECT_EQ(Text(version), "8.0.6001.18702");
  EXPECT_EQ(Text(build), "n/a");
}

TEST_F(BrowserRegistryTest, BuiltAgentTakesTheRecordsAndTheBrowserVersion) {
  const CString component = GetProductVersion(GetModulePath(platform::ComponentModule()));
  const CString hostName = GetProductName(CString());
  const CString hostVersion = GetProductVersion(CString());
  ASSERT_FALSE(component.IsEmpty());
  ASSERT_FALSE(hostName.IsEmpty());
  EXPECT_EQ(Text(BuildUserAgent()),
            "ORVEK /" + Text(component) + " (compatible; MSIE Pri) " + Text(hostName) + "/" + Text(hostVersion));
  WriteIe(u"svcVersion", u"11.0.19041.1");
  EXPECT_EQ(Text(BuildUserAgent()),
            "ORVEK /" + Text(component) + " (compatible; MSIE 11.) " + Text(hostName) + "/" + Text(hostVersion));
}

TEST_F(BrowserRegistryTest, BrowserAgentIsReadUntilFoundThenKept) {
  constexpr WCHAR kSettings[] = u"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Internet Settings";
  EXPECT_TRUE(GetInternetExplorerUserAgent().IsEmpty());
  ASSERT_TRUE(CRegistry(HKEY_CURRENT_USER).WriteString(kSettings, u"User Agent", u"Mozilla/5.0 (Test)"));
  EXPECT_EQ(Text(GetInternetExplorerUserAgent()), "Mozilla/5.0 (Test)");
  ASSERT_TRUE(CRegistry(HKEY_CURRENT_USER).WriteString(kSettings, u"User Agent", u"Changed"));
  EXPECT_EQ(Text(GetInternetExplorerUserAgent()), "Mozilla/5.0 (Test)");
}

TEST(ComponentUserAgent, BuiltOnceAndReplacedByAHandedOverText) {
  const CString built = GetUserAgent();
  EXPECT_TRUE(Text(built).starts_with("ORVEK /")) << Text(built);
  EXPECT_EQ(ObtainedAgent(), Text(built));
  {
    // A browser version that appears later does not rebuild the text.
    const testsupport::TempRoot root;
    ASSERT_TRUE(CRegistry(HKEY_LOCAL_MACHINE).WriteString(kIeKey, u"svcVersion", u"99.0"));
    EXPECT_EQ(Text(GetUserAgent()), Text(built));
  }
  SetUrlMonUserAgent(CString(u"Other agent \u00fc/1.0"));
  EXPECT_EQ(Text(GetUserAgent()), "Other agent \u00fc/1.0");
  EXPECT_EQ(ObtainedAgent(), "Other agent \xfc/1.0");
  SetUrlMonUserAgent(CString());
  EXPECT_EQ(Text(GetUserAgent()), "Other agent \u00fc/1.0");
  EXPECT_EQ(ObtainedAgent(), "Other agent \xfc/1.0");
  SetUrlMonUserAgent(built);
  EXPECT_EQ(ObtainedAgent(), Text(built));
}

TEST(UrlMonSessionOptions, AgentIsSetReadAndRefused) {
  const std::string saved = platform::inet::ProcessUserAgent();
  char agent[] = "Test/1.0\0ignored";
  EXPECT_EQ(UrlMkSetSessionOption(URLMON_OPTION_USERAGENT, agent, sizeof(agent), 0), S_OK);
  EXPECT_EQ(platform::inet::ProcessUserAgent(), "Test/1.0");
  char cut[] = "Cut/2.0";
  EXPECT_EQ(UrlMkSetSessionOption(URLMON_OPTION_USERAGENT, cut, 3, 0), S_OK);
  EXPECT_EQ(platform::inet::ProcessUserAgent(), "Cut");
  EXPECT_EQ(UrlMkSetSessionOption(URLMON_OPTION_USERAGENT, nullptr, 3, 0), E_INVALIDARG);
  EXPECT_EQ(UrlMkSetSessionOption(URLMON_OPTION_USERAGENT, cut, 0, 0), E_INVALIDARG);
  char empty[] = "";
  EXPECT_EQ(UrlMkSetSessionOption(URLMON_OPTION_USERAGENT, empty, 1, 0), E_INVALIDARG);
  std::string tooLong(platform::inet::kMaxUserAgentBytes + 1, 'x');
  EXPECT_EQ(UrlMkSetSessionOption(URLMON_OPTION_USERAGENT, tooLong.data(), static_cast<DWORD>(tooLong.size()), 0),
            E_INVALIDARG);
  EXPECT_EQ(UrlMkSetSessionOption(0x12345678u, cut, 3, 0), E_INVALIDARG);
  EXPECT_EQ(platform::inet::ProcessUserAgent(), "Cut");

  char small[3] = {'z', 'z', 'z'};
  DWORD length = 0;
  EXPECT_EQ(UrlMkGetSessionOption(URLMON_OPTION_USERAGENT, small, sizeof(small), &length, 0), E_OUTOFMEMORY);
  EXPECT_EQ(length, 4u);
  EXPECT_EQ(small[0], 'z');
  char fits[4];
  EXPECT_EQ(UrlMkGetSessionOption(URLMON_OPTION_USERAGENT, fits, sizeof(fits), &length, 0), S_OK);
  EXPECT_EQ(length, 4u);
  EXPECT_STREQ(fits, "Cut");
  EXPECT_EQ(UrlMkGetSessionOption(URLMON_OPTION_USERAGENT, fits, sizeof(fits), nullptr, 0), E_INVALIDARG);
  DWORD size = 2;
  EXPECT_EQ(ObtainUserAgentString(0, small, &size), E_OUTOFMEMORY);
  EXPECT_EQ(size, 4u);
  EXPECT_EQ(ObtainUserAgentString(0, fits, nullptr), E_INVALIDARG);

  EXPECT_EQ(UrlMkSetSessionOption(URLMON_OPTION_USERAGENT_REFRESH, nullptr, 0, 0), S_OK);
  EXPECT_EQ(platform::inet::ProcessUserAgent(), platform::inet::kDefaultUserAgent);
  EXPECT_EQ(UrlMkSetSessionOption(URLMON_OPTION_USERAGENT, const_cast<char*>(saved.c_str()),
                                  static_cast<DWORD>(saved.size()), 0),
            S_OK);
}

}  // namespace
