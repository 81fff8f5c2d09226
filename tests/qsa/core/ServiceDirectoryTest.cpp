// The service directory against the local service over HTTP on 127.0.0.1: fetched, cached, answered from the cache,
// expired and purged; the rules per alias; the request documents; and the login key, sent over TLS only to the start
// address's host.
#include <memory>
#include <regex>
#include <string>
#include <vector>

// The component's headers come before the service's, whose HTTP library defines names of the file-lock calls.
#include "qsa/core/RkUserDataTestSupport.h"

#include "localservice/AlbumService.h"
#include "localservice/AlbumStore.h"
#include "localservice/ServiceApi.h"
#include "platform/kernel/Clock.h"
#include "platform/types/WideString.h"
#include "qsa/base/Registry.h"
#include "qsa/transport/XmlHelper.h"
#include "support/HttpTestServer.h"
#include "support/ScopedEnvironment.h"

namespace {

using testsupport::HttpTestServer;
using userdatatest::Account;
using userdatatest::EmptyAccount;

// A lookup runs from the start address in the settings to a redirect document, from there to a
// POST to /service_api, and ends in the caller's record and in a registry cache under
// BuildServiceKey. ServiceDirectoryTest starts an album service for each test and points the start
// address at it; tests then change settings, mandator or server before they call m_data.
// LoginKeyTest builds on that set-up but moves the start address to a TLS server of its own, whose
// recorded requests show what was sent and what was held back.
std::u16string Text(const WCHAR* field) { return std::u16string(field); }
std::u16string Wide(const std::string& text) { return Utf8ToUtf16(text); }

// The size field must be filled in by the caller. The texts start out zeroed, so a field that a
// lookup leaves alone reads as empty.
TServiceUrls FreshUrls() {
  TServiceUrls urls{};
  urls.cbSize = sizeof urls;
  return urls;
}

bool HasCache(const CString& key) {
  CString data;
  // An entry that exists but holds empty data counts as no cache.
  return CRegistry(HKEY_CURRENT_USER).ReadString(key.GetString(), u"data", data) && !data.IsEmpty();
}

class ServiceDirectoryTest : public userdatatest::UserDataTest {
 protected:
  // The base class is complete by now, so m_root can supply the service's folder. Start comes
  // before SetStartUrl because the address contains the port of the running service.
  ServiceDirectoryTest() {
    localservice::ServiceOptions options;
    options.dataFolder = m_root.Path() + "/service";
    m_service = std::make_unique<localservice::AlbumService>(options);
    m_service->Start();
    SetStartUrl(Base() + localservice::ServiceApi::kRedirectPath);
  }
  std::string Base() const { return "http://127.0.0.1:" + std::to_string(m_service->Port()); }
  void SetStartUrl(const std::string& url) {
    // ASSERT is allowed here because the helper returns void; it could not stand in the
    // constructor itself. A failure ends this helper and not its caller.
    ASSERT_TRUE(m_app.WriteProfileString(u"userdata", u"starturl", CString(Wide(url))));
  }
  void SetSetting(const WCHAR* section, const WCHAR* key, const WCHAR* value) {
    ASSERT_TRUE(m_app.WriteProfileString(section, key, value));
  }

