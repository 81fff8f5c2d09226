// The album client's account operations against an album service on 127.0.0.1: the user's website, the limits,
// the website information, the HTML export code and the album manager's address and size.
#include "MediaClientTestSupport.h"
#include "qsa/transport/ServerVisit.h"

namespace {

using albumtest::Answer;

// Each test logs in first, queues the answers the service is to give to a request number, calls
// the client and then checks result, output buffer and the number or body of the requests sent. A
// test that needs the state without a session logs out itself. The album manager tests also
// install a RecordingView, which takes the place of the window and keeps what it was asked to
// show. Settings are written through the application's profile before the call that reads them.
class XmlApiAccountTest : public mediatest::MediaClientTest {
 protected:
  void SetUp() override { LogIn(); }
};

TEST_F(XmlApiAccountTest, TheUserWebsiteIsAskedOnceAndMustFitWithItsZero) {
  m_service.Queue(9500, Answer("0", "<user><website>http://anna.test/</website></user>"));
  WCHAR buffer[64] = u"kept";
  // The address has 17 characters, so it needs 18 with its closing zero. The refused call has
  // already fetched the answer, and the next one uses it without a second request.
  EXPECT_EQ(m_api->GetUserDetail(buffer, 17), DISP_E_BUFFERTOOSMALL);
  EXPECT_EQ(std::u16string(buffer), u"kept");
  ASSERT_EQ(m_api->GetUserDetail(buffer, 18), S_OK);
  EXPECT_EQ(std::u16string(buffer), u"http://anna.test/");
  EXPECT_EQ(Sent(9500), 1u);
  EXPECT_EQ(m_api->GetUserDetail(nullptr, 18), E_INVALIDARG);
}

// The address comes from the service and is checked before it reaches the caller; the buffer keeps
// its old text on refusal.
TEST_F(XmlApiAccountTest, AUserWebsiteThatIsNoWebAddressIsNotHandedOut) {
  m_service.Queue(9500, Answer("0", "<user><website>file:///etc/passwd</website></user>"));
  WCHAR buffer[64] = u"kept";
  EXPECT_EQ(m_api->GetUserDetail(buffer, 64), E_FAIL);
  EXPECT_EQ(std::u16string(buffer), u"kept");
}

TEST_F(XmlApiAccountTest, LimitsFillTheFourValuesAndLeaveTheSize) {
  m_service.Queue(6001, Answer("0", "<limit><space><max>5000000000</max><used>12</used></space></limit>"));
  TUsedLimits limits{};
  limits.dwSize = 4711;
  // Set beforehand to show that a value the answer leaves out is written as 0 and does not keep
  // what the caller had in it.
  limits.nTrafficMax = 9;
  ASSERT_EQ(m_api->GetUsedLimits(&limits), S_OK);
  // The plus passes the field as a value, since EXPECT_EQ binds its arguments by reference.
  EXPECT_EQ(+limits.dwSize, 4711u);
  EXPECT_EQ(+limits.nSpaceMax, 5000000000);
  EXPECT_EQ(+limits.nSpaceUsed, 12);
  EXPECT_EQ(+limits.nTrafficMax, 0);
  EXPECT_EQ(+limits.nTrafficUsed, 0);
  m_service.Queue(6001, Answer("1", "<error id=\"10002\"/>"));
  // An error id of the service comes back as its negative, which also makes it a failing HRESULT.
  EXPECT_EQ(m_api->GetUsedLimits(&limits), -10002);
}

TEST_F(XmlApiAccountTest, AFlashWebsiteStaysFlash) {
  m_service.Queue(8713, Answer("0", "<website><type>FLASH</type></website>"));
  m_service.Queue(8713, Answer("0", "<website><type>html</type></website>"));
  TWebsiteInfo website{};
  ASSERT_EQ(m_api->GetWebsiteInfo(&website), S_OK);
  EXPECT_EQ(+website.dwSize, 16u);
  EXPECT_EQ(+website.bFlashWebsite, 1);
  // The same record goes in with its flag set, and the html answer does not clear it.
  ASSERT_EQ(m_api->GetWebsiteInfo(&website), S_OK);
  EXPECT_EQ(+website.bFlashWebsite, 1);
}

// Setting works while logged out, reading does not, hence the second login before the values are
// read back. They have to outlive both the logout and the new session.
TEST_F(XmlApiAccountTest, SetWebsiteInformationIsKeptWithoutASession) {
  m_api->Logout();
  const TWebsiteInfo given{16, 0, 1, 77};
  ASSERT_EQ(m_api->SetWebsiteInfo(&given), S_OK);
  LogIn();
  TWebsiteInfo read{};
  ASSERT_EQ(m_api->GetWebsiteInfo(&read), S_OK);
  EXPECT_EQ(+read.bDeleteFromArchive, 1);
  EXPECT_EQ(+read.dwReserved, 77u);
}

TEST_F(XmlApiAccountTest, TheExportCodeIsDecodedAndATooSmallBufferIsAnError) {
  m_service.Queue(8532, Answer("0", "<html_code>PGEgaHJlZj0ieCI+R3Lf5TwvYT4=</html_code>"));
  WCHAR buffer[64] = u"kept";
  // The decoded text has 20 characters, so 20 places lack the closing zero and 21 are enough. The
  // size is judged on the decoded text, not on the longer encoded one.
  EXPECT_EQ(m_api->GetHtmlExportCode(31, buffer, 20), DISP_E_BUFFERTOOSMALL);
  EXPECT_EQ(std::u16string(buffer), u"kept");
  ASSERT_EQ(m_api->GetHtmlExportCode(31, buffer, 21), S_OK);
  EXPECT_EQ(std::u16string(buffer), u"<a href=\"x\">Gr\u00DF\u00E5</a>");
  EXPECT_NE(m_service.Bodies(8532).back().find("<album id=\"31\""), std::string::npos);
}

TEST_F(XmlApiAccountTest, ExportCodesOfTheArchiveUncachedAlbumsOrEmptyAnswersFail) {
  WCHAR buffer[64] = u"kept";
  EXPECT_EQ(m_api->GetHtmlExportCode(0, buffer, 64), E_FAIL);
  EXPECT_EQ(m_api->GetHtmlExportCode(77, buffer, 64), E_FAIL);
  // Both albums are turned down before anything is sent; the empty code below fails only after its
  // answer has arrived.
  EXPECT_EQ(Sent(8532), 0u);
  m_service.Queue(8532, Answer("0", "<html_code></html_code>"));
  EXPECT_EQ(m_api->GetHtmlExportCode(31, buffer, 64), E_FAIL);
  EXPECT_EQ(std::u16string(buffer), u"kept");
}

// Records what the album manager would show.
class RecordingView final : public IRkServerVisit {
 public:
  // Registers itself for the whole program, so a view must live across the call it records, and
  // two at once would replace each other. The destructor leaves no pointer to a dead object
  // behind.
  RecordingView() { SetServerVisit(this); }
  ~RecordingView() override { SetServerVisit(nullptr); }
  BOOL VisitHidden(const CString&) override { return FALSE; }
  int VisitForProxyLogin(const CString&) override { return kNoVisitDialog; }
  BOOL VisitModal(const CString& shownUrl, SIZE shownSize, const CString& shownTitle, const CString&) override {
    ++shows;
    url = shownUrl;
    size = shownSize;
    title = shownTitle;
    return TRUE;
  }
  int shows = 0;
  CString url;
  SIZE size{};
  CString title;
};

TEST_F(XmlApiAccountTest, TheAlbumManagerShowsThePluginPageOfTheServiceWithTheSession) {
  RecordingView view;
  ASSERT_EQ(m_api->ShowAlbumManager(), S_OK);
  ASSERT_EQ(view.shows, 1);
  // Without settings the page lies on the service's own host, and the session id S1 follows after
  // a semicolon.
  EXPECT_EQ(view.url, m_service.Url("/plugin;S1"));
  EXPECT_EQ(view.size.cx, 1060);
  EXPECT_EQ(view.size.cy, 787);
  EXPECT_EQ(view.title, u"ORVEK Online Album Verwaltung");
}

TEST_F(XmlApiAccountTest, TheAlbumManagerTakesItsAddressAndSizeFromTheSettings) {
  RecordingView view;
  // The address holds xml three times; just the last one becomes plugin. The query is dropped and
  // the session added, which gives kiv_plugin;S1.
  ASSERT_TRUE(m_app.WriteProfileString(u"xmlapi", u"kiv_url", u"https://xml.album.test/xml/kiv_xml?x=1"));
  ASSERT_TRUE(m_app.WriteProfileString(u"xmlapi", u"kiv_size", u"800,600"));
  // With an offset of 0,0 the size shown is exactly the configured 800 by 600.
  ASSERT_TRUE(m_app.WriteProfileString(u"xmlapi", u"kiv_offset", u"0,0"));
  ASSERT_EQ(m_api->ShowAlbumManager(), S_OK);
  EXPECT_EQ(view.url, u"https://xml.album.test/xml/kiv_plugin;S1");
  EXPECT_EQ(view.size.cx, 800);
  EXPECT_EQ(view.size.cy, 600);
}

TEST_F(XmlApiAccountTest, AnAlbumManagerAddressWithoutXmlShowsNothing) {
  RecordingView view;
  // The host name contains xml but the last part of the path does not, and that is not enough to
  // derive the plugin page.
  ASSERT_TRUE(m_app.WriteProfileString(u"xmlapi", u"kiv_url", u"http://xml.album.test/manager"));
  EXPECT_EQ(m_api->ShowAlbumManager(), E_FAIL);
  EXPECT_EQ(view.shows, 0);
}

TEST_F(XmlApiAccountTest, WithoutAViewTheAlbumManagerFails) { EXPECT_EQ(m_api->ShowAlbumManager(), E_FAIL); }

// The arguments are all valid, so the missing session alone must make these calls fail.
TEST_F(XmlApiAccountTest, AccountOperationsNeedASession) {
  m_api->Logout();
  WCHAR buffer[64];
  TUsedLimits limits{};
  TWebsiteInfo website{};
  EXPECT_EQ(m_api->GetUserDetail(buffer, 64), E_FAIL);
  EXPECT_EQ(m_api->GetUsedLimits(&limits), E_FAIL);
  EXPECT_EQ(m_api->GetWebsiteInfo(&website), E_FAIL);
  EXPECT_EQ(m_api->GetHtmlExportCode(31, buffer, 64), E_FAIL);
  EXPECT_EQ(m_api->ShowAlbumManager(), E_FAIL);
}

}  // namespace
