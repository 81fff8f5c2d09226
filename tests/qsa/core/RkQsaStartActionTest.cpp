// The six start actions through the run operation of a real central object: the host's abort ends a dialog with
// the cancelled error (shown or not by run-flag bit 0), the mandators reach a host that offers impersonation, the
// services start page is found and opened only as a page of the services folder, the update check, the partner
// dialog that stays pending, and the automatic settings with the keys they may not set.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <filesystem>
#include <fstream>
#include <string>
#include <tuple>
#include <vector>

#include "orvekqsa/IRkQsaImpersonation.h"
#include "platform/fs/DriveMap.h"
#include "platform/fs/ShellFolders.h"
#include "platform/inet/InternetProcess.h"
#include "platform/inet/WinInet.h"
#include "platform/mfc/AfxResource.h"
#include "platform/types/WideString.h"
#include "platform/ui/MessageBox.h"
#include "qsa/base/DataFolders.h"
#include "qsa/base/RkQsaException.h"
#include "qsa/base/SettingsAccess.h"
#include "qsa/core/OrvekQsaApp.h"
#include "qsa/core/RkQsa.h"
#include "qsa/dialogs/RkServicesUpdate.h"
#include "support/HttpTestServer.h"
#include "support/TempRoot.h"
#include "support/TestPrograms.h"
#include "tests/qsa/core/RkQsaAlbumCollectionFakeHost.h"

namespace {

using Arguments = std::vector<std::string>;

// Runs each start action against a fake host, a loopback album service, a message box responder
// and a recorder in place of the desktop's opener. The fixture prepares the settings file and the
// application first, then the host and the service pages; the helper Run starts an action and
// checks that resources and the active dialog are given back. The host notes at every abort
// question whether a dialog is active, so an empty list means that no dialog asked. Derived
// fixtures add an installed services folder or a settings file named by the host.
constexpr HRESULT kCancelled = -1223;
// The value a host's refusal of an interface must keep on its way out of the run.
constexpr HRESULT kNoInterface = static_cast<HRESULT>(0x80004002u);
// A bound on waits for the browser recorder; only a failure reaches it.
constexpr int kRecordBound = 30000;

// The fake host, also offering impersonation on request, naming a downloaded settings file, and recording whether
// a dialog was running whenever it was asked to abort.
// A page whose command block holds the single command close.
constexpr char kClosingPage[] =
    "<html><body><!-- ORVEK-QSAEMBED-V1#"
    "3c7a656d636c69656e74616374696f6e3e3c616374696f6e2076616c75653d22636c6f7365222f3e3c2f7a656d636c69656e7461"
    "6374696f6e3e#--></body></html>";

// Both bases derive from IUnknown, so the reference methods are overridden here once for the two
// of them.
class ActionHost : public rkqsatest::FakeAlbumHost, public IRkQsaCB_Impersonation {
 public:
  bool offersImpersonation = false;
  HRESULT listAnswer = S_OK;
  std::vector<std::u16string> listed;
  int listCalls = 0;
  std::u16string settingFile;
  std::function<bool()> dialogRunning;
  std::vector<bool> runningWhenAsked;

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
    // Answered before the base is asked. The cast selects the second base's part of the object,
    // whose address differs from that of the first; a refusal leaves the caller's pointer null.
    if (iid == IID_IRkQsaCB_Impersonation) {
      *object = offersImpersonation ? static_cast<IRkQsaCB_Impersonation*>(this) : nullptr;
      if (*object == nullptr) return E_NOINTERFACE;
      FakeHost::AddRef();
      return S_OK;
    }
    return FakeAlbumHost::QueryInterface(iid, object);
  }
  // Both interfaces count on the same counter, so a reference taken through one may be released
  // through the other, and the fixture can check a single number at the end.
  ULONG STDMETHODCALLTYPE AddRef() override { return FakeHost::AddRef(); }
  ULONG STDMETHODCALLTYPE Release() override { return FakeHost::Release(); }

