/*
 * Checks what the store keeps on disk and what it does not, by closing and reopening it over the
 * same data folder. Folders and media must survive a restart, sessions must not, and files without
 * a record must be gone. The last test covers the space limit between announcing an upload and
 * recording it.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "localservice/AlbumStore.h"
#include "localservice/ServiceHarness.h"

namespace localservice::testing {
namespace {

TEST(LocalServiceStore, EverythingStaysAcrossARestart) {
  Harness harness;
  std::string session = harness.Login();
  ASSERT_EQ(harness.Call(2100, "1.0", "<name>Bleibt</name><description/><position>1</position>", session).Error(), 0);
  const int64_t media = harness.AddMedia(session, "a.jpg", "image", "bytes of a");
  ASSERT_NE(media, 0);
  // The old service has to be gone before another opens the same data folder. The port may change,
  // but Harness asks the current service for it on each call.
  harness.service.reset();
  ServiceOptions options;
  options.dataFolder = harness.data.Path();
  options.clock = &harness.clock;
  harness.service = std::make_unique<AlbumService>(options);
  harness.service->Start();
  // Sessions live in the running service only.
  EXPECT_EQ(harness.Call(2000, "1.1", "", session).Error(), 10005);
  session = harness.Login();
  // XPath counts from 1, so this is the first folder, where position 1 in the creating request put
  // it.
  EXPECT_EQ(harness.Call(2000, "1.1", "", session).Text("/zem/response/folder[1]/name"), "Bleibt");
  const std::string url = harness.Call(4001, "1.2",
                                       "<media id=\"" + std::to_string(media) +
                                           "\"><media_quality>original</media_quality></media>",
                                       session)
                              .Text("//url");
  const auto download = harness.Client().Get(PathOf(url).c_str());
  ASSERT_TRUE(download);
  EXPECT_EQ(download->body, "bytes of a");
}

TEST(LocalServiceStore, OpeningSweepsWhatAKilledServiceLeftBehind) {
  ScratchFolder data;
  int64_t kept = 0;
  {
    AlbumStore store(data.Path());
    const int64_t user = store.SetUser("anna", "pw", 1000, 1000);
    // The temporary stream closes at the end of the statement, so the 8 bytes are on disk before
    // AddMedia records them.
    std::ofstream(store.IncomingFolder() / "upload.part") << "received";
    kept = store.AddMedia(user, NewMedia{"a.jpg", "", "image", store.IncomingFolder() / "upload.part", 8}).id;
    std::ofstream(store.IncomingFolder() / "half.part") << "half";
    // Puts a file where the next id's media would lie, without a record for it, as a stop between
    // renaming and recording would.
    std::ofstream(store.MediaFile(kept + 1)) << "renamed, never recorded";
  }
  // The block above has closed the first store; opening again is what triggers the sweep.
  AlbumStore reopened(data.Path());
  EXPECT_TRUE(std::filesystem::is_empty(reopened.IncomingFolder()));
  EXPECT_FALSE(std::filesystem::exists(reopened.MediaFile(kept + 1)));
  // The recorded file must survive the sweep with its 8 bytes.
  EXPECT_EQ(std::filesystem::file_size(reopened.MediaFile(kept)), 8u);
}

TEST(LocalServiceStore, SpaceIsCheckedAgainWhenAnUploadIsRecorded) {
  Harness harness;
  // With 150 bytes of space, one file of 100 fits and a second would bring the total to 200.
  harness.service->Store().SetUser("bert", "pw", 150, 1000);
  const std::string session = harness.Login("bert", "pw");
  const auto announce = [&] {
    return PathOf(harness
                      .Call(4600, "1.0",
                            "<upload><name>a.jpg</name><description/><media_type>image</media_type>"
                            "<filename>a.jpg</filename><filesize>100</filesize></upload>",
                            session)
                      .Text("/zem/response/upload/url"));
  };
  // Both announcements fit while nothing is stored; only the first upload does.
  const std::string first = announce();
  // Must be announced before the first upload is sent; afterwards the announcement itself would
  // meet the used space and the later check would not be reached.
  const std::string second = announce();
  const httplib::MultipartFormDataItems file = {{"userfile", std::string(100, 'x'), "a.jpg", "image/jpeg"}};
  const auto accepted = harness.Client().Post(first.c_str(), file);
  ASSERT_TRUE(accepted);
  EXPECT_NE(Answer(accepted->body).Text("/media"), "");
  const auto refused = harness.Client().Post(second.c_str(), file);
  ASSERT_TRUE(refused);
  EXPECT_EQ(Answer(refused->body).Text("/error"), "10036");
  // The refused upload adds nothing to the used space.
  EXPECT_EQ(harness.Call(6001, "1.0", "", session).Text("//space/used"), "100");
}

}  // namespace
}  // namespace localservice::testing
