// The album client against the local album service on 127.0.0.1 with an account of some size: an archive of many
// pages read whole and in order with the host's progress, a page the service refuses in the middle, the cap on the
// announced archive, and the keep-alive worker holding a session past the service's idle time until log-out.
#include <optional>
#include <string>
#include <vector>

#include "qsa/album/XmlApiTestSupport.h"
// The client's headers first: the platform's stream names must come before the HTTP server's system headers.
#include "localservice/AlbumService.h"
#include "platform/kernel/Clock.h"

namespace {

using xmlapitest::HostCallback;
using xmlapitest::Wide;

// In SYSTEMTIME the weekday comes third (0 is Sunday) and the day of the month fourth.
constexpr SYSTEMTIME kSomeDay{2026, 12, 0, 27, 9, 0, 0, 0};
// Chosen against the 50 s steps of the refresh test: one step stays below it, two steps (100 s) go
// past it.
constexpr std::chrono::seconds kIdleTime{90};
// The tests' own figure for the client's page, used only to work out expectations. It has to agree
// with the client: 2550 items make 26 requests only at 100 a page.
constexpr DWORD kPageSize = 100;

// The records are packed: a field is copied out before a test macro binds it to a reference.
template <class T>
T Copy(T value) {
  return value;
}

class XmlApiLocalServiceScaleTest : public requesttest::RequestTest {
 protected:
  // The user is stored before the service starts, so the first log-in finds the account. The
  // options hold plain pointers to the clock and the observer, which must therefore outlive the
  // service.
  XmlApiLocalServiceScaleTest() {
    localservice::ServiceOptions options;
    options.dataFolder = m_root.Path() + "/service";
    options.clock = &m_serviceClock;
    options.sessionIdleTime = kIdleTime;
    options.observer = &m_requests;
    m_albums = std::make_unique<localservice::AlbumService>(options);
    m_user = m_albums->Store().SetUser("anna", "Geheim123", 1'000'000'000, 1'000'000'000);
    m_albums->Start();
  }
  // The body runs before any member is destroyed, so the clock, the host and the service still
  // exist while the test's reference to the client is given up.
  ~XmlApiLocalServiceScaleTest() override {
    if (m_client != nullptr) m_client->Release();
  }

  HRESULT LogIn() {
    return m_client->Login(m_host.Unknown(), Wide(m_albums->ServiceUrl()), u"anna", u"Geheim123");
  }
  // Adds that many pictures to the archive at once; their ids in the archive's order.
  std::vector<DWORD> SeedArchive(size_t count) {
    // The records go straight into the service's store, with no upload by the client. Numbering
    // goes on over calls through m_seeded: after SeedArchive(500) the next picture is bild500.jpg.
    std::vector<localservice::MediaRecord> media(count);
    for (size_t i = 0; i < count; ++i) {
      media[i].name = "bild" + std::to_string(m_seeded + i) + ".jpg";
      media[i].mediaType = "image";
      media[i].fileSize = 1000;
    }
    m_seeded += count;
    const std::vector<int64_t> ids = m_albums->Store().SeedArchive(m_user, media);
    return std::vector<DWORD>(ids.begin(), ids.end());
  }
  // The ids of the cached archive album, in its order.
  std::vector<DWORD> CachedArchive() {
    // Positions count from 1, and album 0 is the archive. The loop ends at the first result other
    // than S_OK, so a load that broke off yields just the items it left behind.
    std::vector<DWORD> ids;
    TMediaInfo media{};
    for (DWORD position = 1; m_client->GetMediaInfo(0, position, &media) == S_OK; ++position) {
      ids.push_back(Copy(media.mediaId));
    }
    return ids;
  }
  std::vector<std::string> CallsStartingWith(const std::string& prefix) const {
    std::vector<std::string> found;
    for (const std::string& call : m_host.calls) {
      // rfind with start 0 can match only at the first character, which makes it a prefix test.
      if (call.rfind(prefix, 0) == 0) found.push_back(call);
    }
    return found;
  }
  DWORD LastErrorId() {
    DWORD error = 0;
    WCHAR text[256] = {};
    // EXPECT rather than ASSERT, because a gtest ASSERT cannot be used in a function that returns
    // a value.
    EXPECT_EQ(m_client->GetLastError(&error, text, 256), S_OK);
    return error;
  }