  HRESULT STDMETHODCALLTYPE QSA_GetImpersonatedMandator(WCHAR* buffer) override {
    // An empty name tells the caller that no mandator is impersonated, and the buffer is never
    // left unset.
    buffer[0] = 0;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE QSA_SetMandatorList(const _TMandatorInfo* list, DWORD count) override {
    ++listCalls;
    for (DWORD i = 0; i < count; ++i) {
      _TMandatorInfo entry;
      // Each entry is copied out bytewise before its fields are used, since the list's packed
      // entries may be unaligned.
      std::memcpy(&entry, &list[i], sizeof entry);
      const DWORD size = entry.cbSize;
      EXPECT_EQ(size, 1028u);
      // Kept in one string per entry, for example "alpha=Alpha", so that order and pairing are
      // compared together.
      listed.push_back(std::u16string(entry.mandator) + u"=" + entry.name);
    }
    // The entries are recorded even when the answer is a failure, so a test can tell a refused
    // list from one never delivered.
    return listAnswer;
  }
  HRESULT STDMETHODCALLTYPE QSA_IsAbortRequested(BOOL* abort) override {
    // The state is taken at the moment of the question; after the run the dialog pointer is null
    // again.
    if (dialogRunning) runningWhenAsked.push_back(dialogRunning());
    return FakeHost::QSA_IsAbortRequested(abort);
  }
  HRESULT STDMETHODCALLTYPE QSA_GetQuimbrelSetting(TQuimbrelDownloadInfo* info) override {
    // The base fills the record first, and the file name is then laid over it. In the other order
    // the base could overwrite the name.
    const HRESULT hr = FakeHost::QSA_GetQuimbrelSetting(info);
    WCHAR name[260] = {};
    // At most 259 characters are taken, so the zeroed array keeps its terminating zero. An empty
    // settingFile gives an empty name.
    std::memcpy(name, settingFile.c_str(), std::min<size_t>(settingFile.size(), 259) * sizeof(WCHAR));
    // The whole field is copied by its byte offset, which needs no alignment and leaves no old
    // characters behind the name.
    std::memcpy(reinterpret_cast<BYTE*>(info) + offsetof(TQuimbrelDownloadInfo, m_FileName), name, sizeof name);
    return hr;
  }
};

class ActionProbe : public CRkQsa2 {
 public:
  ActionProbe() : CRkQsa2(nullptr) {}
  using CRkQsa::m_Flags;
  using CRkQsa::m_LastError;
  using CRkQsa::m_pActiveDlg;
  using CRkQsa::m_pCallback;
  using CRkQsa::m_pPendingQuimbrel;
  using CRkQsa::QSA_StartAction_PrintService;
};

// Answers every box from a list (then the default button) and records its text.
class BoxAnswers {
 public:
  BoxAnswers() {
    m_previous = platform::SetMessageBoxResponder([this](HWND, std::u16string text, std::u16string, UINT type) {
      texts.push_back(text);
      // With answers {IDCANCEL} the first box is cancelled and each later one gets its default
      // button.
      if (answers.empty()) return platform::DefaultMessageBoxButton(type);
      const int answer = answers.front();
      answers.erase(answers.begin());
      return answer;
    });
  }
  // The responder captures this object, so a copy would share the registration and restore it
  // twice.
  BoxAnswers(const BoxAnswers&) = delete;
  BoxAnswers& operator=(const BoxAnswers&) = delete;
  ~BoxAnswers() { platform::SetMessageBoxResponder(std::move(m_previous)); }

  std::vector<std::u16string> texts;
  std::vector<int> answers;

 private:
  platform::MessageBoxResponder m_previous;
};

std::string Narrow(const CString& text) { return Utf16ToUtf8(std::u16string(text.GetString())); }
// Settings and the component speak in Windows paths, while the standard file functions here need
// the mapped Linux path.
std::string Linux(const std::u16string& windowsPath) { return platform::MapToLinux(windowsPath).path; }

// The product's own settings file exists before the application object registers it, so the automatic settings
// have a file to write into; the desktop's opener is a recorder of the test's own.
class StartActionTest : public ::testing::Test {
 protected:
  StartActionTest()
      : m_programs(m_root.Path() + "/bin"),
        m_path(m_programs.Folder(), testsupport::ScopedSearchPath::Mode::Prepend) {
    // The recorder takes the place of the opener because its folder stands first in the search
    // path.
    m_programs.WriteRecorder("xdg-open");
    const std::string settings = Linux(std::u16string(GetProductDataFolder(u"", FALSE, TRUE).GetString()));
    std::filesystem::create_directories(settings);
    std::ofstream(settings + "/orvekqsa.cfg") << "";
    // Has to follow the creation of the settings file above and come before any test writes a
    // setting.
    EXPECT_TRUE(m_app.InitInstance());
    // The German messages and the language at the end of the services address that the tests
    // expect go with this code.
    m_host.languageCode = u"de-DE";
    // The fake host answers only for interfaces offered to it; a test withdraws one to see how an
    // action fails without it.
    m_host.Offer(IID_IRkQsaCB_AppInfo);
    m_host.Offer(IID_IRkQsaCB_AbortRequested);
    m_host.Offer(IID_IRkQsaCB_Quimbrel);
    m_host.dialogRunning = [this] { return m_object->m_pActiveDlg != nullptr; };
    // The album pages of action 0 come from a loopback album service whose first page closes them.
    m_albums.Get("/ping", [](const httplib::Request&, httplib::Response& response) { response.status = 200; });
    // The way through the album service: the start address redirects to /engage, the post there
    // answers status 0 with the address of /page, and that page closes the dialog. The addresses
    // are built from the server's own at each request.
    m_albums.Get("/start", [this](const httplib::Request&, httplib::Response& response) {
      response.set_content("<zem><redirect url=\"" + m_albums.Url("/engage") + "\"/></zem>", "text/xml");
    });
    m_albums.Post("/engage", [this](const httplib::Request&, httplib::Response& response) {
      response.set_content("<zem><response status=\"0\"><url value=\"" + m_albums.Url("/page") + "\"/></response></zem>",
                           "text/xml");
    });
    m_albums.Get("/page", [](const httplib::Request&, httplib::Response& response) {
      response.set_content(kClosingPage, "text/html");
    });
  }
  ~StartActionTest() override {
    // The object goes first, since it may hold references to the host; only after that must the
    // host's count be 0.
    EXPECT_EQ(m_object->Release(), 0u);
    EXPECT_EQ(m_host.refs, 0);
    // The connection state outlives the test, so a test that went offline would otherwise leave
    // the following ones offline.
    platform::inet::SetConnectedState(INTERNET_STATE_CONNECTED);
  }

