// InternetCrackUrlW and InternetCreateUrlW: the parts of URLs of the known schemes, pointers into the URL and copies
// into buffers, decoding, the errors, and URLs made from parts, with the round trip between both.
#include <gtest/gtest.h>

#include <string>

#include "platform/inet/WinInet.h"
#include "platform/types/LastError.h"

namespace {

struct Cracked {
  std::u16string scheme;
  INTERNET_SCHEME number;
  std::u16string host;
  INTERNET_PORT port;
  std::u16string user;
  std::u16string password;
  std::u16string path;
  std::u16string extra;
};

bool operator==(const Cracked& a, const Cracked& b) {
  return a.scheme == b.scheme && a.number == b.number && a.host == b.host && a.port == b.port && a.user == b.user &&
         a.password == b.password && a.path == b.path && a.extra == b.extra;
}

std::ostream& operator<<(std::ostream& out, const Cracked& parts) {
  const auto narrow = [](const std::u16string& text) { return std::string(text.begin(), text.end()); };
  return out << narrow(parts.scheme) << "(" << parts.number << ") host=" << narrow(parts.host) << " port=" << parts.port
             << " user=" << narrow(parts.user) << " password=" << narrow(parts.password) << " path=" << narrow(parts.path)
             << " extra=" << narrow(parts.extra);
}

// Cracks with every part asked for as a pointer into the URL.
bool CrackInPlace(const std::u16string& url, Cracked* parts) {
  URL_COMPONENTSW components{};
  components.dwStructSize = sizeof components;
  components.dwSchemeLength = components.dwHostNameLength = components.dwUserNameLength = 1;
  components.dwPasswordLength = components.dwUrlPathLength = components.dwExtraInfoLength = 1;
  if (!InternetCrackUrlW(url.c_str(), 0, 0, &components)) return false;
  const auto part = [](LPCWSTR text, DWORD length) {
    return text == nullptr ? std::u16string() : std::u16string(text, length);
  };
  *parts = Cracked{part(components.lpszScheme, components.dwSchemeLength),
                   components.nScheme,
                   part(components.lpszHostName, components.dwHostNameLength),
                   components.nPort,
                   part(components.lpszUserName, components.dwUserNameLength),
                   part(components.lpszPassword, components.dwPasswordLength),
                   part(components.lpszUrlPath, components.dwUrlPathLength),
                   part(components.lpszExtraInfo, components.dwExtraInfoLength)};
  return true;
}

struct CrackCase {
  std::u16string url;
  Cracked parts;
};

class CrackUrl : public testing::TestWithParam<CrackCase> {};

TEST_P(CrackUrl, SplitsIntoItsParts) {
  Cracked parts;
  ASSERT_TRUE(CrackInPlace(GetParam().url, &parts)) << GetLastError();
  EXPECT_EQ(parts, GetParam().parts);
}

INSTANTIATE_TEST_SUITE_P(
    Urls, CrackUrl,
    testing::Values(
        CrackCase{u"http://user:pw@host.example:8080/path/file.txt?a=1#frag",
                  {u"http", INTERNET_SCHEME_HTTP, u"host.example", 8080, u"user", u"pw", u"/path/file.txt",
                   u"?a=1#frag"}},
        CrackCase{u"https://h/", {u"https", INTERNET_SCHEME_HTTPS, u"h", 443, u"", u"", u"/", u""}},
        CrackCase{u"http://h", {u"http", INTERNET_SCHEME_HTTP, u"h", 80, u"", u"", u"", u""}},
        CrackCase{u"HTTP://H:81?q", {u"HTTP", INTERNET_SCHEME_HTTP, u"H", 81, u"", u"", u"", u"?q"}},
        CrackCase{u"ftp://h/f", {u"ftp", INTERNET_SCHEME_FTP, u"h", 21, u"", u"", u"/f", u""}},
        CrackCase{u"mailto:a@b.example", {u"mailto", INTERNET_SCHEME_MAILTO, u"", 0, u"", u"", u"a@b.example", u""}},
        CrackCase{u"http://[::1]:8080/x", {u"http", INTERNET_SCHEME_HTTP, u"::1", 8080, u"", u"", u"/x", u""}},
        CrackCase{u"http://only@h/#top", {u"http", INTERNET_SCHEME_HTTP, u"h", 80, u"only", u"", u"/", u"#top"}}));

struct BadCase {
  const char16_t* url;
  DWORD error;
};

class CrackBadUrl : public testing::TestWithParam<BadCase> {};

TEST_P(CrackBadUrl, FailsWithTheError) {
  Cracked parts;
  EXPECT_FALSE(CrackInPlace(GetParam().url, &parts));
  EXPECT_EQ(GetLastError(), GetParam().error);
}

INSTANTIATE_TEST_SUITE_P(Urls, CrackBadUrl,
                         testing::Values(BadCase{u"host/x", ERROR_INTERNET_UNRECOGNIZED_SCHEME},
                                         BadCase{u"foo://h/", ERROR_INTERNET_UNRECOGNIZED_SCHEME},
                                         BadCase{u"://h/", ERROR_INTERNET_UNRECOGNIZED_SCHEME},
                                         BadCase{u"http:/x", ERROR_INTERNET_INVALID_URL},
                                         BadCase{u"http://h:port/", ERROR_INTERNET_INVALID_URL},
                                         BadCase{u"http://h:70000/", ERROR_INTERNET_INVALID_URL},
                                         BadCase{u"http://[::1/", ERROR_INTERNET_INVALID_URL},
                                         BadCase{u"http:///p", ERROR_INTERNET_INVALID_URL}));

TEST(CrackUrlBuffers, CopiesDecodesAndSaysWhatItNeeds) {
  WCHAR host[5];
  WCHAR path[64];
  URL_COMPONENTSW components{};
  components.dwStructSize = sizeof components;
  components.lpszHostName = host;
  components.dwHostNameLength = 5;
  components.lpszUrlPath = path;
  components.dwUrlPathLength = 64;
  const std::u16string url = u"http://host.example/a%20b%C3%A4?x=%41";
  EXPECT_FALSE(InternetCrackUrlW(url.c_str(), 0, ICU_DECODE, &components));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
  EXPECT_EQ(components.dwHostNameLength, 13u);

  WCHAR bigHost[13];
  components.lpszHostName = bigHost;
  components.dwHostNameLength = 13;
  components.dwUrlPathLength = 64;
  ASSERT_TRUE(InternetCrackUrlW(url.c_str(), 0, ICU_DECODE, &components));
  EXPECT_EQ(std::u16string(bigHost), u"host.example");
  EXPECT_EQ(components.dwHostNameLength, 12u);
  EXPECT_EQ(std::u16string(path), u"/a b\u00e4");
  EXPECT_EQ(components.dwUrlPathLength, 5u);

  components.dwHostNameLength = 13;
  components.dwUrlPathLength = 64;
  ASSERT_TRUE(InternetCrackUrlW(url.c_str(), 19, 0, &components));
  EXPECT_EQ(std::u16string(path), u"");
  EXPECT_EQ(components.nPort, 80);

  components.dwStructSize = 4;
  EXPECT_FALSE(InternetCrackUrlW(url.c_str(), 0, 0, &components));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

struct CreateCase {
  const char16_t* scheme;
  INTERNET_SCHEME number;
  const char16_t* host;
  INTERNET_PORT port;
  const char16_t* user;
  const char16_t* password;
  const char16_t* path;
  const char16_t* extra;
  DWORD flags;
  const char16_t* expected;
};

class CreateUrl : public testing::TestWithParam<CreateCase> {};

TEST_P(CreateUrl, JoinsTheParts) {
  const CreateCase& row = GetParam();
  URL_COMPONENTSW components{};
  components.dwStructSize = sizeof components;
  components.lpszScheme = const_cast<LPWSTR>(row.scheme);
  components.nScheme = row.number;
  components.lpszHostName = const_cast<LPWSTR>(row.host);
  components.nPort = row.port;
  components.lpszUserName = const_cast<LPWSTR>(row.user);
  components.lpszPassword = const_cast<LPWSTR>(row.password);
  components.lpszUrlPath = const_cast<LPWSTR>(row.path);
  components.lpszExtraInfo = const_cast<LPWSTR>(row.extra);
  WCHAR url[256];
  DWORD length = 256;
  ASSERT_TRUE(InternetCreateUrlW(&components, row.flags, url, &length)) << GetLastError();
  EXPECT_EQ(std::u16string(url, length), std::u16string(row.expected));

  Cracked parts;
  ASSERT_TRUE(CrackInPlace(url, &parts));
  EXPECT_EQ(parts.host, std::u16string(row.host == nullptr ? u"" : row.host));
}

INSTANTIATE_TEST_SUITE_P(
    Parts, CreateUrl,
    testing::Values(
        CreateCase{u"http", INTERNET_SCHEME_DEFAULT, u"h", 8080, nullptr, nullptr, u"/p", u"?q", 0, u"http://h:8080/p?q"},
        CreateCase{u"http", INTERNET_SCHEME_DEFAULT, u"h", 80, nullptr, nullptr, u"/p", nullptr, 0, u"http://h/p"},
        CreateCase{nullptr, INTERNET_SCHEME_HTTPS, u"h", 443, u"u", u"p", u"x", nullptr, 0, u"https://u:p@h/x"},
        CreateCase{nullptr, INTERNET_SCHEME_DEFAULT, u"h", 0, nullptr, nullptr, u"/", nullptr, 0, u"http://h/"},
        CreateCase{u"http", INTERNET_SCHEME_DEFAULT, u"h", 0, nullptr, nullptr, u"/a b/\u00e4", u"?x y", ICU_ESCAPE,
                   u"http://h/a%20b/%C3%A4?x%20y"},
        CreateCase{u"http", INTERNET_SCHEME_DEFAULT, u"::1", 81, nullptr, nullptr, u"/", nullptr, 0, u"http://[::1]:81/"}));

TEST(CreateUrlBuffers, SaysWhatItNeedsAndRefusesMissingParts) {
  URL_COMPONENTSW components{};
  components.dwStructSize = sizeof components;
  components.nScheme = INTERNET_SCHEME_HTTP;
  components.lpszHostName = const_cast<LPWSTR>(u"host");
  components.lpszUrlPath = const_cast<LPWSTR>(u"/file");
  WCHAR small[4];
  DWORD length = 4;
  EXPECT_FALSE(InternetCreateUrlW(&components, 0, small, &length));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
  EXPECT_EQ(length, (std::u16string(u"http://host/file").size() + 1) * sizeof(WCHAR));
  components.lpszHostName = nullptr;
  length = 4;
  EXPECT_FALSE(InternetCreateUrlW(&components, 0, small, &length));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

}  // namespace
