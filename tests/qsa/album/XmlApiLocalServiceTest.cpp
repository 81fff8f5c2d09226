// The album client against the local album service on 127.0.0.1: a host's session from log-in to log-out on real
// requests, uploads and downloads, what the service keeps of order and sound, its refusals, and a session it closes.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <thread>

#include "qsa/album/XmlApiTestSupport.h"
// The client's headers first: the platform's stream names must come before the HTTP server's system headers.
#include "localservice/AlbumService.h"
#include "platform/browser/AtlHost.h"
#include "platform/kernel/Clock.h"
#include "platform/ui/MessagePost.h"
#include "platform/ui/Timers.h"
#include "platform/ui/WindowClass.h"
#include "platform/ui/WindowMessages.h"
#include "platform/ui/WindowStyles.h"
#include "platform/ui/WindowTree.h"
#include "qsa/album/RkFile.h"
#include "qsa/base/SettingsTestSupport.h"
#include "qsa/base/UserAgent.h"
#include "qsa/dialogs/WebDialogTestSupport.h"
#include "support/TempRoot.h"

namespace {

// The records are packed: a field is copied out before a test macro binds it to a reference.
template <class T>
T Copy(T value) {
  return value;
}

using xmlapitest::HostCallback;
using xmlapitest::Wide;

constexpr SYSTEMTIME kSomeDay{2026, 12, 0, 27, 9, 0, 0, 0};
// A picture of 320 by 200 pixels as far as its header goes.
const std::string kPicture = std::string("\xFF\xD8\xFF\xE0\0\x10JFIF\0\x01\x01\0\0\x01\0\x01\0\0", 20) +
                             std::string("\xFF\xC0\0\x11\x08\0\xC8\x01\x40\x03", 10) + std::string(70000, 's');

// Makes a string of a record's text, so that the macros compare characters; two WCHAR pointers
// would be compared by address.
std::u16string RecordText(const WCHAR* text) { return std::u16string(text); }

// N comes from the array itself, so the text is cut to fit and always ends in a zero. A field of 4
// given "Reisen" holds "Rei" and the terminator.
template <size_t N>
void CopyText(WCHAR (&field)[N], const std::u16string& text) {
  const size_t length = std::min(text.size(), N - 1);
  std::copy_n(text.begin(), length, field);
  field[length] = 0;
}

// The first window below the given one (depth first) whose class is the browser control's host.
HWND FindBrowserHost(HWND window) {
  for (HWND child = GetWindow(window, GW_CHILD); child != nullptr; child = GetWindow(child, GW_HWNDNEXT)) {
    // Starts out zeroed, so a failed GetClassNameW leaves an empty name that matches nothing.
    WCHAR className[64] = {};
    GetClassNameW(child, className, 64);
    if (std::u16string(className) == kAtlAxWinClass) return child;
    // Searches the child's own subtree before its next sibling. Null means that no host exists
    // below the window, which is normal until the dialog has built its page.
    if (const HWND found = FindBrowserHost(child)) return found;
  }
  return nullptr;
}

// Plays the user of the album manager: once the dialog titled kTitle shows a finished page, reads the text of the
// element with the watched id and closes the dialog. Its thread timer ticks in the dialog's own modal loop.
class AlbumManagerUser {
 public:
  static constexpr WCHAR kTitle[] = u"ORVEK Online Album Verwaltung";

  explicit AlbumManagerUser(std::u16string elementId) {
    // The statics are set before the timer starts, since Tick reads the id and writes the text.
    // Clearing the text keeps a previous user's result from passing for this one's.
    s_elementId = std::move(elementId);
    s_seenText.reset();
    // A timer without a window ignores the requested id and returns a new one, which KillTimer
    // needs in the destructor.
    m_timer = SetTimer(nullptr, 0, 10, &AlbumManagerUser::Tick);
  }
  ~AlbumManagerUser() { KillTimer(nullptr, m_timer); }
  // A copy would kill the same timer a second time.
  AlbumManagerUser(const AlbumManagerUser&) = delete;
  AlbumManagerUser& operator=(const AlbumManagerUser&) = delete;

  // Empty until a tick has found the finished page, so a test can tell "never shown" from "shown
  // without text".
  const std::optional<std::u16string>& SeenText() const { return s_seenText; }