  HRESULT Run(DWORD action, DWORD flags) {
    // Compared after the run whether it succeeded or failed, because an error path must restore
    // the resource handle too.
    const HINSTANCE before = AfxGetResourceHandle();
    const HRESULT hr = m_object->QSA_RunQSA(m_host.Unknown(), action, flags);
    EXPECT_EQ(AfxGetResourceHandle(), before) << "the run's resources are given back";
    EXPECT_EQ(m_object->m_pActiveDlg, nullptr);
    return hr;
  }
  std::string LastError() const { return Narrow(m_object->m_LastError); }
  // The album pages, their service directory and the online check go to the loopback album service.
  void UseAlbumService() {
    // Without these settings the pages and the online check would use the component's own
    // addresses instead of the loopback server.
    Set(u"Internet_Settings", u"ping_url", m_albums.WideUrl("/ping").c_str());
    Set(u"qsa", u"starturl", m_albums.WideUrl("/start").c_str());
    Set(u"userdata", u"starturl", m_albums.WideUrl("/directory").c_str());
  }
  void Set(LPCWSTR section, LPCWSTR key, LPCWSTR value) {
    // A fatal failure leaves this helper only, not the test that called it.
    ASSERT_TRUE(m_app.WriteProfileString(section, key, value));
  }
  void Set(LPCWSTR section, LPCWSTR key, int value) { ASSERT_TRUE(m_app.WriteInt(section, key, value)); }

