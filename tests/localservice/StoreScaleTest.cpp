// The store with many records: seeding in one transaction, archive pages that cost the same per item however large
// the archive is and still see every change between them, and the observer of the requests a service answers.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "localservice/AlbumStore.h"
#include "localservice/RequestObserver.h"
#include "localservice/ServiceFault.h"
#include "localservice/ServiceHarness.h"

namespace localservice::testing {
namespace {

// Makes valid records named by index, bild0.jpg onwards, at 10 bytes each, so expected names and
// space follow from the count. The ids are left for the store to assign.
std::vector<MediaRecord> Pictures(size_t count) {
  std::vector<MediaRecord> media(count);
  for (size_t i = 0; i < count; ++i) {
    media[i].name = "bild" + std::to_string(i) + ".jpg";
    media[i].mediaType = "image";
    media[i].fileSize = 10;
  }
  return media;
}

std::vector<int64_t> IdsOf(const std::vector<MediaRecord>& media) {
  std::vector<int64_t> ids;
  for (const MediaRecord& item : media) ids.push_back(item.id);
  return ids;
}

// Turns a ServiceFault into its id and a normal return into 0. Other exceptions pass through and
// fail the test.
int ErrorOf(const std::function<void()>& call) {
  try {
    call();
  } catch (const ServiceFault& fault) {
    return fault.Id();
  }
  return 0;
}

// Reads the whole archive page by page as the archive request does: its size, then the page.
std::vector<int64_t> WalkArchive(AlbumStore& store, int64_t user) {
  std::vector<int64_t> ids;
  // Positions start at 1: 250 items are read from 1, 101 and 201, the last page holding 50. The
  // size is asked again before each page, so its cost is part of what the scaling test measures.
  for (int64_t from = 1; from <= store.ArchiveCount(user); from += 100) {
    const std::vector<int64_t> page = IdsOf(store.ArchivePage(user, from, 100));
    ids.insert(ids.end(), page.begin(), page.end());
  }
  return ids;
}

class StoreScaleTest : public ::testing::Test {
 protected:
  // The order of these members matters. The store opens in the folder and the account is created
  // in the store, each while the one before it exists; destruction runs in reverse, so the store
  // closes before the folder is removed.
  ScratchFolder m_data;
  AlbumStore m_store{m_data.Path()};
  const int64_t m_user = m_store.SetUser("anna", "pw", 1'000'000'000, 1'000'000'000);
};

TEST_F(StoreScaleTest, SeededAlbumsFollowTheFoldersAlbumsInOrder) {
  // Relies on SetUser giving a new account at least one folder.
  const int64_t folder = m_store.Folders(m_user).front().id;
  AlbumRecord first;
  first.folderId = folder;
  first.name = "Zuerst";
  first.mediaType = "image";
  first.position = 1;
  m_store.CreateAlbum(m_user, first);
  // The copies also carry position 1, yet they are expected behind "Zuerst" in the order given:
  // seeding appends and does not place them by that field.
  std::vector<AlbumRecord> albums(3, first);
  albums[0].name = "Eins";
  albums[1].name = "Zwei";
  albums[2].name = "Drei";
  albums[2].mediaType = "mixed";
  const std::vector<int64_t> ids = m_store.SeedAlbums(m_user, albums);
  ASSERT_EQ(ids.size(), 3u);
  std::vector<std::string> names;
  for (const AlbumRecord& album : m_store.Albums(m_user, folder)) names.push_back(album.name);
  EXPECT_EQ(names, (std::vector<std::string>{"Zuerst", "Eins", "Zwei", "Drei"}));
  // Ids come back in input order, so ids[2] must be "Drei", the one album with another type.
  EXPECT_EQ(m_store.Album(m_user, ids[2]).mediaType, "mixed");
}

TEST_F(StoreScaleTest, SeedingWithOneBadRecordRecordsNothing) {
  const int64_t folder = m_store.Folders(m_user).front().id;
  const int64_t other = m_store.SetUser("bert", "pw", 1000, 1000);
  AlbumRecord album;
  album.folderId = folder;
  album.name = "Gut";
  album.mediaType = "image";
  // The good record comes first and the spoiled one second. Seeding that kept records as it went
  // would leave the first behind, which the checks below would find.
  const auto withAlbum = [&](const std::function<void(AlbumRecord&)>& spoil) {
    std::vector<AlbumRecord> albums(2, album);
    spoil(albums[1]);
    return albums;
  };
  const auto withItem = [&](const std::function<void(MediaRecord&)>& spoil) {
    std::vector<MediaRecord> media = Pictures(2);
    spoil(media[1]);
    return media;
  };
  struct Case {
    const char* what;
    std::function<void()> seed;
    int error;
  };
  // In the first case the records are good but the folder belongs to another account; in the last
  // the picture is good but the account does not exist. The others spoil one field.
  const Case cases[] = {
      {"a folder of another account",
       [&] { m_store.SeedAlbums(other, withAlbum([](AlbumRecord&) {})); }, kFolderNotFound},
      {"an unknown album type", [&] { m_store.SeedAlbums(m_user, withAlbum([](AlbumRecord& a) { a.mediaType = "odd"; })); },
       kUnknownFileType},
      {"an album name of 30 characters",
       [&] { m_store.SeedAlbums(m_user, withAlbum([](AlbumRecord& a) { a.name = std::string(30, 'a'); })); },
       kParameterError},
      {"an empty album name", [&] { m_store.SeedAlbums(m_user, withAlbum([](AlbumRecord& a) { a.name.clear(); })); },
       kParameterError},
      {"an unknown media type", [&] { m_store.SeedArchive(m_user, withItem([](MediaRecord& m) { m.mediaType = ""; })); },
       kUnknownFileType},
      {"a control character in a description",
       [&] { m_store.SeedArchive(m_user, withItem([](MediaRecord& m) { m.description = "a\x01"; })); },
       kParameterError},
      {"a negative size", [&] { m_store.SeedArchive(m_user, withItem([](MediaRecord& m) { m.fileSize = -1; })); },
       kParameterError},
      {"an unknown account", [&] { m_store.SeedArchive(m_user + 100, Pictures(1)); }, kUserNotFound},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ErrorOf(c.seed), c.error) << c.what;
    // Checked after each case, so a leftover is reported under the case that caused it.
    EXPECT_TRUE(m_store.Albums(m_user, folder).empty()) << c.what;
    EXPECT_EQ(m_store.ArchiveCount(m_user), 0) << c.what;
  }
}

TEST_F(StoreScaleTest, SeededMediaAreTheArchiveInOrder) {
  const std::vector<int64_t> ids = m_store.SeedArchive(m_user, Pictures(250));
  EXPECT_EQ(WalkArchive(m_store, m_user), ids);
  EXPECT_EQ(m_store.Media(m_user, ids[7]).name, "bild7.jpg");
  // 250 pictures of 10 bytes each.
  EXPECT_EQ(m_store.SpaceUsed(m_user), 2500);
}

TEST_F(StoreScaleTest, ReadingTheArchiveInPagesCostsTheSameWorkPerItemAtAnySize) {
  // Builds a separate store for each size and returns the database steps spent per item read.
  // Counting steps instead of time keeps the result independent of the machine's speed.
  const auto workPerItem = [](size_t items) {
    ScratchFolder data;
    AlbumStore store(data.Path());
    const int64_t user = store.SetUser("anna", "pw", 1'000'000'000, 1'000'000'000);
    store.SeedArchive(user, Pictures(items));
    // Taken after seeding, so the cost of writing the records is left out.
    const int64_t before = store.DatabaseSteps();
    EXPECT_EQ(WalkArchive(store, user).size(), items);
    return static_cast<double>(store.DatabaseSteps() - before) / static_cast<double>(items);
  };
  const double small = workPerItem(2'000);
  const double large = workPerItem(20'000);
  // Pages that stepped over all earlier items would fail clearly: with 100 per page, the average
  // skipped before a page grows from 950 at 2,000 items to 9,950 at 20,000. The factor 1.2 leaves
  // room for small differences.
  EXPECT_LT(large, small * 1.2) << "steps per item: " << small << " for 2,000 items, " << large << " for 20,000";
}

TEST_F(StoreScaleTest, APageAfterAChangeSeesTheChange) {
  const std::vector<int64_t> ids = m_store.SeedArchive(m_user, Pictures(300));
  const int64_t other = m_store.SetUser("bert", "pw", 1000, 1000);
  const std::vector<int64_t> theirs = m_store.SeedArchive(other, Pictures(150));
  // Position p holds ids[p - 1], so the page from 1 ends with ids[99]. The reads that follow
  // switch accounts and repeat a page, so a remembered reading place must not leak into them.
  ASSERT_EQ(IdsOf(m_store.ArchivePage(m_user, 1, 100)).back(), ids[99]);
  EXPECT_EQ(IdsOf(m_store.ArchivePage(other, 101, 100)).front(), theirs[100]) << "each account has its own place";
  EXPECT_EQ(IdsOf(m_store.ArchivePage(m_user, 1, 100)).back(), ids[99]) << "a page asked again";
  // Removes position 50. What stood at 102, ids[101], moves up to 101 and must open the next page;
  // a place remembered from before the deletion would give the wrong item.
  m_store.DeleteMedia(m_user, ids[49]);
  const std::vector<int64_t> after = IdsOf(m_store.ArchivePage(m_user, 101, 100));
  EXPECT_EQ(after.front(), ids[101]) << "the items behind the deleted one moved up";
  EXPECT_EQ(m_store.ArchiveCount(m_user), 299);
  const std::vector<int64_t> seededLater = m_store.SeedArchive(m_user, Pictures(1));
  EXPECT_EQ(m_store.ArchiveCount(m_user), 300);
  // 299 items plus the new one make 300, so the page from 201 is full and ends with the new item.
  EXPECT_EQ(IdsOf(m_store.ArchivePage(m_user, 201, 100)).back(), seededLater.front());
}

TEST(LocalServiceObserver, CountsAnsweredRequestsByKindAndRunsTheHookBeforeTheSessionCheck) {
  // Declared before the harness so that it outlives the service that points to it.
  RequestObserver observer;
  Harness harness;
  ServiceOptions options;
  options.dataFolder = harness.data.Path();
  options.clock = &harness.clock;
  options.observer = &observer;
  // The harness's service has no observer, so it is replaced by one over the same folder and
  // clock. The old one is released before the new one opens the folder; the account is still in
  // the store, which is why Login works without SetUser.
  harness.service.reset();
  harness.service = std::make_unique<AlbumService>(options);
  harness.service->Start();
  const std::string session = harness.Login();
  std::vector<size_t> taken;
  // The hook receives the running count for its kind, the current request included. On the second
  // it moves the clock an hour ahead, past the idle limit, so that request can be refused only if
  // the hook runs before the session check.
  observer.OnRequest(6001, [&](size_t count) {
    taken.push_back(count);
    if (count == 2) harness.clock.Advance(std::chrono::hours(1));
  });
  EXPECT_EQ(harness.Call(6001, "1.0", "", session).Error(), 0);
  EXPECT_EQ(harness.Call(6001, "1.0", "", session).Error(), 10005) << "the hook closed the session first";
  // Passing nullptr removes the hook. The third request is still counted, but taken stays at 1 and
  // 2.
  observer.OnRequest(6001, nullptr);
  EXPECT_EQ(harness.Call(6001, "1.0", "", session).Error(), 10005);
  EXPECT_EQ(taken, (std::vector<size_t>{1, 2}));
  EXPECT_EQ(observer.Count(6001), 3u) << "refusals count";
  EXPECT_EQ(observer.Count(1000), 1u);
  EXPECT_EQ(observer.Count(2000), 0u);
  // With a zero timeout WaitFor just reports whether the count has been reached.
  EXPECT_TRUE(observer.WaitFor(6001, 3, std::chrono::milliseconds(0)));
  EXPECT_FALSE(observer.WaitFor(2000, 1, std::chrono::milliseconds(0)));
}

}  // namespace
}  // namespace localservice::testing