  // Belongs to the derived class, so the service is gone before the base class removes m_root with
  // the service's folder.
  std::unique_ptr<localservice::AlbumService> m_service;
};

TEST_F(ServiceDirectoryTest, DirectoryIsFetchedCachedAndThenAnsweredWithoutTheNetwork) {
  TServiceUrls urls = FreshUrls();
  ASSERT_EQ(S_OK, m_data.GetServiceURL(nullptr, &urls, u"qsa"));
  EXPECT_EQ(Wide(Base() + "/xml"), Text(urls.serviceUrl));
  EXPECT_EQ(Wide(Base() + "/pages/qsa/register"), Text(urls.registerUrl));
  EXPECT_EQ(u"Local qsa", Text(urls.windowTitle));
  // The path is made of the mandator, the first desired language and the alias: 0x0407 from the
  // fixture becomes de-DE.
  EXPECT_EQ(CString(u"Software\\Orvek\\Online Services\\orvek\\de-DE\\qsa"), m_data.BuildServiceKey(u"qsa"));
  EXPECT_TRUE(HasCache(m_data.BuildServiceKey(u"qsa")));
  // With the service stopped, the second lookup can be answered from the cache alone.
  m_service->Stop();
  TServiceUrls cached = FreshUrls();
  ASSERT_EQ(S_OK, m_data.GetServiceURL(nullptr, &cached, u"qsa"));
  EXPECT_EQ(Wide(Base() + "/xml"), Text(cached.serviceUrl));
}

TEST_F(ServiceDirectoryTest, AliasesSharingADirectory) {
  TServiceUrls datalink = FreshUrls();
  ASSERT_EQ(S_OK, m_data.GetServiceURL(nullptr, &datalink, u"datalink"));
  EXPECT_EQ(Wide(Base() + "/xml"), Text(datalink.serviceUrl));
  // The entry is filed under qsa although datalink was asked for, so a later lookup of either
  // alias can share it.
  EXPECT_TRUE(HasCache(m_data.BuildServiceKey(u"qsa")));
  EXPECT_FALSE(HasCache(m_data.BuildServiceKey(u"datalink")));
  TServiceUrls photoBook = FreshUrls();
  ASSERT_EQ(S_OK, m_data.GetServiceURL(nullptr, &photoBook, u"pagebinder"));
  // This alias takes its page from the wlp directory, yet keeps a title of its own and has no
  // register page.
  EXPECT_EQ(Wide(Base() + "/pages/wlp/photobook"), Text(photoBook.serviceUrl));
  EXPECT_EQ(u"", Text(photoBook.registerUrl));
  EXPECT_EQ(u"ORVEK Fotobuch", Text(photoBook.windowTitle));
  EXPECT_TRUE(HasCache(m_data.BuildServiceKey(u"wlp")));
  TServiceUrls jump = FreshUrls();
  ASSERT_EQ(S_OK, m_data.GetServiceURL(nullptr, &jump, u"tuvlek"));
  // The login key placeholder comes back unfilled; replacing it is left to the caller.
  EXPECT_EQ(Wide(Base() + "/pages/tuvlek/jump?key=(#LOGINKEY#)"), Text(jump.serviceUrl));
}

TEST_F(ServiceDirectoryTest, AnotherMandatorFetchesNothingForTheAlbum) {
  m_data.mandator = u"acme";
  // This start address is in section qsa, not in userdata where the directory's start address is
  // kept.
  SetSetting(u"qsa", u"starturl", u"https://album.example/start");
  TServiceUrls urls = FreshUrls();
  // Marks a field in advance to show that this path does not clear the whole record.
  userdatatest::SetText(urls.extraUrl, u"kept");
  ASSERT_EQ(S_OK, m_data.GetServiceURL(nullptr, &urls, u"qsa"));
  EXPECT_EQ(u"https://album.example/start", Text(urls.serviceUrl));
  EXPECT_EQ(u"", Text(urls.registerUrl));
  EXPECT_EQ(u"kept", Text(urls.extraUrl));
  EXPECT_EQ(u"ORVEK Online Album", Text(urls.windowTitle));
  // The address came from the settings, so there is no directory to keep.
  EXPECT_FALSE(HasCache(m_data.BuildServiceKey(u"qsa")));
}

TEST_F(ServiceDirectoryTest, SocialNetworkStaysEmptyWhileItsCommunityIsOff) {
  // The list lacks ms, the entry for this alias. The lookup still succeeds, but with empty
  // addresses and the general title.
  SetSetting(u"community", u"enabled", u"yt");
  TServiceUrls urls = FreshUrls();
  ASSERT_EQ(S_OK, m_data.GetServiceURL(nullptr, &urls, u"myspace"));
  EXPECT_EQ(u"", Text(urls.serviceUrl));
  EXPECT_EQ(u"", Text(urls.registerUrl));
  EXPECT_EQ(u"ORVEK Online Services", Text(urls.windowTitle));
  // The same object sees the new list at once, so the setting is read for each lookup and not just
  // at the start.
  SetSetting(u"community", u"enabled", u"yt,ms");
  TServiceUrls on = FreshUrls();
  ASSERT_EQ(S_OK, m_data.GetServiceURL(nullptr, &on, u"myspace"));
  EXPECT_EQ(Wide(Base() + "/pages/qsa/social?height=480&width=640"), Text(on.registerUrl));
  EXPECT_EQ(u"MySpace", Text(on.windowTitle));
}

TEST_F(ServiceDirectoryTest, FailedFetchLeavesRecordAndCacheAlone) {
  // Nothing listens on this port, so the very first request fails.
  SetStartUrl("http://127.0.0.1:" + std::to_string(testsupport::UnusedPort()) + "/redirect");
  TServiceUrls urls = FreshUrls();
  userdatatest::SetText(urls.serviceUrl, u"as given");
  EXPECT_TRUE(FAILED(m_data.GetServiceURL(nullptr, &urls, u"qsa")));
  EXPECT_EQ(u"as given", Text(urls.serviceUrl));
  // Not even the fallback title is filled in when the fetch fails; the record stays exactly as the
  // caller gave it.
  EXPECT_EQ(u"", Text(urls.windowTitle));
  EXPECT_FALSE(HasCache(m_data.BuildServiceKey(u"qsa")));
  TServiceUrls unknown = FreshUrls();
  EXPECT_EQ(E_FAIL, m_data.GetServiceURL(nullptr, &unknown, u"nothing"));
}

TEST_F(ServiceDirectoryTest, EntriesOlderThanTheTimeSpanArePurged) {
  // Taken before the fetch, so the entry is stamped at this time or slightly later.
  SYSTEMTIME now{};
  GetSystemTime(&now);
  TServiceUrls urls = FreshUrls();
  ASSERT_EQ(S_OK, m_data.GetServiceURL(nullptr, &urls, u"qsa"));
  const CString key = m_data.BuildServiceKey(u"qsa");
  {
    // The test clock lives for this block alone; the last fetch below runs after it is gone.
    platform::TestClock clock(now);
    // 24 * 24 * 3600 * 1000 are 2,073,600,000 milliseconds, which is 24 days. The entry must
    // survive that.
    clock.Advance(24ull * 24 * 3600 * 1000);
    m_data.PurgeExpiredServiceCache();
    EXPECT_TRUE(HasCache(key));
    // Advances add up, so the entry is now about 26 days old. The limit therefore lies between the
    // two steps.
    clock.Advance(2ull * 24 * 3600 * 1000);
    m_data.PurgeExpiredServiceCache();
    EXPECT_FALSE(HasCache(key));
  }
  TServiceUrls again = FreshUrls();
  ASSERT_EQ(S_OK, m_data.GetServiceURL(nullptr, &again, u"qsa"));
  EXPECT_TRUE(HasCache(key));
}

TEST_F(ServiceDirectoryTest, DirectoryAddressesThatAreNotWebAreDroppedAndTheTitleFallsBack) {
  HttpTestServer server;
  // Answers every GET with a redirect document that names this same server, which leads the lookup
  // to the POST handler below.
  server.Get(".*", [&](const httplib::Request&, httplib::Response& response) {
    response.set_content(localservice::ServiceApi::RedirectDocument(server.Url("")), "text/xml");
  });
  server.Post("/service_api", [](const httplib::Request&, httplib::Response& response) {
    // Two addresses with schemes other than http and https, one valid address and no title. The
    // bad ones are dropped one by one, without failing the lookup.
    response.set_content("<extservices><response><html><register>javascript:alert(1)</register>"
                         "<portal>file:///etc/passwd</portal><password_reminder>https://ok.example/pw"
                         "</password_reminder></html></response></extservices>",
                         "text/xml");
  });
  SetStartUrl(server.Url("/start"));
  TServiceUrls urls = FreshUrls();
  ASSERT_EQ(S_OK, m_data.GetServiceURL(nullptr, &urls, u"journal"));
  EXPECT_EQ(u"", Text(urls.registerUrl));
  EXPECT_EQ(u"", Text(urls.serviceUrl));
  EXPECT_EQ(u"https://ok.example/pw", Text(urls.passwordReminderUrl));
  // The answer carries no title, so the name comes from the alias.
  EXPECT_EQ(u"ORVEK Blog", Text(urls.windowTitle));
}

TEST_F(ServiceDirectoryTest, DirectoryRequestDocument) {
  // These settings have to be in place before the document is built, as it carries both of them.
  SetSetting(u"userdata", u"service_api_user", u"client");
  SetSetting(u"userdata", u"service_api_password", u"pw");
  CComPtr<IXMLDOMDocument> request;
  ASSERT_EQ(S_OK, m_data.CreateGetServicesDataXML(&request.p, u"qsa"));
  EXPECT_EQ(CString(u"get_service_urls"), XmlGetXPathText(request, u"extservices/request/@id", u""));
  EXPECT_EQ(CString(u"client"), XmlGetXPathText(request, u"extservices/request/access_user", u""));
  // The password goes out as 32 hex digits, not as the text from the settings.
  EXPECT_EQ(CString(u"8fe4c11451281c094a6578e6ddbf5eed"),
            XmlGetXPathText(request, u"extservices/request/access_pass", u""));
  EXPECT_EQ(CString(u"orvek"), XmlGetXPathText(request, u"extservices/request/service_mandant", u""));
  EXPECT_EQ(CString(u"qsa"), XmlGetXPathText(request, u"extservices/request/service_alias", u""));
  // The one language id 0x0407 is split into a language and a country element.
  EXPECT_EQ(CString(u"de"), XmlGetXPathText(request, u"extservices/request/language_key/language", u""));
  EXPECT_EQ(CString(u"DE"), XmlGetXPathText(request, u"extservices/request/language_key/lcountry", u""));
  EXPECT_EQ(E_FAIL, m_data.CreateGetServicesDataXML(&request.p, nullptr));
}

TEST_F(ServiceDirectoryTest, DirectoryRequestIsLoggedWithoutTheAccessPass) {
  SetSetting(u"userdata", u"service_api_password", u"pw");
  // Must come before the lookup, or the request would not reach the ring buffer.
  m_app.GetRingBuffer().SetLevel(LOG_DEBUG);
  TServiceUrls urls = FreshUrls();
  ASSERT_EQ(S_OK, m_data.GetServiceURL(nullptr, &urls, u"qsa"));
  bool logged = false;
  for (const std::u16string& line : settingstest::TakeRingLines(m_app)) {
    logged = logged || line.find(u"get_service_urls") != std::u16string::npos;
    EXPECT_EQ(std::u16string::npos, line.find(u"8fe4c11451281c094a6578e6ddbf5eed")) << Utf16ToUtf8(line);
  }
  // Without this check the loop would also pass on an empty log.
  EXPECT_TRUE(logged);
}

TEST_F(ServiceDirectoryTest, LoginRequestCarriesThePasswordInTheConfiguredForm) {
  struct Case {
    const WCHAR* form;
    const WCHAR* password;
  };
  const TUserAccount account = Account(u"anna", u"pw");
  // The first form gives the same digits as the access password above, since both start from pw.
  // The second puts its marker in front of the encoded text, and the third sends no password.
  for (const Case& c : {Case{u"$0$", u"8fe4c11451281c094a6578e6ddbf5eed"}, Case{u"$1$", u"$1$cHc="},
                        Case{u"$2$", u""}}) {
    SetSetting(u"userdata", u"upass_crp", c.form);
    CComPtr<IXMLDOMDocument> request;
    ASSERT_EQ(S_OK, m_data.CreateLoginXML(&request.p, &account, u"qsa"));
    // The fallback differs from every expected value, so for the third form the element must be
    // there and be empty, not missing.
    EXPECT_EQ(CString(c.password), XmlGetXPathText(request, u"extservices/request/password", u"?"));
    EXPECT_EQ(CString(u"anna"), XmlGetXPathText(request, u"extservices/request/username", u""));
    EXPECT_EQ(CString(u"create_login_key"), XmlGetXPathText(request, u"extservices/request/@id", u""));
  }
}

TEST_F(ServiceDirectoryTest, DirectoryPagesGetThePlaceholdersAndLoseLeftoversByService) {
  struct Case {
    const WCHAR* alias;
    std::string jump;
  };
  for (const Case& c : {Case{u"workbench", "/seiten/workbench/jump?key=(#LOGINKEY#)"},
                        Case{u"tunestore", "/seiten/tunestore/jump?key="}}) {
    // The call receives bare pointers without counts, so the arrays have to show their own end.
    // The entries start out zeroed, which leaves the last page not in use.
    std::vector<TServicePage> pages(4);
    for (TServicePage& page : pages) page.cbSize = sizeof page;
    const char16_t* paths[] = {u"extservices/response/html/direct_jump", u"extservices/response/html/none",
                               u"extservices/response/html/portal"};
    for (int i = 0; i < 3; ++i) {
      // The third page has a valid path but is not in use, so its address must stay as it was.
      pages[i].inUse = i != 2;
      userdatatest::SetText(pages[i].xpath, paths[i]);
      userdatatest::SetText(pages[i].url, u"before");
    }
    std::vector<TUrlPlaceholder> placeholders(3);
    for (TUrlPlaceholder& entry : placeholders) entry.cbSize = sizeof entry;
    placeholders[0].inUse = 1;
    // Sixteen bytes are the seven characters of the name and the terminator, two bytes each.
    std::memcpy(placeholders[0].name, u"/pages/", 16);
    userdatatest::SetText(placeholders[0].value, u"/seiten/");
    // Entry 1 is not in use and ends the list, so this one must have no effect. If it were
    // applied, its empty value would remove the word jump from the address.
    placeholders[2].inUse = 1;
    std::memcpy(placeholders[2].name, u"jump", 10);
    ASSERT_EQ(S_OK, m_data.RefreshServiceDirectory(nullptr, pages.data(), placeholders.data(), c.alias, 1));
    // The placeholder turns /pages/ into /seiten/ for both aliases. The leftover login key mark
    // stays for workbench and is removed for tunestore.
    EXPECT_EQ(Wide(Base() + c.jump), Text(pages[0].url));
    // The second page's path finds nothing in the document, which leaves the old address in place.
    EXPECT_EQ(u"before", Text(pages[1].url));
    EXPECT_EQ(u"before", Text(pages[2].url));
  }
  std::vector<TServicePage> none(1);
  // An unknown alias fails and must not leave a cache entry behind either.
  EXPECT_EQ(E_FAIL, m_data.RefreshServiceDirectory(nullptr, none.data(), nullptr, u"nothing", 1));
  EXPECT_FALSE(HasCache(m_data.BuildServiceKey(u"nothing")));
}

// The service API over TLS, as the maker's server offers it; the redirect document may name another address.
class LoginKeyTest : public ServiceDirectoryTest {
 protected:
  // The constructor body registers the handlers first and then points the settings at the TLS
  // server, replacing the plain address set by the base class.
  LoginKeyTest() : m_store(m_root.Path() + "/tls-store") {
    m_store.SetUser("demo", "secret", 1 << 20, 1 << 20);
    m_tls.Get(".*", [this](const httplib::Request&, httplib::Response& response) {
      // The base is read when the request arrives, not when the handler is registered, so a test
      // can change m_redirectBase later on.
      response.set_content(localservice::ServiceApi::RedirectDocument(m_redirectBase), "text/xml");
    });
    m_tls.Post("/service_api", [this](const httplib::Request& request, httplib::Response& response) {
      response.set_content(localservice::ServiceApi(m_store).Answer(request.body, m_tls.Url("")), "text/xml");
    });
    m_redirectBase = m_tls.Url("");
    SetStartUrl(m_tls.Url(localservice::ServiceApi::kRedirectPath));
    TUserAccount account = Account(u"demo", u"secret");
    // The tests call CreateLoginKey without a host, so the name and password must come from this
    // stored record. EXPECT is used because ASSERT cannot stand in a constructor.
    EXPECT_EQ(S_OK, m_data.WriteUserData(nullptr, &account, u"qsa"));
    m_app.GetRingBuffer().SetLevel(LOG_DEBUG);
  }
  size_t Posts() const {
    size_t posts = 0;
    // Each comparison adds 0 or 1. GET requests for the redirect document are left out, so the
    // count shows how often a request body was sent.
    for (const auto& request : m_tls.Requests()) posts += request.method == "POST";
    return posts;
  }