  // The order of these members matters: the programs are placed below the root and the search path
  // names the programs' folder. Destruction runs backwards, so the search path is restored before
  // the folder goes away.
  testsupport::TempRoot m_root;
  testsupport::TestPrograms m_programs;
  testsupport::ScopedSearchPath m_path;
  COrvekQsaApp m_app;
  testsupport::HttpTestServer m_albums;
  ActionHost m_host;
  // A plain pointer, because the object counts its own references; the destructor's body releases
  // it while the host and the application still exist.
  ActionProbe* m_object = new ActionProbe();
  BoxAnswers m_boxes;
};

TEST_F(StartActionTest, AlbumPagesEndWithoutErrorAndWhileTheyRunTheyAreTheActiveDialog) {
  UseAlbumService();
  EXPECT_EQ(Run(QSA_ACTION_DEFAULT, QSA_RUNFLAGS_NONE), S_OK);
  // The dialog polls the host at every step, and only while it is the active dialog.
  EXPECT_FALSE(m_host.runningWhenAsked.empty());
  // Every question must have come while the dialog was active. The check before it is needed,
  // since an empty list would contain no false either.
  EXPECT_EQ(std::count(m_host.runningWhenAsked.begin(), m_host.runningWhenAsked.end(), false), 0);
  EXPECT_TRUE(m_boxes.texts.empty()) << Utf16ToUtf8(m_boxes.texts.empty() ? u"" : m_boxes.texts[0]);
}

TEST_F(StartActionTest, AbortEndsAlbumPagesCancelledWithoutABoxButThePartnerDialogShowsIt) {
  // The first answer is already an abort, so the loopback album service is not set up.
  m_host.abortAnswers = {TRUE};
  EXPECT_EQ(Run(QSA_ACTION_DEFAULT, QSA_RUNFLAGS_NONE), kCancelled);
  // The caller passed 0; the action set this bit itself, and it is what stops the error edge from
  // showing a second box.
  EXPECT_EQ(m_object->m_Flags & QSA_RUNFLAG_RESULT_ERROR, QSA_RUNFLAG_RESULT_ERROR);
  EXPECT_TRUE(m_boxes.texts.empty()) << "the dialog's error is not shown twice";
  EXPECT_FALSE(LastError().empty());

  // The answers and the count of questions are renewed together, so the second run starts like the
  // first.
  m_host.abortAnswers = {TRUE};
  m_host.abortAsked = 0;
  EXPECT_EQ(Run(QSA_ACTION_QUIMBREL, QSA_RUNFLAGS_NONE), kCancelled);
  // Here the bit stays clear, so the error edge shows the cancelled error once.
  EXPECT_EQ(m_object->m_Flags, QSA_RUNFLAGS_NONE);
  EXPECT_EQ(m_boxes.texts.size(), 1u);
  // The host was asked for its download record even though the run ended in a cancel.
  EXPECT_EQ(m_host.lastRecordCall, "download");
}

TEST_F(StartActionTest, AlbumPagesRegisterTheMandatorUnlessFlagBit3) {
  UseAlbumService();
  Set(u"qsa", u"uservisname", u"Album Test");
  const std::u16string start = m_albums.WideUrl("/start?album");
  // Set after UseAlbumService, which writes the same key. The added query makes this address
  // distinct from the one set there.
  Set(u"qsa", u"starturl", start.c_str());
  // The run with the flag comes first; after a normal run the list would already be filled and
  // prove nothing.
  EXPECT_EQ(Run(QSA_ACTION_DEFAULT, QSA_RUNFLAG_NO_MANDATOR_REGISTER), S_OK);
  std::vector<_TMandatorInfo> list;
  m_object->GetRegisteredMandatorList(list);
  EXPECT_TRUE(list.empty());
  EXPECT_EQ(Run(QSA_ACTION_DEFAULT, QSA_RUNFLAGS_NONE), S_OK);
  EXPECT_EQ(Narrow(m_object->GetRegisteredMandatorUrl(u"")), m_albums.Url("/start?album"));
  EXPECT_EQ(Narrow(m_object->GetRegisteredMandatorName(u"")), "Album Test");
}

TEST_F(StartActionTest, MandatorsAreListedToAHostThatImpersonatesAndNoDialogRuns) {
  m_object->RegisterMandator(u"alpha", u"https://a.test/", u"Alpha", true);
  m_object->RegisterMandator(u"beta", u"https://b.test/", u"Beta", true);
  m_host.offersImpersonation = true;
  // The second flag keeps the album run from registering a mandator of its own, so exactly the two
  // above are listed.
  const DWORD flags = QSA_RUNFLAG_LIST_MANDATORS | QSA_RUNFLAG_NO_MANDATOR_REGISTER;
  EXPECT_EQ(Run(QSA_ACTION_DEFAULT, flags), S_OK);
  EXPECT_EQ(m_host.listed, (std::vector<std::u16string>{u"alpha=Alpha", u"beta=Beta"}));
  EXPECT_TRUE(m_host.runningWhenAsked.empty()) << "no dialog";

  // The host's failure must become the run's result unchanged.
  m_host.listAnswer = E_ACCESSDENIED;
  EXPECT_EQ(Run(QSA_ACTION_DEFAULT, flags), E_ACCESSDENIED);
  m_host.offersImpersonation = false;
  EXPECT_EQ(Run(QSA_ACTION_DEFAULT, flags), kNoInterface);
  // The first two runs reached the host. The third ended when the interface was refused, before
  // any list was sent.
  EXPECT_EQ(m_host.listCalls, 2);
  EXPECT_TRUE(m_host.runningWhenAsked.empty());
}

TEST_F(StartActionTest, ThePartnerDialogStaysPendingBetweenRunsAndNeedsTheHostsRecord) {
  EXPECT_EQ(Run(QSA_ACTION_QUIMBREL, QSA_RUNFLAG_CHECK_ONLY), S_OK);
  // The check run leaves its dialog behind. The same address after the second run shows that the
  // dialog was reused and not built anew.
  CRkQuimbrel* pending = m_object->m_pPendingQuimbrel;
  ASSERT_NE(pending, nullptr);
  // One question only: a check takes a single step and does not run the dialog to its end.
  EXPECT_EQ(m_host.runningWhenAsked, std::vector<bool>{true});
  EXPECT_EQ(Run(QSA_ACTION_QUIMBREL, QSA_RUNFLAG_CHECK_ONLY), S_OK);
  EXPECT_EQ(m_object->m_pPendingQuimbrel, pending);
  // Withdraws the interface that supplies the download record. Even with a dialog pending the run
  // must fail then, with whatever failure code.
  m_host.offered.erase(&IID_IRkQsaCB_Quimbrel);
  EXPECT_LT(Run(QSA_ACTION_QUIMBREL, QSA_RUNFLAG_CHECK_ONLY), 0);
}

// The print service's record is disabled while no print client is found, so its action is asked directly.
TEST_F(StartActionTest, PrintOrderWithoutAPrintClientRunsItsDialogButTheCheckFails) {
  // The action is called outside a run, so the test lends the host itself. No reference is added
  // for it, which is why the pointer is cleared again at the end, before the object is released.
  m_object->m_pCallback = m_host.Unknown();
  m_host.abortAnswers = {TRUE};
  HRESULT raised = S_OK;
  try {
    m_object->QSA_StartAction_PrintService();
  } catch (CException* error) {
    // The code is read before the exception is deleted.
    raised = dynamic_cast<CRkQsaException*>(error)->m_hr;
    error->Delete();
  }
  // The action throws the plain positive code; it is the error edge of a run that turns it into
  // -1223.
  EXPECT_EQ(raised, 1223) << "the dialog's cancel";
  EXPECT_EQ(m_host.runningWhenAsked, std::vector<bool>{true});
  EXPECT_EQ(m_object->m_Flags & QSA_RUNFLAG_RESULT_ERROR, QSA_RUNFLAG_RESULT_ERROR);
  // Replaces all flags, including the error bit that the first call left set.
  m_object->m_Flags = QSA_RUNFLAG_CHECK_ONLY;
  std::u16string text;
  try {
    m_object->QSA_StartAction_PrintService();
    // Reached only if nothing was thrown; it clears the 1223 of the first call so that the check
    // below fails.
    raised = S_OK;
  } catch (CException* error) {
    raised = dynamic_cast<CRkQsaException*>(error)->m_hr;
    WCHAR message[512] = {};
    error->GetErrorMessage(message, 512);
    text = message;
    error->Delete();
  }
  EXPECT_EQ(raised, static_cast<HRESULT>(0x80040111u));
  EXPECT_EQ(text.rfind(u"Der gew\u00fcnschte ORVEK Online Druck Service ist auf dem System nicht verf\u00fcgbar.", 0), 0u);
  // Still the one question from the first call, so the check opened no dialog.
  EXPECT_EQ(m_host.runningWhenAsked.size(), 1u);
  m_object->m_pCallback = nullptr;
}

TEST_F(StartActionTest, UpdateCheckOnlyAsksForTheConnection) {
  DWORD state = 0;
  // The expected result follows the connection state reported here, so the test does not depend on
  // the machine being online.
  const HRESULT connected = InternetGetConnectedState(&state, 0) ? S_OK : E_FAIL;
  EXPECT_EQ(Run(QSA_ACTION_UPDATESERVICES, QSA_RUNFLAG_CHECK_ONLY), connected);
  // Forces the offline case, whatever the machine's real connection.
  platform::inet::SetConnectedState(INTERNET_STATE_DISCONNECTED_BY_USER);
  EXPECT_EQ(Run(QSA_ACTION_UPDATESERVICES, QSA_RUNFLAG_CHECK_ONLY), E_FAIL);
  EXPECT_EQ(LastError().rfind("Der Computer hat keine Verbindung zum Internet.", 0), 0u) << LastError();
  EXPECT_TRUE(m_host.runningWhenAsked.empty());
}

TEST_F(StartActionTest, TheOnlineCheckTellsOfflineWithoutItsMessage) {
  testsupport::HttpTestServer server;
  server.Get("/ping", [](const httplib::Request&, httplib::Response& response) { response.status = 200; });
  const std::u16string ping = server.WideUrl("/ping");
  Set(u"Internet_Settings", u"ping_url", ping.c_str());
  EXPECT_FALSE(m_object->CheckOffline(false, nullptr, ping.c_str()));
  platform::inet::SetConnectedState(INTERNET_STATE_DISCONNECTED_BY_USER);
  // The server still answers the ping, so the connection state alone decides here. The offline
  // result is returned without a box.
  EXPECT_TRUE(m_object->CheckOffline(false, nullptr, ping.c_str()));
  EXPECT_TRUE(m_boxes.texts.empty());
}

TEST_F(StartActionTest, UpdateRunsTheDialogOnlyWhenEnabledAndDue) {
  EXPECT_EQ(Run(QSA_ACTION_UPDATESERVICES, QSA_RUNFLAGS_NONE), S_OK);
  EXPECT_TRUE(m_host.runningWhenAsked.empty()) << "not enabled: never shown";
  // Enabling alone makes the difference to the run before. The registry path set next gives the
  // test a place of its own, where no time stamp exists yet.
  Set(u"rkserv", u"enable", 1);
  Set(u"rkserv", u"regpath_section", u"Software\\Orvek\\updatetest");
  EXPECT_EQ(Run(QSA_ACTION_UPDATESERVICES, QSA_RUNFLAGS_NONE), S_OK);
  EXPECT_EQ(m_host.runningWhenAsked, std::vector<bool>{true}) << "no time stamp yet: due";
  // The dialog is due again after the previous run, and this time the host aborts it.
  m_host.abortAnswers = {TRUE, TRUE};
  m_host.abortAsked = 0;
  EXPECT_EQ(Run(QSA_ACTION_UPDATESERVICES, QSA_RUNFLAGS_NONE), kCancelled);
  // The cancel is returned as an error but not shown, as with the album pages.
  EXPECT_TRUE(m_boxes.texts.empty());
}

TEST_F(StartActionTest, ServicesAddressOpensInTheBrowserWithTheLanguageUnlessCheckOnly) {
  EXPECT_EQ(Run(QSA_ACTION_SHOWSERVICES, QSA_RUNFLAG_CHECK_ONLY), S_OK);
  EXPECT_FALSE(m_programs.Recorded("xdg-open"));
  EXPECT_EQ(Run(QSA_ACTION_SHOWSERVICES, QSA_RUNFLAGS_NONE), S_OK);
  // The opener is a separate process that may finish after the run, so the record is waited for.
  EXPECT_EQ(m_programs.Recorded("xdg-open", kRecordBound), Arguments{"https://www.orvek.com/portal/de"});
  // Otherwise the next wait would be satisfied at once by the old record.
  std::filesystem::remove(m_programs.RecordPath("xdg-open"));
  Set(u"rkserv", u"updateurl", u"https://services.test/info");
  EXPECT_EQ(Run(QSA_ACTION_SHOWSERVICES, QSA_RUNFLAGS_NONE), S_OK);
  // A configured address is opened as it stands, without a language added.
  EXPECT_EQ(m_programs.Recorded("xdg-open", kRecordBound), Arguments{"https://services.test/info"});
}

// The installed services of a folder below the component's common data folder.
class ShowServicesTest : public StartActionTest {
 protected:
  // The base fixture has already initialised the application, so the settings below have a file to
  // go to.
  ShowServicesTest() {
    WCHAR common[MAX_PATH] = {};
    EXPECT_TRUE(SHGetSpecialFolderPathW(nullptr, common, CSIDL_COMMON_APPDATA, TRUE));
    m_folder = std::u16string(common) + u"\\Orvek\\Services Test";
    std::filesystem::create_directories(Linux(m_folder));
    Set(u"rkserv", u"enable", 1);
    Set(u"rkserv", u"directory", m_folder.c_str());
    CString ini;
    // The component names its own ini file, so the tests write exactly the one it will look for.
    CRkServicesUpdate::GetServicesIniName(ini, *m_object);
    m_ini = Linux(std::u16string(ini.GetString()));
  }
  // Replaces the whole file, so a later call in the same test leaves no earlier start entry.
  void WriteIni(const std::string& start) { std::ofstream(m_ini) << "[version]\nstart=" << start << "\n"; }
  std::string Page(const std::string& name) {
    const std::string path = Linux(m_folder) + "/" + name;
    std::ofstream(path) << "<html></html>";
    return path;
  }

