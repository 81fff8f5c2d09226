// The login key from the local service in its TLS mode, as qsa-host runs it: given when the service's own
// certificate is the one trusted, refused when another one is, and never asked of the service over plain http.
#include <regex>
#include <string>

// The component's headers come before the service's, whose HTTP library defines names of the file-lock calls.
#include "qsa/core/RkUserDataTestSupport.h"

#include "localservice/AlbumService.h"
#include "localservice/ServiceApi.h"
#include "platform/types/WideString.h"
#include "support/ChildProcess.h"
#include "support/ScopedEnvironment.h"

namespace {

using userdatatest::Account;

constexpr char kCaVariable[] = "ORVEK_CA_FILE";

// A self-signed certificate for 127.0.0.1 and its key, as folder/name.crt and folder/name.key.
std::string MakeCertificate(const std::string& folder, const std::string& name) {
  const std::string certificate = folder + "/" + name + ".crt";
  EXPECT_EQ(testsupport::RunChild({"openssl", "req", "-x509", "-newkey", "ec", "-pkeyopt",
                                   "ec_paramgen_curve:prime256v1", "-nodes", "-subj", "/CN=127.0.0.1", "-addext",
                                   "subjectAltName=IP:127.0.0.1", "-days", "1", "-keyout", folder + "/" + name + ".key",
                                   "-out", certificate}),
            0);
  return certificate;
}

class LocalServiceTlsLoginKeyTest : public userdatatest::UserDataTest {
 protected:
  LocalServiceTlsLoginKeyTest()
      : m_certificate(MakeCertificate(m_root.Path(), "service")),
        m_tls(Options("tls", m_certificate)),
        m_plain(Options("plain", "")) {
    for (localservice::AlbumService* service : {&m_tls, &m_plain}) {
      service->Store().SetUser("demo", "secret", 1 << 20, 1 << 20);
      service->Start();
    }
    TUserAccount account = Account(u"demo", u"secret");
    EXPECT_EQ(S_OK, m_data.WriteUserData(nullptr, &account, u"qsa"));
  }
  localservice::ServiceOptions Options(const std::string& name, const std::string& certificate) const {
    localservice::ServiceOptions options;
    options.dataFolder = m_root.Path() + "/" + name;
    if (!certificate.empty()) {
      options.tlsCertificate = certificate;
      options.tlsKey = certificate.substr(0, certificate.size() - 4) + ".key";
    }
    return options;
  }
  // The start address of the service's directory: its redirect document.
  void StartAt(const localservice::AlbumService& service) {
    const std::string url = service.ServiceUrl();
    const std::string start = url.substr(0, url.rfind('/')) + localservice::ServiceApi::kRedirectPath;
    ASSERT_TRUE(m_app.WriteProfileString(u"userdata", u"starturl", CString(Utf8ToUtf16(start))));
  }
  CString LoginKey(HRESULT expected) {
    CString key;
    EXPECT_EQ(expected, m_data.CreateLoginKey(nullptr, 0, u"qsa", nullptr, 1, &key));
    return key;
  }

  std::string m_certificate;
  localservice::AlbumService m_tls;
  localservice::AlbumService m_plain;
};

TEST_F(LocalServiceTlsLoginKeyTest, KeyComesWhenTheServicesCertificateIsTrusted) {
  ASSERT_EQ(m_tls.ServiceUrl().rfind("https://127.0.0.1:", 0), 0u);
  testsupport::ScopedEnvironment trust(kCaVariable, m_certificate.c_str());
  StartAt(m_tls);
  const CString key = LoginKey(S_OK);
  EXPECT_TRUE(std::regex_match(Utf16ToUtf8(std::u16string(key.GetString())), std::regex("[0-9a-f]{32}")));
}

TEST_F(LocalServiceTlsLoginKeyTest, AnotherTrustedCertificateGetsNoKey) {
  const std::string stranger = MakeCertificate(m_root.Path(), "stranger");
  testsupport::ScopedEnvironment trust(kCaVariable, stranger.c_str());
  StartAt(m_tls);
  CString key;
  EXPECT_TRUE(FAILED(m_data.CreateLoginKey(nullptr, 0, u"qsa", nullptr, 1, &key)));
  EXPECT_TRUE(key.IsEmpty());
}

TEST_F(LocalServiceTlsLoginKeyTest, ThePlainServiceIsNeverAsked) {
  testsupport::ScopedEnvironment trust(kCaVariable, m_certificate.c_str());
  StartAt(m_plain);
  EXPECT_TRUE(LoginKey(E_ACCESSDENIED).IsEmpty());
}

}  // namespace