  // Declared ahead of m_tls, so the variable is set before the server starts and stays until the
  // server is gone.
  testsupport::ScopedEnvironment m_ca{"ORVEK_CA_FILE", HttpTestServer::CaFile().c_str()};
  // The POST handler answers from this store; being declared before m_tls, it outlives the server.
  localservice::AlbumStore m_store;
  HttpTestServer m_tls{HttpTestServer::Transport::kTls};
  std::string m_redirectBase;
};

TEST_F(LoginKeyTest, KeyComesOverTlsAndNoSecretIsLogged) {
  CString key;
  ASSERT_EQ(S_OK, m_data.CreateLoginKey(nullptr, 0, u"datalink", nullptr, 1, &key));
  EXPECT_TRUE(std::regex_match(Utf16ToUtf8(std::u16string(key.GetString())), std::regex("[0-9a-f]{32}")));
  const testsupport::RecordedRequest post = m_tls.LastRequest();
  // The key was asked for datalink, but the request names qsa, as in the directory lookup.
  EXPECT_NE(std::string::npos, post.body.find("<service_alias>qsa</service_alias>"));
  // The encoded password has to be in the body that was sent; the loop below checks that the same
  // text is absent from the log.
  EXPECT_NE(std::string::npos, post.body.find("$1$c2VjcmV0"));
  bool requestLogged = false;
  for (const std::u16string& line : settingstest::TakeRingLines(m_app)) {
    // The user name shows that the login request itself was logged, so the missing password is not
    // due to a missing line.
    requestLogged = requestLogged || line.find(u"<username>demo</username>") != std::u16string::npos;
    EXPECT_EQ(std::u16string::npos, line.find(u"c2VjcmV0")) << Utf16ToUtf8(line);
    EXPECT_EQ(std::u16string::npos, line.find(key.GetString())) << Utf16ToUtf8(line);
  }
  EXPECT_TRUE(requestLogged);
}

TEST_F(LoginKeyTest, WrongPasswordGivesAnEmptyKey) {
  TUserAccount account = Account(u"demo", u"wrong");
  ASSERT_EQ(S_OK, m_data.WriteUserData(nullptr, &account, u"qsa"));
  // Starts with a value to show that the call clears it. A rejected login still returns S_OK, so
  // callers must look at the key and not just at the result.
  CString key = u"old";
  EXPECT_EQ(S_OK, m_data.CreateLoginKey(nullptr, 0, u"qsa", nullptr, 1, &key));
  EXPECT_TRUE(key.IsEmpty());
}

TEST_F(LoginKeyTest, RedirectOfTheRequestToAnotherHostIsNotFollowed) {
  m_tls.Post("/service_api", [this](const httplib::Request&, httplib::Response& response) {
    // Status 307 asks the client to repeat the POST with its body, so following it would send the
    // password on to the new address.
    response.status = 307;
    // The name localhost leads back to this same server but differs from the host of the start
    // address. A followed redirect would thus show up as a second POST.
    response.set_header("Location", "https://localhost:" + std::to_string(m_tls.Port()) + "/elsewhere");
  });
  m_tls.Post("/elsewhere", [](const httplib::Request&, httplib::Response& response) {
    response.set_content("<extservices><response><loginkey>stolen</loginkey></response></extservices>", "text/xml");
  });
  CString key;
  EXPECT_TRUE(FAILED(m_data.CreateLoginKey(nullptr, 0, u"qsa", nullptr, 1, &key)));
  EXPECT_EQ(1u, Posts());
  EXPECT_TRUE(key.IsEmpty());
}

TEST_F(LoginKeyTest, PlainHttpStartIsRefused) {
  HttpTestServer plain;
  plain.Get(".*", [&](const httplib::Request&, httplib::Response& response) {
    response.set_content(localservice::ServiceApi::RedirectDocument(plain.Url("")), "text/xml");
  });
  SetStartUrl(plain.Url("/start"));
  CString key;
  EXPECT_EQ(E_ACCESSDENIED, m_data.CreateLoginKey(nullptr, 0, u"qsa", nullptr, 1, &key));
  // Refused before any contact: not even the redirect document is fetched from a plain start
  // address.
  EXPECT_EQ(0u, plain.RequestCount());
}

TEST_F(LoginKeyTest, ServiceAddressOnAnotherHostOrPlainHttpIsRefused) {
  // The first base changes the host name and keeps TLS, the second keeps the host and port and
  // drops TLS. Either difference is enough for a refusal.
  for (const std::string& base :
       {"https://localhost:" + std::to_string(m_tls.Port()), "http://127.0.0.1:" + std::to_string(m_tls.Port())}) {
    m_redirectBase = base;
    CString key;
    EXPECT_EQ(E_ACCESSDENIED, m_data.CreateLoginKey(nullptr, 0, u"qsa", nullptr, 1, &key)) << base;
    // The redirect document may be fetched, but the login request must not be sent once the
    // address it names is refused.
    EXPECT_EQ(0u, Posts());
  }
}

}  // namespace
