/*
 * Drives the folder, album and account requests of the service over one logged-in session and
 * checks answers and error codes. The fixture's helpers create folders and albums and hand back
 * their ids, which the tests put into later requests. Changes are mostly confirmed by reading the
 * folder tree again, so a request has to alter what is stored and not just answer well.
 */
#include <gtest/gtest.h>

#include "localservice/Credentials.h"
#include "localservice/ServiceHarness.h"

namespace localservice::testing {
namespace {

class LocalServiceFolders : public ::testing::Test {
 protected:
  // Positions start at 1. The name goes into the XML as it stands, so a caller escapes special
  // characters itself.
  std::string CreateFolder(const std::string& name, int position = 1) {
    const Answer answer = harness.Call(2100, "1.0",
                                       "<name>" + name + "</name><description>about " + name +
                                           "</description><position>" + std::to_string(position) + "</position>",
                                       session);
    EXPECT_EQ(answer.Error(), 0) << answer.Body();
    return answer.Text("/zem/response/folder/@id");
  }
  // The folder id has to come from an earlier answer. The returned media type is checked as well,
  // so a test can rely on the album having the type it asked for.
  std::string CreateAlbum(const std::string& folder, const std::string& name, const std::string& type,
                          int position = 1) {
    const Answer answer = harness.Call(2200, "1.2",
                                       "<media_type>" + type + "</media_type><name>" + name +
                                           "</name><printable>true</printable><description>d</description><folder id=\"" +
                                           folder + "\"/><position>" + std::to_string(position) + "</position>",
                                       session);
    EXPECT_EQ(answer.Error(), 0) << answer.Body();
    EXPECT_EQ(answer.Text("/zem/response/album/media_type"), type);
    return answer.Text("/zem/response/album/@id");
  }
  Answer Tree() { return harness.Call(2000, "1.1", "", session); }

