#include "platform/mfc/AfxInet.h"

#include <gtest/gtest.h>

#include "MfcTestPrint.h"

namespace {

struct UrlCase {
  const char16_t* url;
  BOOL ok;
  DWORD service;
  const char16_t* server;
  const char16_t* object;
  INTERNET_PORT port;
};

class AfxParseUrl : public testing::TestWithParam<UrlCase> {};

TEST_P(AfxParseUrl, SplitsServiceServerObjectAndPort) {
  const UrlCase& c = GetParam();
  DWORD service = 12345;
  CString server(u"old"), object(u"old");
  INTERNET_PORT port = 1;
  EXPECT_EQ(AfxParseURL(c.url, service, server, object, port), c.ok);
  EXPECT_EQ(service, c.service);
  EXPECT_EQ(server, c.server);
  EXPECT_EQ(object, c.object);
  EXPECT_EQ(port, c.port);
}

INSTANTIATE_TEST_SUITE_P(
    Table, AfxParseUrl,
    testing::Values(
        UrlCase{u"http://www.example.com/dir/file.htm", TRUE, AFX_INET_SERVICE_HTTP, u"www.example.com",
                u"/dir/file.htm", 80},
        UrlCase{u"https://secure.example.com:8443/api?x=1&y=2", TRUE, AFX_INET_SERVICE_HTTPS, u"secure.example.com",
                u"/api?x=1&y=2", 8443},
        UrlCase{u"HTTPS://Host.Example", TRUE, AFX_INET_SERVICE_HTTPS, u"Host.Example", u"/", 443},
        UrlCase{u"http://host?only=query", TRUE, AFX_INET_SERVICE_HTTP, u"host", u"/?only=query", 80},
        UrlCase{u"http://host/p?a=%20b#frag", TRUE, AFX_INET_SERVICE_HTTP, u"host", u"/p?a=%20b#frag", 80},
        UrlCase{u"ftp://user:pw@files.example.com/pub/x.zip", TRUE, AFX_INET_SERVICE_FTP, u"files.example.com",
                u"/pub/x.zip", 21},
        UrlCase{u"http://127.0.0.1:8080", TRUE, AFX_INET_SERVICE_HTTP, u"127.0.0.1", u"/", 8080},
        UrlCase{u"http://[::1]:81/x", TRUE, AFX_INET_SERVICE_HTTP, u"[::1]", u"/x", 81},
        UrlCase{u"  http://host/a\\b?c=\\d  ", TRUE, AFX_INET_SERVICE_HTTP, u"host", u"/a/b?c=\\d  ", 80},
        UrlCase{u"http://host:/x", TRUE, AFX_INET_SERVICE_HTTP, u"host", u"/x", 80},
        UrlCase{u"file:///C:/dir/a.txt", TRUE, AFX_INET_SERVICE_FILE, u"", u"/C:/dir/a.txt", 0},
        UrlCase{u"mailto:someone@example.com", TRUE, AFX_INET_SERVICE_MAILTO, u"", u"someone@example.com", 0},
        UrlCase{u"www.example.com/path", FALSE, AFX_INET_SERVICE_UNK, u"", u"", 0},
        UrlCase{u"", FALSE, AFX_INET_SERVICE_UNK, u"", u"", 0},
        UrlCase{u"unknown://host/x", FALSE, AFX_INET_SERVICE_UNK, u"", u"", 0},
        UrlCase{u"http:/host/x", FALSE, AFX_INET_SERVICE_UNK, u"", u"", 0},
        UrlCase{u"http:///x", FALSE, AFX_INET_SERVICE_UNK, u"", u"", 0},
        UrlCase{u"http://host:99999/x", FALSE, AFX_INET_SERVICE_UNK, u"", u"", 0},
        UrlCase{u"http://host:8o/x", FALSE, AFX_INET_SERVICE_UNK, u"", u"", 0},
        UrlCase{u"://host/x", FALSE, AFX_INET_SERVICE_UNK, u"", u"", 0}));

TEST(AfxParseUrl, NullTextFails) {
  DWORD service = 0;
  CString server, object;
  INTERNET_PORT port = 7;
  EXPECT_FALSE(AfxParseURL(nullptr, service, server, object, port));
  EXPECT_EQ(service, AFX_INET_SERVICE_UNK);
  EXPECT_EQ(port, 0);
}

TEST(AfxParseUrl, ServiceValues) {
  EXPECT_EQ(AFX_INET_SERVICE_FTP, 1u);
  EXPECT_EQ(AFX_INET_SERVICE_HTTP, 3u);
  EXPECT_EQ(AFX_INET_SERVICE_HTTPS, 0x100Bu);
  EXPECT_EQ(AFX_INET_SERVICE_FILE, 0x1001u);
}

}  // namespace
