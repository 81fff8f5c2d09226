// The login key of the engage request, created over TLS by the service API of a local album service for a host that
// offers the account interface; the key goes into the request and never into the log.
#include <memory>
#include <regex>
#include <string>

// The component's headers come before the service's, whose HTTP library defines names of the file-lock calls.
#include "tests/qsa/core/RkQsaAlbumCollectionFakeHost.h"
#include "tests/qsa/core/RkQsaTestSupport.h"
#include "tests/qsa/core/RkUserDataTestSupport.h"

#include "localservice/AlbumStore.h"
#include "localservice/ServiceApi.h"
#include "platform/types/WideString.h"
#include "qsa/transport/XmlHelper.h"
#include "support/HttpTestServer.h"
#include "support/ScopedEnvironment.h"

namespace {

using testsupport::HttpTestServer;

// The album host that also offers the account interface; only its presence counts, the account is the stored one.
class AccountAlbumHost : public rkqsatest::FakeAlbumHost, public IRkQsaCB_UserAccount {
 public:
  // Answers here only for the account interface. Every other id, IUnknown included, goes to the
  // base, so the object keeps one COM identity although two interface branches meet in it.
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
    if (iid != IID_IRkQsaCB_UserAccount) return FakeAlbumHost::QueryInterface(iid, object);
    *object = static_cast<IRkQsaCB_UserAccount*>(this);
    AddRef();
    return S_OK;
  }
  // Both branches declare AddRef and Release. Forwarding them to FakeAlbumHost keeps a single
  // count, so a reference taken through one interface can be given back through the other.
  ULONG STDMETHODCALLTYPE AddRef() override { return FakeAlbumHost::AddRef(); }
  ULONG STDMETHODCALLTYPE Release() override { return FakeAlbumHost::Release(); }
  HRESULT STDMETHODCALLTYPE QSA_GetUserAccount(TUserAccount*, BOOL*, TServiceUrls*) override { return E_NOTIMPL; }
};

class EngageProbe : public CRkQsa2 {
 public:
  EngageProbe() : CRkQsa2(nullptr) {}
  using CRkQsa::m_pCallback;
};

class RkQsaEngageLoginKeyTest : public rkqsatest::AppFixture {
 protected:
  static rkqsatest::FakeAlbumFile Picture() {
    rkqsatest::FakeAlbumFile file;
    file.path = u"a.jpg";
    return file;
  }
  // The handlers are in place before the settings name the servers' addresses, and the account is
  // stored before a test asks for a request. The user put into m_store and the stored account
  // carry the same password, so by default the service accepts the login.
  RkQsaEngageLoginKeyTest() : m_store(m_root.Path() + "/tls-store"), m_object(new EngageProbe) {
    m_store.SetUser("demo", "secret", 1 << 20, 1 << 20);
    // A GET of any path is answered with the redirect document built from this server's own
    // address, so the lookup that starts at starturl leads back here.
    m_tls.Get(".*", [this](const httplib::Request&, httplib::Response& response) {
      response.set_content(localservice::ServiceApi::RedirectDocument(m_tls.Url("")), "text/xml");
    });
    m_tls.Post("/service_api", [this](const httplib::Request& request, httplib::Response& response) {
      response.set_content(localservice::ServiceApi(m_store).Answer(request.body, m_tls.Url("")), "text/xml");
    });
    EXPECT_TRUE(m_app.WriteProfileString(
        u"userdata", u"starturl", CString(Utf8ToUtf16(m_tls.Url(localservice::ServiceApi::kRedirectPath)).c_str())));
    // The connectivity probe asks the test's own server, so nothing leaves the machine.
    m_ping.Get(".*", [](const httplib::Request&, httplib::Response& response) {
      response.set_content("ok", "text/plain");
    });
    EXPECT_TRUE(m_app.WriteProfileString(u"Internet_Settings", u"ping_url", m_ping.WideUrl().c_str()));
    // At debug level the ring also takes the most detailed lines, which makes the search for the
    // key in the log meaningful.
    m_app.GetRingBuffer().SetLevel(LOG_DEBUG);
    StoreAccount(u"secret");
    m_object->m_pCallback = m_host.Unknown();
    m_host.albums = {rkqsatest::FakeAlbum{u"Garden", u"", {Picture()}}};
  }
  // Goes through the object's own WriteUserData under the name qsa. A second call takes the place
  // of the constructor's account, which the wrong-password test relies on.
  void StoreAccount(const std::u16string& password) {
    TUserAccount account = userdatatest::Account(u"demo", password);
    EXPECT_EQ(S_OK, m_object->WriteUserData(nullptr, &account, u"qsa"));
  }
  // The object gives back its host pointer when it goes, so the slot is emptied first. A result of
  // 0 shows that no other reference to the object is left.
  ~RkQsaEngageLoginKeyTest() override {
    m_object->m_pCallback = nullptr;
    EXPECT_EQ(m_object->Release(), 0u);
  }

  // Members are built in this order and destroyed in reverse. The CA variable is set before the
  // TLS server starts, and the object, released in the destructor's body, goes while servers,
  // store and host still exist.
  userdatatest::ComScope m_com;
  testsupport::ScopedEnvironment m_ca{"ORVEK_CA_FILE", HttpTestServer::CaFile().c_str()};
  localservice::AlbumStore m_store;
  HttpTestServer m_tls{HttpTestServer::Transport::kTls};
  HttpTestServer m_ping;
  AccountAlbumHost m_host;
  EngageProbe* m_object;
};

TEST_F(RkQsaEngageLoginKeyTest, TheKeyOfTheHostsAccountIsInTheRequestAndNotInTheLog) {
  m_object->CB_FillAlbumInformation(nullptr);
  CComPtr<IXMLDOMDocument> document;
  m_object->QSA_CreateEngageRequest(&document);
  ASSERT_TRUE(document);
  const std::u16string key(XmlGetXPathText(document, u"zem/request/loginkey", u"").GetString());
  // This has to stop the test: an empty key would be found in every log line below and blur the
  // failure.
  ASSERT_TRUE(std::regex_match(Utf16ToUtf8(key), std::regex("[0-9a-f]{32}"))) << Utf16ToUtf8(key);
  EXPECT_NE(std::string::npos, m_tls.LastRequest().body.find("<service_alias>qsa</service_alias>"));
  // Guards against an empty proof. If the request itself was never logged, the absence of the key
  // from the lines would say nothing.
  bool requestLogged = false;
  for (const std::u16string& line : settingstest::TakeRingLines(m_app)) {
    requestLogged = requestLogged || line.find(u"Created XML content:") != std::u16string::npos;
    EXPECT_EQ(std::u16string::npos, line.find(key)) << Utf16ToUtf8(line);
  }
  EXPECT_TRUE(requestLogged);
}

TEST_F(RkQsaEngageLoginKeyTest, AWrongPasswordGivesNoKeyElement) {
  StoreAccount(u"wrong");
  m_object->CB_FillAlbumInformation(nullptr);
  CComPtr<IXMLDOMDocument> document;
  m_object->QSA_CreateEngageRequest(&document);
  ASSERT_TRUE(document);
  // The default text comes back only when the element is missing, so this tells a left-out key
  // from one written with other content.
  EXPECT_EQ(XmlGetXPathText(document, u"zem/request/loginkey", u"none"), CString(u"none"));
  EXPECT_NE(std::string::npos, m_tls.LastRequest().body.find("<service_alias>qsa</service_alias>")) << "it was asked";
}

}  // namespace