  std::u16string m_folder;
  std::string m_ini;
};

TEST_F(ShowServicesTest, MissingIniOrPageEndsWithItsMessage) {
  // The folder exists but holds no ini yet. The next step adds the ini without its page, so each
  // stage fails with its own message.
  EXPECT_EQ(Run(QSA_ACTION_SHOWSERVICES, QSA_RUNFLAG_CHECK_ONLY), E_FAIL);
  EXPECT_EQ(LastError().rfind("Die Services-Informationsdatei (services.ini) konnte nicht gefunden werden.", 0), 0u)
      << LastError();
  WriteIni("welcome.htm");
  EXPECT_EQ(Run(QSA_ACTION_SHOWSERVICES, QSA_RUNFLAG_CHECK_ONLY), E_FAIL);
  EXPECT_EQ(LastError().rfind("Die Startseite konnte nicht gefunden werden.", 0), 0u) << LastError();
  EXPECT_TRUE(m_boxes.texts.empty());
  // The same failure without the check flag now shows its box, the only one of the test.
  EXPECT_EQ(Run(QSA_ACTION_SHOWSERVICES, QSA_RUNFLAGS_NONE), E_FAIL);
  EXPECT_EQ(m_boxes.texts.size(), 1u);
}

TEST_F(ShowServicesTest, TheStartPageOpensAsAPageOnlyWithoutCheckOnly) {
  const std::string page = Page("welcome.htm");
  WriteIni("welcome.htm");
  EXPECT_EQ(Run(QSA_ACTION_SHOWSERVICES, QSA_RUNFLAG_CHECK_ONLY), S_OK);
  EXPECT_FALSE(m_programs.Recorded("xdg-open"));
  EXPECT_EQ(Run(QSA_ACTION_SHOWSERVICES, QSA_RUNFLAGS_NONE), S_OK);
  // The page is handed to the opener with its path resolved, so the expected path is resolved too.
  EXPECT_EQ(m_programs.Recorded("xdg-open", kRecordBound), Arguments{std::filesystem::canonical(page).string()});
}

TEST_F(ShowServicesTest, OnlyAPlainHtmlNameInsideTheServicesFolderIsAStartPage) {
  Page("tool.exe");
  Page("notes.txt");
  // The file really exists one folder up, as do the two above inside the folder, so the first four
  // names are refused for what they are and not for being absent.
  std::ofstream(Linux(m_folder) + "/../outside.htm") << "<html></html>";
  // Covers a step upwards with either separator, other file types, a drive path and a subfolder.
  for (const char* name : {"../outside.htm", "..\\outside.htm", "tool.exe", "notes.txt", "C:\\outside.htm",
                           "sub/page.html"}) {
    WriteIni(name);
    EXPECT_EQ(Run(QSA_ACTION_SHOWSERVICES, QSA_RUNFLAG_CHECK_ONLY), E_FAIL) << name;
    EXPECT_EQ(LastError().rfind("Die Startseite konnte nicht gefunden werden.", 0), 0u) << name;
  }
  EXPECT_FALSE(m_programs.Recorded("xdg-open"));
}

TEST_F(ShowServicesTest, TheStartPageEntryIsChosenByTheRunFlagsAndDefaultsToTheList) {
  const std::string reminder = Page("reminder1.htm");
  std::ofstream(m_ini) << "[version]\nstart=missing.htm\n";
  // The top byte of the run flags selects the entry: 0x01000000 gives 1. The start key names a
  // missing page and is not used; as the ini has no reminder1 key, the default file name is taken.
  EXPECT_EQ(Run(QSA_ACTION_SHOWSERVICES, 0x01000000u), S_OK) << "entry 1: key reminder1, default reminder1.htm";
  EXPECT_EQ(m_programs.Recorded("xdg-open", kRecordBound), Arguments{std::filesystem::canonical(reminder).string()});
  // The top byte gives 5, for which there is no entry. The check flag lies in the lower bits and
  // does not disturb the selection.
  EXPECT_EQ(Run(QSA_ACTION_SHOWSERVICES, 0x05000000u | QSA_RUNFLAG_CHECK_ONLY), E_FAIL) << "no entry 5";
}

TEST_F(ShowServicesTest, ASetPageNameListIsTextNotAFormat) {
  const std::string page = Page("a%d%n.htm");
  // No start key, so the page name has to come from the list set next.
  std::ofstream(m_ini) << "[version]\n";
  // Only %s is replaced, here with nothing, so the first name becomes "a%d%n.htm", the page
  // created above. The %d and %n must pass through as ordinary characters.
  Set(u"rkserv", u"defhtmlnames", u"a%d%n%s.htm;b.htm");
  EXPECT_EQ(Run(QSA_ACTION_SHOWSERVICES, QSA_RUNFLAGS_NONE), S_OK);
  EXPECT_EQ(m_programs.Recorded("xdg-open", kRecordBound), Arguments{std::filesystem::canonical(page).string()});
}

// The automatic settings with the settings file the host names.
class AutoSettingTest : public StartActionTest {
 protected:
  AutoSettingTest() {
    m_file = m_root.Path() + "/download.cfg";
    // The host names the file as a Windows path, while the test keeps the Linux path to write and
    // check it.
    m_host.settingFile = platform::MapToWindows(m_file);
  }
  // The default "-" marks an entry that was not written, which an empty value could not show.
  std::string Read(LPCWSTR section, LPCWSTR key) { return Narrow(ReadSettingString(section, key, u"-")); }