 private:
  // Keeps nothing between ticks: each one looks up the dialog, its browser host and the control
  // afresh and gives up quietly if a step is not ready. The next tick, 10 ms later, tries again.
  static void CALLBACK Tick(HWND, UINT, UINT_PTR, DWORD) {
    const HWND dialog = FindWindowW(nullptr, kTitle);
    const HWND host = dialog != nullptr ? FindBrowserHost(dialog) : nullptr;
    CComPtr<IUnknown> control;
    CComPtr<IWebBrowser2> browser;
    READYSTATE state = READYSTATE_UNINITIALIZED;
    // The order matters: each call uses what the one before it delivered, and || stops at the
    // first failure. The ready state comes last, as a page still loading may lack the element.
    if (host == nullptr || FAILED(AtlAxGetControl(host, &control)) ||
        FAILED(control->QueryInterface(IID_IWebBrowser2, reinterpret_cast<void**>(&browser))) ||
        FAILED(browser->get_ReadyState(&state)) || state != READYSTATE_COMPLETE) {
      return;
    }
    // Read before the close is posted, while the document still exists.
    s_seenText = ElementText(browser);
    // Posted, not sent, so the dialog closes from its own message loop after this timer procedure
    // has returned.
    PostMessageW(dialog, WM_CLOSE, 0, 0);
  }
  static std::u16string ElementText(IWebBrowser2* browser) {
    CComPtr<IDispatch> dispatch;
    CComPtr<IHTMLDocument3> document;
    CComPtr<IHTMLElement> element;
    CComBSTR text;
    // getElementById takes a BSTR, so the watched id is copied into one that frees itself.
    CComBSTR id(s_elementId.c_str());
    // get_Document can succeed and still deliver no document, and getElementById does the same for
    // an unknown id. That is why both pointers are checked as well as the results.
    if (FAILED(browser->get_Document(&dispatch)) || dispatch == nullptr ||
        FAILED(dispatch->QueryInterface(IID_IHTMLDocument3, reinterpret_cast<void**>(&document))) ||
        FAILED(document->getElementById(id, &element)) || element == nullptr || FAILED(element->get_innerText(&text))) {
      // A visible marker instead of an empty text, so a failing test prints that the element was
      // missing.
      return u"(no element)";
    }
    // A null BSTR stands for an empty string in COM, but std::u16string must not be built from a
    // null pointer.
    return text.m_str != nullptr ? std::u16string(text.m_str) : std::u16string();
  }

  // The timer procedure has no context of its own; one user plays at a time.
  static inline std::u16string s_elementId;
  // Written by the static Tick and read through SeenText, so it is shared by all instances.
  static inline std::optional<std::u16string> s_seenText;
  UINT_PTR m_timer = 0;
};

// Moves the client's clock on while it lives, so the dialog's timers run.
class RunningClock {
 public:
  // The thread starts in the constructor's body, when the clock reference and the stop flag are
  // already initialised.
  explicit RunningClock(platform::TestClock& clock) : m_clock(clock) {
    m_thread = std::thread([this] {
      while (!m_stop.load()) {
        // Each turn moves the clock by 10 and then sleeps for 1 ms. Timers on the test clock thus
        // come due while the test's own thread is held in the modal dialog.
        m_clock.Advance(10);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
    });
  }
  ~RunningClock() {
    // The flag must be set before the join, or the loop would never end and the join would never
    // return.
    m_stop.store(true);
    m_thread.join();
  }
  // The thread holds this object's address, so a copy could not take it over.
  RunningClock(const RunningClock&) = delete;
  RunningClock& operator=(const RunningClock&) = delete;

 private:
  // Only a reference: the clock has to outlive this object.
  platform::TestClock& m_clock;
  // Atomic, because the destructor sets it on one thread while the loop reads it on another.
  std::atomic<bool> m_stop{false};
  std::thread m_thread;
};

class XmlApiLocalServiceTest : public requesttest::RequestTest {
 protected:
  XmlApiLocalServiceTest() {
    std::filesystem::create_directories(m_root.DriveC() + "/up");
    std::filesystem::create_directories(m_root.DriveC() + "/dl");
    localservice::ServiceOptions options;
    options.dataFolder = m_root.Path() + "/service";
    options.clock = &m_serviceClock;
    m_albums = std::make_unique<localservice::AlbumService>(options);
    m_albums->Store().SetUser("anna", "Geheim123", kSpace, kTraffic);
    m_albums->Start();
  }
  // Runs before the members are destroyed, so the client lets go while its clock, host and service
  // still exist.
  ~XmlApiLocalServiceTest() override {
    if (m_client != nullptr) m_client->Release();
  }