  // The client's keep-alive worker waits on this clock: refreshes come only when a test moves it.
  platform::TestClock m_clientClock{kSomeDay, 1000};
  // Separate from the client's clock: moving this one ages sessions on the service but wakes no
  // worker in the client. Declared before m_albums, as is m_requests, so both are destroyed after
  // the service that points to them.
  localservice::ManualClock m_serviceClock;
  localservice::RequestObserver m_requests;
  std::unique_ptr<localservice::AlbumService> m_albums;
  int64_t m_user = 0;
  size_t m_seeded = 0;
  HostCallback m_host;
  CRkXmlApi* m_client = new CRkXmlApi;
};

// 2550 items fill 25 pages and leave 50 for the 26th, so the short last page is covered too.
TEST_F(XmlApiLocalServiceScaleTest, AnArchiveOfManyPagesArrivesWholeAndInOrderWithItsProgress) {
  const std::vector<DWORD> seeded = SeedArchive(2550);
  m_host.offerStatus = true;
  ASSERT_EQ(LogIn(), S_OK);
  DWORD count = 0;
  ASSERT_EQ(m_client->GetMediaCount(0, &count), S_OK);
  EXPECT_EQ(count, seeded.size());
  EXPECT_EQ(m_requests.Count(4080), 26u) << "each page asked once";
  EXPECT_EQ(CachedArchive(), seeded);
  TMediaInfo last{};
  ASSERT_EQ(m_client->GetMediaInfo(0, count, &last), S_OK);
  EXPECT_EQ(std::u16string(last.name), u"bild2549.jpg");

  std::vector<std::string> expected;
  for (DWORD page = 1; page <= 26; ++page) {
    // The expected value counts each page as full. Page 1 gives 10100 / 2550 = 3, page 25 gives
    // 98, and page 26, though it holds 50 items, gives 260100 / 2550 = 102.
    expected.push_back("SetStatus " + std::to_string((page * kPageSize + 1) * 100 / seeded.size()));
  }
  EXPECT_EQ(CallsStartingWith("SetStatus "), expected) << "one report a page, rising to the end";
  // Front and back of the whole call list: log-in makes no host call before the status opens, and
  // nothing follows its closing.
  EXPECT_EQ(m_host.calls.front(), "OpenStatus 100");
  EXPECT_EQ(m_host.calls.back(), "CloseStatus");
  EXPECT_EQ(m_requests.Count(4080), 26u) << "the listing reads the cache";
}

TEST_F(XmlApiLocalServiceScaleTest, APageTheServiceRefusesInTheMiddleEndsTheLoadWithItsError) {
  const std::vector<DWORD> seeded = SeedArchive(1000);
  // The fourth page finds its session expired.
  m_requests.OnRequest(4080, [this](size_t taken) {
    // The hook gets the running number of the request, counted from 1. The advance of 91 s is just
    // over the idle time of 90 s.
    if (taken == 4) m_serviceClock.Advance(kIdleTime + std::chrono::seconds(1));
  });
  m_host.offerTransfer = true;
  m_host.offerDialog = true;
  ASSERT_EQ(LogIn(), S_OK);
  // A value no load would produce, to show that a failed call leaves the caller's count alone.
  DWORD count = 12345;
  // The client returns the service's error number negated; GetLastError gives the same number as a
  // positive value.
  EXPECT_EQ(m_client->GetMediaCount(0, &count), -10005) << "the dialog's closing does not turn it into success";
  EXPECT_EQ(count, 12345u);
  EXPECT_EQ(LastErrorId(), 10005u);
  EXPECT_EQ(m_requests.Count(4080), 4u) << "no page after the refused one";
  EXPECT_EQ(CallsStartingWith("Dialog position ").size(), 3u);
  EXPECT_EQ(m_host.calls.back(), "Dialog close");
  // Three pages of 100 give the first 300 of the 1000 ids. A repeated page or a cleared cache
  // would change the list.
  EXPECT_EQ(CachedArchive(), std::vector<DWORD>(seeded.begin(), seeded.begin() + 3 * kPageSize))
      << "the pages read before stay, each item once";
}

TEST_F(XmlApiLocalServiceScaleTest, AnArchiveAnnouncedAboveTheCapFails) {
  // Lowers the cap so that 501 pictures are enough to pass it. It is set before the first log-in.
  m_app.AddIniFile(
      settingstest::WriteIniFile("album.ini", "[orvekqsa-overrides]\nxmlapi*archive_max_items=500\n"), FALSE,
      FALSE);
  const std::vector<DWORD> atTheCap = SeedArchive(500);
  ASSERT_EQ(LogIn(), S_OK);
  DWORD count = 0;
  ASSERT_EQ(m_client->GetMediaCount(0, &count), S_OK);
  EXPECT_EQ(count, 500u) << "the cap itself is allowed";
  // Logging out makes the second count ask the service again; the check below expects exactly one
  // new request.
  ASSERT_EQ(m_client->Logout(), S_OK);

  SeedArchive(1);
  ASSERT_EQ(LogIn(), S_OK);
  // Taken after the first load, so the difference below belongs to the refused load alone. 501
  // items would otherwise need six pages.
  const size_t asked = m_requests.Count(4080);
  EXPECT_EQ(m_client->GetMediaCount(0, &count), E_FAIL);
  EXPECT_EQ(m_requests.Count(4080), asked + 1) << "the first page's announcement ends the load";
}

TEST_F(XmlApiLocalServiceScaleTest, APositionByIdAsksTheParentAloneHoweverLargeTheTreeIs) {
  const int64_t folder = m_albums->Store().Folders(m_user).front().id;
  std::vector<localservice::AlbumRecord> albums(1000);
  for (size_t i = 0; i < albums.size(); ++i) {
    albums[i].folderId = folder;
    albums[i].name = "Album " + std::to_string(i);
    albums[i].mediaType = "image";
  }
  const std::vector<int64_t> albumIds = m_albums->Store().SeedAlbums(m_user, albums);
  const DWORD last = static_cast<DWORD>(albumIds.back());
  const std::vector<DWORD> media = SeedArchive(5);
  // std::nullopt names the archive as the source. The album created last is the target, which is
  // the worst place for a search running from the front.
  for (const DWORD id : media) m_albums->Store().MoveMedia(m_user, id, std::nullopt, last);
  ASSERT_EQ(LogIn(), S_OK);
  DWORD count = 0;
  // Loads the album's items before the lookups are counted, so the loop measures GetPosition and
  // not the load.
  ASSERT_EQ(m_client->GetMediaCount(last, &count), S_OK);
  ASSERT_EQ(count, media.size());

  struct Case {
    DWORD kind;
    DWORD parent;
    DWORD item;
    LONG position;
  };
  // Kind 0 looks for a medium in an album, kind 2 for an album in a folder. Positions here count
  // from 0, so the last of 1000 albums is at 999; an id that is not there gives -1 and E_FAIL.
  const Case cases[] = {{0, last, media[0], 0},
                        {0, last, media[4], 4},
                        {0, last, 999'999, -1},
                        {2, static_cast<DWORD>(folder), last, 999},
                        {2, static_cast<DWORD>(folder), 999'999, -1}};
  for (const Case& c : cases) {
    // The counters are running totals, so each case compares with their values just before its
    // call.
    const ULONGLONG files = BaseTmpl<CRkFile>::LookupCount();
    const ULONGLONG albumLookups = BaseTmpl<CRkAlbum>::LookupCount();
    // Neither a position nor the -1 for "not found", so an output that was never written shows up.
    LONG position = -2;
    EXPECT_EQ(m_client->GetPosition(c.kind, c.parent, c.item, &position), c.position < 0 ? E_FAIL : S_OK);
    EXPECT_EQ(position, c.position) << c.kind << " " << c.item;
    EXPECT_LE(BaseTmpl<CRkFile>::LookupCount() - files, 1u) << "no search of every album's media";
    EXPECT_LE(BaseTmpl<CRkAlbum>::LookupCount() - albumLookups, 3u) << "no search of every folder's albums";
  }
}

TEST_F(XmlApiLocalServiceScaleTest, TheRefreshHoldsTheSessionPastTheServicesIdleTime) {
  ASSERT_EQ(LogIn(), S_OK);
  DWORD folders = 0;
  ASSERT_EQ(m_client->LoadFolderTree(&folders), S_OK);
  TUsedLimits limits{sizeof(TUsedLimits), 0, 0, 0, 0};
  m_serviceClock.Advance(std::chrono::seconds(50));
  m_clientClock.Advance(kKeepAliveInterval);
  // The worker sends on its own thread. Without this wait the service's clock could move on before
  // the refresh arrives, and the session would expire after all.
  ASSERT_TRUE(m_requests.WaitFor(1002, 1));
  m_serviceClock.Advance(std::chrono::seconds(50));
  EXPECT_EQ(m_client->GetUsedLimits(&limits), S_OK) << "100 s after log-in, 50 s after the refresh";

  // The client's clock stands still here, so no refresh is sent, and 91 s without a request exceed
  // the 90 s.
  m_serviceClock.Advance(kIdleTime + std::chrono::seconds(1));
  EXPECT_EQ(m_client->GetUsedLimits(&limits), -10005) << "without a refresh the service closes the session";
  EXPECT_EQ(m_requests.Count(1002), 1u);
}

TEST_F(XmlApiLocalServiceScaleTest, LogOutStopsTheRefresh) {
  ASSERT_EQ(LogIn(), S_OK);
  m_clientClock.Advance(kKeepAliveInterval);
  ASSERT_TRUE(m_requests.WaitFor(1002, 1));
  // One interval at a time with a wait after each, so that the two refreshes are told apart before
  // the log-out.
  m_clientClock.Advance(kKeepAliveInterval);
  ASSERT_TRUE(m_requests.WaitFor(1002, 2));
  ASSERT_EQ(m_client->Logout(), S_OK);
  EXPECT_EQ(m_albums->Sessions().Count(), 0u);
  // Three intervals would bring further refreshes from a living worker. Their absence cannot be
  // waited for, so the count below means something only because Logout returns after the worker
  // has ended.
  m_clientClock.Advance(3 * kKeepAliveInterval);
  EXPECT_EQ(m_requests.Count(1002), 2u) << "log-out ends the worker before it returns";
  EXPECT_EQ(m_requests.Count(1001), 1u);
}

}  // namespace