  Harness harness;
  // Declared after the harness because members are initialised in that order and the login needs
  // the running service.
  std::string session = harness.Login();
};

// "Urlaub" goes to position 2, behind the default folder "Alben". "Familie" then takes position 1
// and pushes both back, which gives Familie, Alben, Urlaub.
TEST_F(LocalServiceFolders, TreeHoldsFoldersWithTheirAlbumsInOrder) {
  const std::string holidays = CreateFolder("Urlaub", 2);
  const std::string family = CreateFolder("Familie", 1);
  CreateAlbum(holidays, "Meer", "image");
  CreateAlbum(holidays, "Berge", "mixed", 2);
  const Answer tree = Tree();
  ASSERT_EQ(tree.Count("/zem/response/folder"), 3);
  EXPECT_EQ(tree.Text("/zem/response/folder[1]/@id"), family);
  EXPECT_EQ(tree.Text("/zem/response/folder[2]/name"), "Alben");
  EXPECT_EQ(tree.Text("/zem/response/folder[2]/default"), "true");
  EXPECT_EQ(tree.Text("/zem/response/folder[3]/@id"), holidays);
  EXPECT_EQ(tree.Text("/zem/response/folder[3]/description"), "about Urlaub");
  EXPECT_EQ(tree.Text("/zem/response/folder[3]/album[1]/name"), "Meer");
  EXPECT_EQ(tree.Text("/zem/response/folder[3]/album[1]/media_type"), "image");
  EXPECT_EQ(tree.Text("/zem/response/folder[3]/album[2]/media_type"), "mixed");
  EXPECT_EQ(tree.Count("/zem/response/folder[1]/album"), 0);
}

TEST_F(LocalServiceFolders, SetFolderAndAlbumAnswerWhatIsStored) {
  const std::string folder = CreateFolder("Alt");
  Answer answer = harness.Call(2101, "1.0", "<folder id=\"" + folder + "\"><name>Neu &amp; gut</name></folder>", session);
  EXPECT_EQ(answer.Error(), 0);
  EXPECT_EQ(answer.Text("/zem/response/folder/name"), "Neu & gut");
  // The request left the description out, so the old one has to stay.
  EXPECT_EQ(answer.Text("/zem/response/folder/description"), "about Alt");
  const std::string album = CreateAlbum(folder, "A", "video");
  answer = harness.Call(2201, "1.1",
                        "<album id=\"" + album + "\"><name>B</name><printable>false</printable>"
                        "<description>neu</description></album>", session);
  EXPECT_EQ(answer.Text("/zem/response/album/name"), "B");
  EXPECT_EQ(answer.Text("/zem/response/album/description"), "neu");
  // Without an album id the request is malformed and gets 10012, not the code for an unknown
  // album.
  EXPECT_EQ(harness.Call(2201, "1.1", "<name>B</name><printable>true</printable>", session).Error(), 10012);
}

// The folders start as Alben, Eins, Zwei. Moving Zwei to position 1 gives Zwei, Alben, Eins, so
// Eins is third although it was not named.
TEST_F(LocalServiceFolders, MovesReorderFoldersAndAlbums) {
  const std::string first = CreateFolder("Eins", 2);
  const std::string second = CreateFolder("Zwei", 3);
  EXPECT_EQ(harness.Call(2102, "1.0", "<folder id=\"" + second + "\"><position>1</position></folder>", session).Error(),
            0);
  Answer tree = Tree();
  EXPECT_EQ(tree.Text("/zem/response/folder[1]/@id"), second);
  EXPECT_EQ(tree.Text("/zem/response/folder[3]/@id"), first);
  const std::string a = CreateAlbum(first, "a", "image");
  const std::string b = CreateAlbum(first, "b", "image", 2);
  // An album move names the target folder as well as the position, and the album leaves its old
  // folder.
  EXPECT_EQ(harness.Call(2202, "1.0",
                         "<album id=\"" + a + "\"><folder id=\"" + second + "\"/><position>1</position></album>",
                         session)
                .Error(),
            0);
  tree = Tree();
  EXPECT_EQ(tree.Text("/zem/response/folder[@id='" + second + "']/album/@id"), a);
  EXPECT_EQ(tree.Text("/zem/response/folder[@id='" + first + "']/album/@id"), b);
  // Position 0 lies below the first valid position and is refused.
  EXPECT_EQ(harness.Call(2102, "1.0", "<folder id=\"" + first + "\"><position>0</position></folder>", session).Error(),
            10012);
}

TEST_F(LocalServiceFolders, DeletingKeepsWhatStillHoldsSomething) {
  const std::string folder = CreateFolder("Voll");
  const std::string album = CreateAlbum(folder, "a", "image");
  const std::string defaultFolder = Tree().Text("//folder[default='true']/@id");
  // The default folder has its own code, 10031, while a folder that still holds an album gives
  // 10030.
  EXPECT_EQ(harness.Call(2103, "1.0", "<folder id=\"" + defaultFolder + "\"/>", session).Error(), 10031);
  EXPECT_EQ(harness.Call(2103, "1.0", "<folder id=\"" + folder + "\"/>", session).Error(), 10030);
  const int64_t media = harness.AddMedia(session, "p.jpg", "image", "jpeg bytes");
  ASSERT_NE(media, 0);
  ASSERT_EQ(harness.Call(4400, "1.0",
                         "<new_album id=\"" + album + "\"/><media id=\"" + std::to_string(media) + "\"/>", session)
                .Error(),
            0);
  // Unlike a folder, an album may be deleted while it holds something. Once it is gone the folder
  // is empty and can be deleted too, which leaves the default folder.
  EXPECT_EQ(harness.Call(2203, "1.0", "<album id=\"" + album + "\"/>", session).Error(), 0);
  EXPECT_EQ(harness.Call(2103, "1.0", "<folder id=\"" + folder + "\"/>", session).Error(), 0);
  EXPECT_EQ(Tree().Count("/zem/response/folder"), 1);
  // The album's media went back to the archive.
  const Answer archive = harness.Call(4080, "1.0", "<items from=\"1\" count=\"100\"/>", session);
  EXPECT_EQ(archive.Text("/zem/response/media/@id"), std::to_string(media));
}

TEST_F(LocalServiceFolders, UnknownIdsAndOtherAccountsAreNotFound) {
  const std::string folder = CreateFolder("Meins");
  const std::string album = CreateAlbum(folder, "a", "image");
  harness.service->Store().SetUser("bert", "pw", 100, 100);
  const std::string other = harness.Login("bert", "pw");
  // The second account names ids that exist but belong to the first one. It gets the same "not
  // found" codes as for an id that does not exist: 10008 for folders, 10007 for albums and 10009
  // for media. Apart from the id the contents are complete, since a missing element would give
  // 10012 instead.
  struct Case {
    int id;
    const char* version;
    std::string content;
    int error;
  } cases[] = {
      {2101, "1.0", "<folder id=\"" + folder + "\"><name>x</name></folder>", 10008},
      {2102, "1.0", "<folder id=\"" + folder + "\"><position>1</position></folder>", 10008},
      {2103, "1.0", "<folder id=\"" + folder + "\"/>", 10008},
      {2200, "1.2", "<media_type>image</media_type><name>x</name><printable>true</printable><description/>"
                    "<folder id=\"" + folder + "\"/><position>1</position>", 10008},
      {2020, "1.2", "<album id=\"" + album + "\"/>", 10007},
      {2201, "1.1", "<album id=\"" + album + "\"><name>x</name><printable>true</printable></album>", 10007},
      {2203, "1.0", "<album id=\"" + album + "\"/>", 10007},
      {2205, "1.0", "<album id=\"" + album + "\"><audio_background>true</audio_background></album>", 10007},
      {8532, "1.0", "<partner>p</partner><album id=\"" + album + "\"/>", 10007},
      {4000, "1.3", "<media id=\"12345\"/>", 10009},
      {4001, "1.2", "<media id=\"12345\"><media_quality>web</media_quality></media>", 10009},
      {4410, "1.0", "<media id=\"12345\"/>", 10009},
      {4413, "1.0", "<media class_id=\"nope\"/>", 10009},
  };
  for (const Case& c : cases) EXPECT_EQ(harness.Call(c.id, c.version, c.content, other).Error(), c.error) << c.id;
  // The first account's album is still there after the foreign delete requests.
  EXPECT_EQ(Tree().Text("//album/@id"), album);
}

TEST_F(LocalServiceFolders, NamesAndTypesAreChecked) {
  const std::string folder = CreateFolder("F");
  // A name of 30 characters is just over the limit, and the type is compared with regard to case.
  // Bad names give 10012 and bad types 10034.
  struct Case {
    const char* what;
    std::string name;
    std::string type;
    int error;
  } cases[] = {
      {"empty name", "", "image", 10012},
      {"name of 30 characters", std::string(30, 'n'), "image", 10012},
      {"control character", "a&#x7F;b", "image", 10012},
      {"unknown type", "ok", "picture", 10034},
      {"type in capitals", "ok", "Image", 10034},
  };
  for (const Case& c : cases) {
    const Answer answer = harness.Call(2200, "1.2",
                                       "<media_type>" + c.type + "</media_type><name>" + c.name +
                                           "</name><printable>true</printable><description/><folder id=\"" + folder +
                                           "\"/><position>1</position>",
                                       session);
    EXPECT_EQ(answer.Error(), c.error) << c.what;
  }
  // 29 characters, some of them outside ASCII, fit.
  EXPECT_EQ(CreateAlbum(folder, std::string(27, 'a') + "\xC3\xA4\xC3\xB6", "audio").empty(), false);
  // The one album is the valid one; the refused requests created nothing.
  EXPECT_EQ(Tree().Count("//album"), 1);
}

TEST_F(LocalServiceFolders, AccountRequestsAnswerLimitsWebsiteAndExportCode) {
  // The markup in the name is escaped for the request, so the stored name holds real angle
  // brackets. These have to be escaped again in the export code below.
  const std::string album = CreateAlbum(CreateFolder("F"), "Sch\xC3\xB6n &lt;1&gt;", "image");
  ASSERT_NE(harness.AddMedia(session, "a.jpg", "image", std::string(1000, 'x')), 0);
  Answer answer = harness.Call(6001, "1.0", "", session);
  EXPECT_EQ(answer.Text("/zem/response/limit/space/max"), std::to_string(Harness::kSpace));
  // The upload of 1000 bytes counts as used space but not as traffic.
  EXPECT_EQ(answer.Text("/zem/response/limit/space/used"), "1000");
  EXPECT_EQ(answer.Text("/zem/response/limit/traffic/used"), "0");
  answer = harness.Call(8713, "1.0", "", session);
  EXPECT_EQ(answer.Text("/zem/response/website/type"), "html");
  answer = harness.Call(9500, "1.0", "", session);
  EXPECT_EQ(answer.Text("/zem/response/user/login_name"), "anna");
  EXPECT_NE(answer.Text("/zem/response/user/website").find("/website/"), std::string::npos);
  answer = harness.Call(8532, "1.0", "<partner>yelb_f_myspace</partner><album id=\"" + album + "\"/>", session);
  // The code travels as Base64, and the decoder gives an empty result for text it cannot read.
  const auto html = DecodeBase64(answer.Text("/zem/response/html_code"));
  ASSERT_TRUE(html);
  // Characters outside ASCII and markup characters appear as decimal references: the umlaut is
  // 246, "<" is 60 and ">" is 62.
  EXPECT_NE(html->find("#album-" + album + "\">Sch&#246;n &#60;1&#62;</a>"), std::string::npos) << *html;
  // The partner is required even when the album exists.
  EXPECT_EQ(harness.Call(8532, "1.0", "<album id=\"" + album + "\"/>", session).Error(), 10012);
}

TEST_F(LocalServiceFolders, AlbumPropertyTakesAFlag) {
  const std::string album = CreateAlbum(CreateFolder("F"), "a", "mixed");
  EXPECT_EQ(harness.Call(2205, "1.0", "<album id=\"" + album + "\"><audio_background>true</audio_background></album>",
                         session)
                .Error(),
            0);
  // The flag has to be spelled as a boolean such as "true"; "yes" is refused and not read as
  // false.
  EXPECT_EQ(harness.Call(2205, "1.0", "<album id=\"" + album + "\"><audio_background>yes</audio_background></album>",
                         session)
                .Error(),
            10012);
}

}  // namespace
}  // namespace localservice::testing