  // Returns the result unchecked, so each test can stop at once with ASSERT_EQ. It can be called
  // again after a log-out to open a fresh session.
  HRESULT LogIn() {
    return m_client->Login(m_host.Unknown(), Wide(m_albums->ServiceUrl()), u"anna", u"Geheim123");
  }
  CString UploadFile(const std::string& name, const std::string& bytes) {
    // The stream is a temporary that closes at the end of the statement, so the bytes are on disk
    // before the path is returned. Binary mode keeps the picture's bytes unchanged.
    std::ofstream(m_root.DriveC() + "/up/" + name, std::ios::binary) << bytes;
    return CString(u"C:\\up\\") + Wide(name);
  }
  // A file that is missing reads as an empty string, so a download that wrote nothing fails the
  // comparison with the picture.
  std::string Local(const std::string& relative) const {
    std::ifstream in(m_root.DriveC() + "/" + relative, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  // The client writes the new id into the record it was given. The record starts zeroed, so a
  // refused creation is expected to leave id 0, which the main test checks for.
  DWORD NewFolder(const std::u16string& name) {
    TFolderInfo folder{};
    CopyText(folder.name, name);
    EXPECT_EQ(m_client->CreateFolder(&folder), S_OK);
    return folder.folderId;
  }
  DWORD NewAlbum(DWORD folderId, const std::u16string& name, DWORD mediaType = kImages) {
    TAlbumInfo album{};
    CopyText(album.name, name);
    album.folderId = folderId;
    // Only the first entry is set; the others stay 0.
    album.mediaTypes[0] = mediaType;
    EXPECT_EQ(m_client->CreateAlbum(&album), S_OK);
    return album.albumId;
  }

  static constexpr DWORD kImages = 1;
  static constexpr DWORD kVideos = 2;
  static constexpr int64_t kSpace = 5'000'000;
  static constexpr int64_t kTraffic = 50'000'000;
  // The client's keep-alive worker waits on this clock, so no refresh comes between the test's steps.
  platform::TestClock m_clientClock{kSomeDay, 1000};
  // Declared before m_albums and so destroyed after it: the service keeps its data in a folder
  // below this root.
  testsupport::TempRoot m_root;
  localservice::ManualClock m_serviceClock;
  std::unique_ptr<localservice::AlbumService> m_albums;
  HostCallback m_host;
  CRkXmlApi* m_client = new CRkXmlApi;
};

TEST_F(XmlApiLocalServiceTest, AHostsSessionFromLogInToLogOut) {
  ASSERT_EQ(LogIn(), S_OK);
  DWORD folders = 0;
  ASSERT_EQ(m_client->LoadFolderTree(&folders), S_OK);
  // The account has folders before the test creates any, so later counts are compared with this
  // number and not with a fixed one.
  const DWORD before = folders;

  const DWORD folderId = NewFolder(u"Reisen");
  ASSERT_NE(folderId, 0u);
  const DWORD albumId = NewAlbum(folderId, u"Rom");
  const DWORD otherId = NewAlbum(folderId, u"Neapel");
  ASSERT_NE(albumId, 0u);
  ASSERT_NE(otherId, 0u);
  ASSERT_EQ(m_client->LoadFolderTree(&folders), S_OK);
  EXPECT_EQ(folders, before + 1);
  DWORD albums = 0;
  ASSERT_EQ(m_client->GetAlbumCount(folderId, &albums), S_OK);
  EXPECT_EQ(albums, 2u);

  TFolderInfo folder{};
  // The id chooses the folder to change; name and description are the new values.
  folder.folderId = folderId;
  CopyText(folder.name, u"Italien");
  CopyText(folder.description, u"Sommer");
  ASSERT_EQ(m_client->SetFolder(&folder), S_OK);
  TAlbumInfo album{};
  ASSERT_EQ(m_client->GetAlbumInfo(folderId, 1, &album), S_OK);
  EXPECT_EQ(Copy(album.albumId), albumId);
  // Starts from the record just read, so the id and the other fields go back as they came.
  CopyText(album.name, u"Roma");
  ASSERT_EQ(m_client->SetAlbum(&album), S_OK);
  // Loading the tree sends a request, so the names read below are the service's answer and not
  // just what the client was told to set.
  ASSERT_EQ(m_client->LoadFolderTree(&folders), S_OK);
  TFolderInfo changedFolder{};
  // Positions count from 1, so the folder count is also the position of the last folder, which is
  // the new one.
  ASSERT_EQ(m_client->GetFolderInfo(folders, &changedFolder), S_OK);
  EXPECT_EQ(Copy(changedFolder.folderId), folderId);
  EXPECT_EQ(RecordText(changedFolder.name), u"Italien");
  EXPECT_EQ(RecordText(changedFolder.description), u"Sommer");
  TAlbumInfo changedAlbum{};
  ASSERT_EQ(m_client->GetAlbumInfo(folderId, 1, &changedAlbum), S_OK);
  EXPECT_EQ(RecordText(changedAlbum.name), u"Roma");

  // From here on the host accepts transfer reports, and the uploads show up in its calls.
  m_host.offerTransfer = true;
  TMediaInfo uploaded{};
  ASSERT_EQ(m_client->UploadMedia(albumId, UploadFile("strand.jpg", kPicture).GetString(), &uploaded), S_OK);
  EXPECT_NE(Copy(uploaded.mediaId), 0u);
  EXPECT_EQ(Copy(uploaded.mediaType), 1u);
  EXPECT_EQ(Copy(uploaded.fileSize), static_cast<INT64>(kPicture.size()));
  EXPECT_NE(std::find(m_host.calls.begin(), m_host.calls.end(), "Upload 100/100"), m_host.calls.end())
      << "the host saw the upload end";

  DWORD media = 0;
  ASSERT_EQ(m_client->GetMediaCount(albumId, &media), S_OK);
  ASSERT_EQ(media, 1u);
  TMediaInfo listed{};
  ASSERT_EQ(m_client->GetMediaInfo(albumId, 1, &listed), S_OK);
  EXPECT_EQ(Copy(listed.mediaId), Copy(uploaded.mediaId));
  EXPECT_EQ(RecordText(listed.name), u"strand.jpg");
  TMediaInfo detail{};
  ASSERT_EQ(m_client->GetMediaDetail(uploaded.mediaId, &detail), S_OK);
  // The upload carried no measurements; the 320 by 200 come from the picture's header.
  EXPECT_EQ(Copy(detail.width), 320u);
  EXPECT_EQ(Copy(detail.height), 200u);

  WCHAR saved[MAX_PATH] = {};
  // The target is a folder. The file name comes from the service, and the full path is returned in
  // the caller's buffer.
  ASSERT_EQ(m_client->DownloadMedia(albumId, uploaded.mediaId, u"C:\\dl", kQualityOriginal, saved, MAX_PATH), S_OK);
  EXPECT_EQ(Local("dl/strand.jpg"), kPicture);
  EXPECT_EQ(RecordText(saved), u"C:\\dl\\strand.jpg");

  ASSERT_EQ(m_client->MoveMedia(albumId, otherId, uploaded.mediaId), S_OK);
  ASSERT_EQ(m_client->GetMediaCount(otherId, &media), S_OK);
  EXPECT_EQ(media, 1u);
  ASSERT_EQ(m_client->DeleteMedia(uploaded.mediaId), S_OK);
  ASSERT_EQ(m_client->GetMediaCount(otherId, &media), S_OK);
  EXPECT_EQ(media, 0u);

  // Filled by both uploads and not read afterwards. They only make sure that both albums hold
  // something when they are deleted.
  TMediaInfo kept{};
  ASSERT_EQ(m_client->UploadMedia(albumId, UploadFile("hafen.jpg", kPicture).GetString(), &kept), S_OK);
  ASSERT_EQ(m_client->UploadMedia(otherId, UploadFile("markt.jpg", kPicture).GetString(), &kept), S_OK);
  // TRUE deletes the contents too. With FALSE a folder that still holds an album is refused, as
  // the test of refusals shows.
  ASSERT_EQ(m_client->DeleteAlbum(albumId, TRUE), S_OK);
  ASSERT_EQ(m_client->GetAlbumCount(folderId, &albums), S_OK);
  EXPECT_EQ(albums, 1u);
  ASSERT_EQ(m_client->DeleteFolder(folderId, TRUE), S_OK);
  ASSERT_EQ(m_client->LoadFolderTree(&folders), S_OK);
  EXPECT_EQ(folders, before);

  WCHAR website[256] = {};
  ASSERT_EQ(m_client->GetUserDetail(website, 256), S_OK);
  const std::u16string site = Utf8ToUtf16("http://127.0.0.1:" + std::to_string(m_albums->Port()) + "/");
  // Compares the start only; what follows the port is left open.
  EXPECT_EQ(RecordText(website).substr(0, site.size()), site) << "the user's website on the service";
  TUsedLimits limits{sizeof(TUsedLimits), 0, 0, 0, 0};
  ASSERT_EQ(m_client->GetUsedLimits(&limits), S_OK);
  EXPECT_EQ(Copy(limits.nSpaceMax), kSpace);
  EXPECT_EQ(Copy(limits.nTrafficMax), kTraffic);
  // A lower bound, since other requests may count as traffic as well.
  EXPECT_GE(Copy(limits.nTrafficUsed), static_cast<INT64>(kPicture.size())) << "the download counts as traffic";

  ASSERT_EQ(m_client->Logout(), S_OK);
  // E_FAIL and not a negated service number: it differs from the -10005 of a session that the
  // service closed.
  EXPECT_EQ(m_client->LoadFolderTree(&folders), E_FAIL) << "no session any more";
}

TEST_F(XmlApiLocalServiceTest, OrdersTheArchiveAndABackgroundSoundReachTheService) {
  ASSERT_EQ(LogIn(), S_OK);
  DWORD folders = 0;
  ASSERT_EQ(m_client->LoadFolderTree(&folders), S_OK);
  const DWORD first = NewFolder(u"Eins");
  const DWORD second = NewFolder(u"Zwei");
  const DWORD albumId = NewAlbum(first, u"Rom");
  const DWORD otherId = NewAlbum(first, u"Neapel");
  TMediaInfo a{};
  TMediaInfo b{};
  ASSERT_EQ(m_client->UploadMedia(albumId, UploadFile("a.jpg", kPicture).GetString(), &a), S_OK);
  ASSERT_EQ(m_client->UploadMedia(albumId, UploadFile("b.jpg", kPicture).GetString(), &b), S_OK);

  // The arguments are kind, parent, item and new position. Kind 1 is a folder, 2 an album, 0 a
  // medium, and position 0 is the front.
  EXPECT_EQ(m_client->MoveToPosition(1, 0, second, 0), S_OK);
  EXPECT_EQ(m_client->MoveToPosition(2, first, otherId, 0), S_OK);
  EXPECT_EQ(m_client->MoveToPosition(0, albumId, b.mediaId, 0), S_OK);
  LONG position = -1;
  EXPECT_EQ(m_client->GetPosition(0, albumId, b.mediaId, &position), S_OK);
  EXPECT_EQ(position, 0);

  TMediaInfo sound{};
  ASSERT_EQ(m_client->UploadMedia(albumId, UploadFile("lied.mp3", "ID3 sound").GetString(), &sound), S_OK);
  EXPECT_EQ(Copy(sound.mediaType), 2u);
  DWORD archived = 0;
  // Counting the archive before the move gives the later 1 something to differ from.
  ASSERT_EQ(m_client->GetMediaCount(0, &archived), S_OK);
  EXPECT_EQ(archived, 0u);
  // Album 0 as the target is the archive.
  ASSERT_EQ(m_client->MoveMedia(albumId, 0, a.mediaId), S_OK);
  EXPECT_EQ(m_client->GetMediaCount(0, &archived), S_OK);
  EXPECT_EQ(archived, 1u);
  WCHAR code[4096] = {};
  EXPECT_EQ(m_client->GetHtmlExportCode(albumId, code, 4096), S_OK);
  ASSERT_EQ(m_client->Logout(), S_OK);

  // The new log-in is the point of the test: an order kept only in the client's memory would be
  // lost here.
  ASSERT_EQ(LogIn(), S_OK) << "a fresh session reads what the service keeps";
  TFolderInfo folder{};
  // Info positions count from 1 and the archive folder takes the first, so a folder moved to
  // position 0 is read at 2.
  ASSERT_EQ(m_client->GetFolderInfo(2, &folder), S_OK) << "after the archive folder";
  EXPECT_EQ(Copy(folder.folderId), second);
  TAlbumInfo album{};
  ASSERT_EQ(m_client->GetAlbumInfo(first, 1, &album), S_OK);
  EXPECT_EQ(Copy(album.albumId), otherId);
  DWORD media = 0;
  ASSERT_EQ(m_client->GetMediaCount(albumId, &media), S_OK);
  // The album held a.jpg, b.jpg and the sound; a.jpg went to the archive.
  EXPECT_EQ(media, 2u) << "the sound and the item left";
  TMediaInfo item{};
  ASSERT_EQ(m_client->GetMediaInfo(albumId, 1, &item), S_OK);
  // It was uploaded last and b.jpg had been moved to the front, yet the sound leads the list.
  EXPECT_EQ(Copy(item.mediaId), Copy(sound.mediaId)) << "the sound comes first";
  ASSERT_EQ(m_client->GetMediaInfo(albumId, 2, &item), S_OK);
  EXPECT_EQ(Copy(item.mediaId), Copy(b.mediaId));
  ASSERT_EQ(m_client->Logout(), S_OK);
}

TEST_F(XmlApiLocalServiceTest, RefusalsReachTheHostAsTheServicesErrorsAndKeepTheCache) {
  ASSERT_EQ(LogIn(), S_OK);
  DWORD folders = 0;
  ASSERT_EQ(m_client->LoadFolderTree(&folders), S_OK);
  const DWORD folderId = NewFolder(u"Eins");
  const DWORD albumId = NewAlbum(folderId, u"Rom");
  TFolderInfo unnamedFolder{};
  CopyText(unnamedFolder.name, u"Anders");
  TAlbumInfo unnamedAlbum{};
  CopyText(unnamedAlbum.name, u"Anders");
  // The call is stored as a function and runs only in the loop, so each case's last error is read
  // before the next case can replace it.
  struct Case {
    const char* what;
    std::function<HRESULT()> call;
    DWORD error;
    const char16_t* text;
  };
  // Both change records were zeroed and given only a name, so their id is 0, which the service
  // answers with 10012. The folder case fails because of the album "Rom" created above.
  const Case cases[] = {
      {"a folder change without an id", [&] { return m_client->SetFolder2(&unnamedFolder); }, 10012,
       u"Parameter Fehler"},
      {"an album change without an id", [&] { return m_client->SetAlbum2(&unnamedAlbum); }, 10012, u"Parameter Fehler"},
      {"a folder that still holds an album", [&] { return m_client->DeleteFolder(folderId, FALSE); }, 10030,
       u"Kann Ordner nicht löschen"},
  };
  for (const Case& c : cases) {
    // Example: error 10030 reaches the host as the result -10030, while GetLastError returns 10030
    // and the text.
    EXPECT_EQ(c.call(), -static_cast<HRESULT>(c.error)) << c.what;
    DWORD error = 0;
    WCHAR text[256] = {};
    ASSERT_EQ(m_client->GetLastError(&error, text, 256), S_OK);
    EXPECT_EQ(error, c.error) << c.what;
    EXPECT_EQ(RecordText(text), c.text) << c.what;
  }
  TFolderInfo folder{};
  // The count was read before "Eins" was created, so the new folder is one position further.
  // Nothing is reloaded in between: the names must still be "Eins" and "Rom", not the refused
  // "Anders".
  ASSERT_EQ(m_client->GetFolderInfo(folders + 1, &folder), S_OK);
  EXPECT_EQ(RecordText(folder.name), u"Eins");
  TAlbumInfo album{};
  ASSERT_EQ(m_client->GetAlbumInfo(folderId, 1, &album), S_OK);
  EXPECT_EQ(Copy(album.albumId), albumId);
  EXPECT_EQ(RecordText(album.name), u"Rom");
  ASSERT_EQ(m_client->Logout(), S_OK);
}

TEST_F(XmlApiLocalServiceTest, ASessionTheServiceClosedIsTheServicesError) {
  ASSERT_EQ(LogIn(), S_OK);
  // Longer than the service's default idle time, which this fixture leaves in place. Only the
  // service's clock moves, so the client sends no refresh in the meantime.
  m_serviceClock.Advance(std::chrono::minutes(31));
  DWORD folders = 0;
  const HRESULT expired = m_client->LoadFolderTree(&folders);
  // The expiry comes to light with the next request, not at the moment the time runs out.
  EXPECT_EQ(expired, -10005);
  DWORD error = 0;
  WCHAR text[256] = {};
  EXPECT_EQ(m_client->GetLastError(&error, text, 256), S_OK);
  EXPECT_EQ(error, 10005u);
  EXPECT_EQ(RecordText(text), u"Authentifikation erforderlich");
}

TEST_F(XmlApiLocalServiceTest, WebsiteSettingsImageUploadsAndTheAlbumManagerPage) {
  ASSERT_EQ(LogIn(), S_OK);
  DWORD folders = 0;
  ASSERT_EQ(m_client->LoadFolderTree(&folders), S_OK);
  const TWebsiteInfo chosen{sizeof(TWebsiteInfo), 0, 1, 77};
  ASSERT_EQ(m_client->SetWebsiteInfo(&chosen), S_OK);
  TWebsiteInfo website{};
  ASSERT_EQ(m_client->GetWebsiteInfo(&website), S_OK);
  EXPECT_EQ(Copy(website.bDeleteFromArchive), 1);
  // 77 has no meaning for the test; it shows that the reserved field comes back as it was sent.
  EXPECT_EQ(Copy(website.dwReserved), 77u);
  EXPECT_EQ(Copy(website.bFlashWebsite), 0) << "the service keeps an html website";

  const DWORD folderId = NewFolder(u"Bilder");
  const DWORD imagesId = NewAlbum(folderId, u"Rom");
  const DWORD videosId = NewAlbum(folderId, u"Filme", kVideos);
  TMediaInfo image{};
  ASSERT_EQ(m_client->UploadImage(imagesId, UploadFile("forum.jpg", kPicture).GetString(), &image), S_OK);
  EXPECT_NE(Copy(image.mediaId), 0u);
  TMediaInfo refused{};
  // The album was created for videos, so the image is refused with a plain E_FAIL and not with a
  // negated service number.
  EXPECT_EQ(m_client->UploadImage(videosId, UploadFile("kino.jpg", kPicture).GetString(), &refused), E_FAIL);
  DWORD media = 0;
  ASSERT_EQ(m_client->GetMediaCount(videosId, &media), S_OK);
  EXPECT_EQ(media, 0u) << "nothing reached an album that takes no images";

  // The standard web dialog makes its browser agent the process's; later tests expect the component's.
  struct AgentRestore {
    // Reads the current agent when the object is created. The destructor puts it back even if an
    // ASSERT leaves the test early.
    CString agent = GetUserAgent();
    ~AgentRestore() { SetUrlMonUserAgent(agent); }
  } restoreAgent;
  // The manager page is played in IE.
  settingstest::SettingsApp settings;
  // Has to be set before the dialog opens, because AlbumManagerUser reads the page through
  // IWebBrowser2.
  ASSERT_TRUE(settings.WriteProfileInt(u"ie", u"enable_webview2", 0));
  webdialogtest::ScopedServerVisitDialog realDialog;
  // The id under which the manager page shows this album; the user reads the text of this element
  // alone.
  const std::u16string albumElement = u"album-" + Utf8ToUtf16(std::to_string(imagesId));
  // Must exist before ShowAlbumManager, which does not return until the dialog is closed, and it
  // is this user's timer that closes it.
  AlbumManagerUser user(albumElement);
  {
    // The inner block ends the clock's thread as soon as the dialog is gone, so the steps after it
    // run with the clock at rest again.
    RunningClock running(m_clientClock);
    ASSERT_EQ(m_client->ShowAlbumManager(), S_OK);
  }
  // ASSERT, because the next lines dereference the optional.
  ASSERT_TRUE(user.SeenText().has_value()) << "the manager page was shown";
  EXPECT_NE(user.SeenText()->find(u"Rom"), std::u16string::npos) << Utf16ToUtf8(*user.SeenText());
  EXPECT_NE(user.SeenText()->find(u", 1)"), std::u16string::npos) << "the album's one image";
  EXPECT_EQ(FindWindowW(nullptr, AlbumManagerUser::kTitle), nullptr) << "the dialog is gone";
  ASSERT_EQ(m_client->Logout(), S_OK);
}

}  // namespace