  std::string m_file;
};

TEST_F(AutoSettingTest, CancelledAtTheQuestionNothingIsAskedOrWritten) {
  std::ofstream(m_file) << "[newsfeed]\nurl=https://news.test/\n";
  // Answers the question asked before anything else happens. The host is then not asked for its
  // record, and the downloaded file stays.
  m_boxes.answers = {IDCANCEL};
  EXPECT_EQ(Run(QSA_ACTION_AUTOSETTING, QSA_RUNFLAGS_NONE), S_OK);
  EXPECT_EQ(m_boxes.texts.size(), 1u);
  EXPECT_EQ(m_host.lastRecordCall, "");
  EXPECT_EQ(Read(u"newsfeed", u"url"), "-");
  EXPECT_TRUE(std::filesystem::exists(m_file));
}

TEST_F(AutoSettingTest, AllowedEntriesAreWrittenRefusedOnesAreNotAndTheFileIsDeleted) {
  // Mixes both kinds within the same sections, so a refusal must apply to the single entry and not
  // stop the entries after it.
  std::ofstream(m_file) << "[newsfeed]\nurl=https://news.test/feed\nplain=value\nlocal=file:///etc/passwd\n"
                           "script=javascript:alert(1)\nshop=HTTP://shop.test/\n"
                           "[main]\nlocalization=evil.dll\nxmlname_xmlhttp=Evil.Object\nkeep=1\n"
                           "[localization]\nfile=evil.dll\n[xmlname_dom]\nprogid=Evil\n"
                           "[logging]\nlogfile=C:\\x.log\nlevel=9\n[userdata]\nstarturl=https://evil.test/\n"
                           "[service_api_login]\nurl=https://evil.test/\n[qsa]\nguid=1234\nuservisname=Mine\n";
  EXPECT_EQ(Run(QSA_ACTION_AUTOSETTING, QSA_RUNFLAGS_NONE), S_OK);
  EXPECT_EQ(m_host.lastRecordCall, "setting");
  // Addresses pass with http or https in either case, while file and javascript addresses do not.
  // Others are refused by name whatever their value: the userdata start address is https and still
  // stays out, and guid is refused where uservisname in the same section is written.
  for (const auto& [section, key, expected] :
       std::vector<std::tuple<LPCWSTR, LPCWSTR, std::string>>{{u"newsfeed", u"url", "https://news.test/feed"},
                                                              {u"newsfeed", u"plain", "value"},
                                                              {u"newsfeed", u"shop", "HTTP://shop.test/"},
                                                              {u"main", u"keep", "1"},
                                                              {u"qsa", u"uservisname", "Mine"},
                                                              {u"newsfeed", u"local", "-"},
                                                              {u"newsfeed", u"script", "-"},
                                                              {u"main", u"localization", "-"},
                                                              {u"main", u"xmlname_xmlhttp", "-"},
                                                              {u"localization", u"file", "-"},
                                                              {u"xmlname_dom", u"progid", "-"},
                                                              {u"logging", u"logfile", "-"},
                                                              {u"logging", u"level", "-"},
                                                              {u"userdata", u"starturl", "-"},
                                                              {u"service_api_login", u"url", "-"},
                                                              {u"qsa", u"guid", "-"}}) {
    EXPECT_EQ(Read(section, key), expected) << Narrow(CString(section)) << "/" << Narrow(CString(key));
  }
  // The file is deleted after use although some of its entries were refused.
  EXPECT_FALSE(std::filesystem::exists(m_file));
  // Must hold before the second text is read.
  ASSERT_EQ(m_boxes.texts.size(), 2u) << "the question and the notice";
  EXPECT_EQ(m_boxes.texts[1].rfind(u"Die Konfiguration der Online Services ist abgeschlossen.", 0), 0u);
}

TEST_F(AutoSettingTest, AFileThatReadsAsNoSettingsIsDeletedAndNothingIsWritten) {
  static constexpr char kNoSettings[] = "\x89PNG\r\n\x1a\n\0\0url=https://news.test/feed\n";
  // The explicit length keeps the zero bytes inside the data and drops only the final one. A
  // readable url entry follows them, so the file is refused as a whole and not for lack of
  // entries.
  std::ofstream(m_file, std::ios::binary) << std::string(kNoSettings, sizeof kNoSettings - 1);
  EXPECT_EQ(Run(QSA_ACTION_AUTOSETTING, QSA_RUNFLAGS_NONE), S_OK);
  EXPECT_EQ(Read(u"newsfeed", u"url"), "-");
  // Unlike after a cancel, the file is removed, and the run still counts as a success.
  EXPECT_FALSE(std::filesystem::exists(m_file));
  EXPECT_EQ(m_boxes.texts.size(), 1u) << "no notice";
}

TEST_F(AutoSettingTest, SettingsNoFileTakesFailTheRunInsteadOfReportingThemDone) {
  const std::string store = Linux(std::u16string(GetProductDataFolder(u"", FALSE, TRUE).GetString())) + "/orvekqsa.cfg";
  // A directory in place of the settings file cannot be opened for writing, so every write fails.
  std::filesystem::remove(store);
  std::filesystem::create_directory(store);
  std::ofstream(m_file) << "[newsfeed]\nurl=https://news.test/feed\n";
  // The silent flag does not suppress the question; the one box counted below is that question.
  EXPECT_EQ(Run(QSA_ACTION_AUTOSETTING, QSA_RUNFLAG_QUIMBREL_SILENT), E_FAIL);
  EXPECT_EQ(Read(u"newsfeed", u"url"), "-");
  EXPECT_EQ(m_boxes.texts.size(), 1u) << "the question only, no notice that all is configured";
}

TEST_F(AutoSettingTest, NoFileNamedMeansNothingToWrite) {
  // An empty name is no error: the question is still asked, then the run ends with success and
  // without a notice.
  m_host.settingFile.clear();
  EXPECT_EQ(Run(QSA_ACTION_AUTOSETTING, QSA_RUNFLAGS_NONE), S_OK);
  EXPECT_EQ(m_boxes.texts.size(), 1u);
}

}  // namespace
