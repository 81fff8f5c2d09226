#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "MsxmlFixture.h"
#include "support/TempRoot.h"

namespace {

// A TCP socket listening on 127.0.0.1, to see whether anything tried to connect.
class Listener {
 public:
  Listener() {
    m_socket = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(m_socket, reinterpret_cast<sockaddr*>(&address), sizeof address);
    listen(m_socket, 4);
    socklen_t length = sizeof address;
    getsockname(m_socket, reinterpret_cast<sockaddr*>(&address), &length);
    m_port = ntohs(address.sin_port);
  }
  ~Listener() { Close(); }
  void Close() {
    if (m_socket >= 0) close(m_socket);
    m_socket = -1;
  }
  int Port() const { return m_port; }
  bool WasContacted() const {
    pollfd waiting{m_socket, POLLIN, 0};
    return poll(&waiting, 1, 0) > 0;
  }

 private:
  int m_socket = -1;
  int m_port = 0;
};

class XmlSecurityTest : public MsxmlTest {
 protected:
  XmlSecurityTest() : m_document(PreparedDocument()) {
    m_document->put_resolveExternals(VARIANT_TRUE);
    m_document->put_validateOnParse(VARIANT_TRUE);
  }
  // Loads text; true when it loaded. Either way the secret must appear nowhere.
  bool LoadWithoutLeak(const std::u16string& text, const std::u16string& secret) {
    const bool loaded = LoadXml(m_document, text);
    if (loaded) {
      EXPECT_EQ(Xml(m_document).find(secret), std::u16string::npos);
      EXPECT_EQ(Text(m_document).find(secret), std::u16string::npos);
    }
    return loaded;
  }
  CComPtr<IXMLDOMDocument2> m_document;
};

std::u16string Wide(const std::string& text) { return std::u16string(text.begin(), text.end()); }

TEST_F(XmlSecurityTest, ExternalEntityOfALocalFileIsNotRead) {
  testsupport::TempRoot root;
  const std::string secret = root.Path() + "/secret.txt";
  std::ofstream(secret) << "TOP-SECRET-CONTENT";
  LoadWithoutLeak(u"<!DOCTYPE r [<!ENTITY x SYSTEM \"file://" + Wide(secret) + u"\">]><r>&x;</r>", u"TOP-SECRET");
  LoadWithoutLeak(u"<!DOCTYPE r [<!ENTITY x SYSTEM \"" + Wide(secret) + u"\">]><r a='&x;'>&x;</r>", u"TOP-SECRET");
}

TEST_F(XmlSecurityTest, NothingIsFetchedFromTheNetwork) {
  Listener listening;
  Listener closed;
  const std::u16string open = Wide(std::to_string(listening.Port()));
  const std::u16string shut = Wide(std::to_string(closed.Port()));
  closed.Close();
  for (const std::u16string& port : {open, shut}) {
    const std::u16string base = u"http://127.0.0.1:" + port;
    LoadWithoutLeak(u"<!DOCTYPE r [<!ENTITY x SYSTEM \"" + base + u"/e\">]><r>&x;</r>", u"HTTP");
    LoadWithoutLeak(u"<!DOCTYPE r SYSTEM \"" + base + u"/d.dtd\"><r/>", u"HTTP");
    LoadWithoutLeak(u"<!DOCTYPE r [<!ENTITY % p SYSTEM \"" + base + u"/p\"> %p;]><r/>", u"HTTP");
    LoadWithoutLeak(u"<r xmlns:xi='http://www.w3.org/2001/XInclude'><xi:include href='" + base + u"/i'/></r>", u"HTTP");
  }
  EXPECT_FALSE(listening.WasContacted());
}

TEST_F(XmlSecurityTest, BillionLaughsIsRefused) {
  std::u16string text = u"<!DOCTYPE lolz [<!ENTITY lol0 \"lol\">";
  for (int i = 1; i <= 9; ++i) {
    text += u"<!ENTITY lol" + Wide(std::to_string(i)) + u" \"";
    for (int j = 0; j < 10; ++j) text += u"&lol" + Wide(std::to_string(i - 1)) + u";";
    text += u"\">";
  }
  text += u"]><lolz>&lol9;</lolz>";
  EXPECT_FALSE(LoadXml(m_document, text));
  EXPECT_NE(ErrorCode(m_document), 0);
}

TEST_F(XmlSecurityTest, QuadraticBlowUpIsCapped) {
  const std::u16string big(200000, u'a');
  std::u16string text = u"<!DOCTYPE r [<!ENTITY big \"" + big + u"\">]><r>";
  for (int i = 0; i < 40; ++i) text += u"&big;";
  text += u"</r>";
  EXPECT_FALSE(LoadXml(m_document, text));
  EXPECT_NE(ErrorCode(m_document), 0);

  ASSERT_TRUE(LoadXml(m_document, u"<!DOCTYPE r [<!ENTITY e \"x&f;\"><!ENTITY f \"yz\">]><r>&e;&e;</r>"));
  EXPECT_EQ(Text(Select(m_document, u"r")), u"xyzxyz");
}

TEST_F(XmlSecurityTest, DocumentsBeyondTheSizeCapAreRefused) {
  std::string body = "<r>";
  body.append(64u * 1024u * 1024u, 'x');
  body += "</r>";
  EXPECT_FALSE(LoadBytes(m_document, body));
  EXPECT_EQ(ErrorCode(m_document), static_cast<LONG>(0xC00CEF02u));
}

}  // namespace
