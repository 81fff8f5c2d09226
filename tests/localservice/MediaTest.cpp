/*
 * Follows media through the service: announcing and sending an upload, reading details,
 * downloading whole files and ranges, sorting into albums and deleting. An upload takes two steps,
 * a request that returns an address and a form post to that address; a download likewise asks for
 * an address first. The tests compare the answers with the bytes sent, the archive list and the
 * account's used space. Several also look into the data folder to see that no file is left over.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "localservice/ServiceHarness.h"

namespace localservice::testing {
namespace {

// Makes repeatable data in which the i / 7 term breaks the period of 256: byte 0 is 0, while byte
// 256 is 36. A range cut at a wrong offset therefore does not match by chance.
std::string Bytes(size_t count) {
  std::string bytes(count, '\0');
  for (size_t i = 0; i < count; ++i) bytes[i] = static_cast<char>((i * 131 + i / 7) & 0xFF);
  return bytes;
}

class LocalServiceMedia : public ::testing::Test {
 protected:
  // These tests create no folder, so the id read from the tree is that of the account's default
  // folder. The type serves as the album's name too.
  std::string Album(const std::string& type) {
    const std::string folder = harness.Call(2000, "1.1", "", session).Text("/zem/response/folder/@id");
    return harness.Call(2200, "1.2",
                        "<media_type>" + type + "</media_type><name>" + type +
                            "</name><printable>true</printable><description/><folder id=\"" + folder +
                            "\"/><position>1</position>",
                        session)
        .Text("/zem/response/album/@id");
  }
  std::string Url(int64_t media, const std::string& quality) {
    return harness.Call(4001, "1.2",
                        "<media id=\"" + std::to_string(media) + "\"><media_quality>" + quality +
                            "</media_quality></media>",
                        session)
        .Text("/zem/response/media/url");
  }
  // Returns the error code, 0 for success. Without a source the old_album element is left out,
  // which is how a medium leaves the archive; "0" as the target puts it back there.
  int Move(int64_t media, const std::string& to, const std::string& from = "") {
    return harness
        .Call(4400, "1.0",
              "<new_album id=\"" + to + "\"/>" + (from.empty() ? "" : "<old_album id=\"" + from + "\"/>") +
                  "<media id=\"" + std::to_string(media) + "\"/>",
              session)
        .Error();
  }
  // Reads the ids in album order. XPath positions start at 1, and an album's sound is a separate
  // element that does not appear in this list.
  std::vector<std::string> AlbumMediaIds(const std::string& album) {
    const Answer content = harness.Call(2020, "1.2", "<album id=\"" + album + "\"/>", session);
    std::vector<std::string> ids;
    for (int i = 1; i <= content.Count("/zem/response/album/media"); ++i) {
      ids.push_back(content.Text("/zem/response/album/media[" + std::to_string(i) + "]/@id"));
    }
    return ids;
  }

  Harness harness;
  // The login needs the harness, so this member has to stay below it.
  std::string session = harness.Login();
};

TEST_F(LocalServiceMedia, UploadedFileComesBackWholeAndInRanges) {
  const std::string bytes = Bytes(300'000);
  const Answer uploaded(harness.Upload(session, "Strand.jpg", "image", bytes));
  const std::string id = uploaded.Text("/media");
  ASSERT_FALSE(id.empty()) << uploaded.Body();
  EXPECT_EQ(uploaded.Count("/error"), 0);
  const std::string url = Url(std::stoll(id), "original");
  ASSERT_FALSE(url.empty());
  // The download address ends in the name of the uploaded file.
  EXPECT_EQ(url.substr(url.rfind('/')), "/Strand.jpg");
  auto whole = harness.Client().Get(PathOf(url).c_str());
  ASSERT_TRUE(whole);
  EXPECT_EQ(whole->status, 200);
  EXPECT_EQ(whole->body, bytes);
  EXPECT_TRUE(whole->has_header("Last-Modified"));
  // The file has 300,000 bytes, numbered 0 to 299,999. An end past the file is cut, so
  // 299990-400000 gives ten bytes, and a suffix longer than the file gives all of it. A start at
  // 300,000 or a suffix of zero bytes has nothing to send and gets 416. Several ranges at once are
  // answered with the whole file and status 200.
  struct Case {
    const char* range;
    int status;
    size_t offset;
    size_t length;
  } cases[] = {
      {"bytes=1000-1999", 206, 1000, 1000},
      {"bytes=299000-", 206, 299000, 1000},
      {"bytes=-10", 206, 299990, 10},
      {"bytes=299990-400000", 206, 299990, 10},
      {"bytes=-400000", 206, 0, 300000},
      {"bytes=300000-", 416, 0, 0},
      {"bytes=-0", 416, 0, 0},
      {"bytes=0-9,20-29", 200, 0, 300000},
  };
  for (const Case& c : cases) {
    const auto part = harness.Client().Get(PathOf(url).c_str(), {{"Range", c.range}});
    ASSERT_TRUE(part) << c.range;
    EXPECT_EQ(part->status, c.status) << c.range;
    if (c.status == 200) {
      EXPECT_EQ(part->body, bytes) << c.range;
    }
    // For 416 the status alone is checked.
    if (c.status != 206) continue;
    EXPECT_EQ(part->body, bytes.substr(c.offset, c.length)) << c.range;
    // The last position is inclusive: offset 1000 with length 1000 reads "bytes 1000-1999/300000".
    EXPECT_EQ(part->get_header_value("Content-Range"),
              "bytes " + std::to_string(c.offset) + "-" + std::to_string(c.offset + c.length - 1) + "/300000");
  }
  const auto head = harness.Client().Head(PathOf(url).c_str());
  ASSERT_TRUE(head);
  // A HEAD answer has no body but must still tell the full size.
  EXPECT_EQ(head->get_header_value("Content-Length"), "300000");
}

TEST_F(LocalServiceMedia, UploadBodyAsTheComponentWritesIt) {
  // The component's multipart body: one file part, and the closing boundary with nothing after it.
  const std::string bytes = Bytes(5000);
  // The announced size has to equal the 5000 bytes sent below, or the upload would be refused.
  const Answer prepared = harness.Call(4600, "1.0",
                                       "<upload><name>Bild.jpg</name><description/><media_type>image</media_type>"
                                       "<filename>Bild.jpg</filename><filesize>5000</filesize></upload>",
                                       session);
  const std::string boundary = "----RkBoundary7d93b2";
  // The body is put together by hand because the client library's form helper would write its own
  // boundary and ending.
  const std::string body = "--" + boundary +
                           "\r\nContent-Disposition: form-data; name=\"userfile\"; filename=\"Bild.jpg\"\r\n"
                           "Content-Type: application/octet-stream\r\n\r\n" +
                           bytes + "\r\n--" + boundary + "--";
  const auto result = harness.Client().Post(PathOf(prepared.Text("/zem/response/upload/url")).c_str(), body,
                                            ("multipart/form-data; boundary=" + boundary).c_str());
  ASSERT_TRUE(result);
  const std::string id = Answer(result->body).Text("/media");
  ASSERT_FALSE(id.empty()) << result->body;
  const auto download = harness.Client().Get(PathOf(Url(std::stoll(id), "original")).c_str());
  ASSERT_TRUE(download);
  EXPECT_EQ(download->body, bytes);
}

TEST_F(LocalServiceMedia, PrepareUploadChecksNamesSizesAndTypes) {
  // Each case spoils one value. Names that could lead out of a folder, control characters and
  // sizes that are not positive numbers give 10012. The type and space cases reach their own
  // codes, 10034 and 10036, although their name is empty, so an empty name does not stop a request
  // when a file name is given.
  struct Case {
    const char* what;
    std::string name;
    std::string fileName;
    std::string type;
    std::string size;
    int error;
  } cases[] = {
      {"parent folder", "", "..", "image", "10", 10012},
      {"this folder", ".", "a.jpg", "image", "10", 10012},
      {"path upwards", "../../etc/passwd", "a.jpg", "image", "10", 10012},
      {"path in the file name", "", "sub/a.jpg", "image", "10", 10012},
      {"backslash", "", "..\\a.jpg", "image", "10", 10012},
      {"drive", "", "C:a.jpg", "image", "10", 10012},
      {"control character", "", "a&#x7F;.jpg", "image", "10", 10012},
      {"no file name", "", "", "image", "10", 10012},
      {"name of 100 characters", std::string(100, 'n'), "a.jpg", "image", "10", 10012},
      {"size zero", "", "a.jpg", "image", "0", 10012},
      {"negative size", "", "a.jpg", "image", "-5", 10012},
      {"size with letters", "", "a.jpg", "image", "12kb", 10012},
      {"size beyond every cap", "", "a.jpg", "image", "99999999999999999999", 10012},
      {"more than the space left", "", "a.jpg", "image", std::to_string(Harness::kSpace + 1), 10036},
      {"unknown type", "", "a.jpg", "picture", "10", 10034},
  };
  for (const Case& c : cases) {
    const Answer answer = harness.Call(4600, "1.0",
                                       "<upload><name>" + c.name + "</name><description/><media_type>" + c.type +
                                           "</media_type><filename>" + c.fileName + "</filename><filesize>" + c.size +
                                           "</filesize></upload>",
                                       session);
    EXPECT_EQ(answer.Error(), c.error) << c.what;
  }
  // No refused request may leave an entry in the archive.
  EXPECT_EQ(harness.Call(4080, "1.0", "<items from=\"1\" count=\"100\"/>", session).Text("//items/@max"), "0");
}

TEST_F(LocalServiceMedia, UploadThatDiffersFromItsAnnouncementIsRefused) {
  // Announces a file of 100 bytes and returns the path to send it to. Each case needs a new one,
  // since a failed upload uses it up as well.
  const auto ticket = [&] {
    return PathOf(harness
                      .Call(4600, "1.0",
                            "<upload><name>a.mp3</name><description/><media_type>audio</media_type>"
                            "<filename>a.mp3</filename><filesize>100</filesize></upload>",
                            session)
                      .Text("/zem/response/upload/url"));
  };
  // One byte too few gives 10059 and one too many 10035. The two file parts add up to exactly 100
  // bytes and are refused all the same, so the number of parts is checked and not just the sum.
  struct Case {
    const char* what;
    httplib::MultipartFormDataItems items;
    std::string error;
  } cases[] = {
      {"fewer bytes", {{"userfile", Bytes(99), "a.mp3", "application/octet-stream"}}, "10059"},
      {"more bytes", {{"userfile", Bytes(101), "a.mp3", "application/octet-stream"}}, "10035"},
      {"no file part", {{"other", Bytes(100), "a.mp3", "application/octet-stream"}}, "10035"},
      {"two file parts",
       {{"userfile", Bytes(50), "a.mp3", "application/octet-stream"},
        {"userfile", Bytes(50), "b.mp3", "application/octet-stream"}},
       "10035"},
  };
  // Lives outside the loop so that the last ticket can be tried again below.
  std::string path;
  for (const Case& c : cases) {
    path = ticket();
    const auto result = harness.Client().Post(path.c_str(), c.items);
    ASSERT_TRUE(result) << c.what;
    EXPECT_EQ(Answer(result->body).Text("/error"), c.error) << c.what;
  }
  // A ticket serves once, and only a ticket the service gave.
  const auto again = harness.Client().Post(path.c_str(), httplib::MultipartFormDataItems{
                                                             {"userfile", Bytes(100), "a.mp3", "application/octet-stream"}});
  ASSERT_TRUE(again);
  EXPECT_EQ(Answer(again->body).Text("/error"), "10058");
  EXPECT_EQ(harness.Call(4080, "1.0", "<items from=\"1\" count=\"100\"/>", session).Text("//items/@max"), "0");
  // Neither the folder for unfinished uploads nor the one for stored media may keep a file.
  // is_empty throws when a folder does not exist, so both have to be there.
  EXPECT_TRUE(std::filesystem::is_empty(harness.data.Path() / "incoming"));
  EXPECT_TRUE(std::filesystem::is_empty(harness.data.Path() / "media"));
}

// The harness clock is moved two hours ahead, so the test does not wait. The four bytes match the
// announced size, which leaves the ticket's age as the reason; the code is the same as for a used
// ticket.
TEST_F(LocalServiceMedia, UploadTicketExpires) {
  const Answer prepared = harness.Call(4600, "1.0",
                                       "<upload><name>a.jpg</name><description/><media_type>image</media_type>"
                                       "<filename>a.jpg</filename><filesize>4</filesize></upload>",
                                       session);
  harness.clock.Advance(std::chrono::hours(2));
  const auto result = harness.Client().Post(
      PathOf(prepared.Text("/zem/response/upload/url")).c_str(),
      httplib::MultipartFormDataItems{{"userfile", "abcd", "a.jpg", "application/octet-stream"}});
  ASSERT_TRUE(result);
  EXPECT_EQ(Answer(result->body).Text("/error"), "10058");
}

TEST_F(LocalServiceMedia, DetailsByIdAndClassId) {
  const int64_t id = harness.AddMedia(session, "Film.wmv", "video", Bytes(2048));
  Answer detail = harness.Call(4000, "1.3", "<media id=\"" + std::to_string(id) + "\"/>", session);
  EXPECT_EQ(detail.Text("/zem/response/media/name"), "Film.wmv");
  EXPECT_EQ(detail.Text("/zem/response/media/media_type"), "video");
  EXPECT_EQ(detail.Text("/zem/response/media/filesize"), "2048");
  // The class id is a second key to the same medium, and the lookup by it has to lead back to the
  // numeric id.
  const std::string classId = detail.Text("/zem/response/media/@class_id");
  EXPECT_EQ(classId.size(), 32u);
  detail = harness.Call(4000, "1.3", "<media class_id=\"" + classId + "\"/>", session);
  EXPECT_EQ(detail.Text("/zem/response/media/@id"), std::to_string(id));
  // A request needs one of the two ids; without both it is malformed, not "not found".
  EXPECT_EQ(harness.Call(4000, "1.3", "<media/>", session).Error(), 10012);
  // "print" is no quality that can be downloaded, while the four in the loop below give an
  // address.
  EXPECT_EQ(harness.Call(4001, "1.2",
                         "<media id=\"" + std::to_string(id) + "\"><media_quality>print</media_quality></media>",
                         session)
                .Error(),
            10012);
  for (const char* quality : {"original", "preview", "web", "thumbnail"}) EXPECT_FALSE(Url(id, quality).empty());
}

TEST_F(LocalServiceMedia, DetailsGiveThePixelSizeOfPictures) {
  // The length 24 is given because the text holds zero bytes that would otherwise end it. The last
  // eight bytes are width and height, high byte first: 0x0280 is 640 and 0x01E0 is 480.
  const std::string png = std::string("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR\0\0\x02\x80\0\0\x01\xe0", 24) + "rest";
  // A segment that comes before the picture size, so the reader has to step over it. Its length
  // field of 16 counts itself but not the two marker bytes, which makes 18 in all.
  const std::string app0 = std::string("\xFF\xE0\0\x10JFIF\0\x01\x01\0\0\x01\0\x01\0\0", 18);
  // JPEG stores the height before the width: 0x00C8 is 200 and 0x0140 is 320.
  const std::string jpeg = std::string("\xFF\xD8", 2) + app0 + std::string("\xFF\xC0\0\x11\x08\0\xC8\x01\x40\x03", 10) +
                           "scan data";
  // Bytes that are no picture give 0 by 0 and no error. The last case sends a valid PNG as a video
  // and gets zeros too, so the announced type decides whether the size is read.
  struct Case {
    const char* name;
    const char* type;
    std::string bytes;
    const char* width;
    const char* height;
  } cases[] = {
      {"a.png", "image", png, "640", "480"},
      {"b.jpg", "image", jpeg, "320", "200"},
      {"c.jpg", "image", "not a picture", "0", "0"},
      {"d.wmv", "video", png, "0", "0"},
  };
  for (const Case& c : cases) {
    const int64_t id = harness.AddMedia(session, c.name, c.type, c.bytes);
    const Answer detail = harness.Call(4000, "1.3", "<media id=\"" + std::to_string(id) + "\"/>", session);
    EXPECT_EQ(detail.Text("/zem/response/media/width"), c.width) << c.name;
    EXPECT_EQ(detail.Text("/zem/response/media/height"), c.height) << c.name;
  }
}

TEST_F(LocalServiceMedia, MovingOrderingAndTheAlbumSound) {
  const std::string images = Album("image");
  const std::string videos = Album("video");
  const int64_t a = harness.AddMedia(session, "a.jpg", "image", "a");
  const int64_t b = harness.AddMedia(session, "b.jpg", "image", "b");
  const int64_t song = harness.AddMedia(session, "song.mp3", "audio", "s");
  EXPECT_EQ(Move(a, images), 0);
  EXPECT_EQ(Move(b, images), 0);
  // The medium is already in an album, so a move that names no source is refused with 10024.
  EXPECT_EQ(Move(a, images), 10024);
  // The named source must be the album that really holds the medium; here it is another one, which
  // gives 10023.
  EXPECT_EQ(Move(a, videos, videos), 10023);
  // A video album takes no audio file.
  EXPECT_EQ(Move(song, videos), 10012);
  EXPECT_EQ(AlbumMediaIds(images), (std::vector<std::string>{std::to_string(a), std::to_string(b)}));
  const std::string order = "<album id=\"" + images + "\"><media id=\"" + std::to_string(b) + "\"/><media id=\"" +
                            std::to_string(a) + "\"/></album>";
  EXPECT_EQ(harness.Call(4430, "1.0", order, session).Error(), 0);
  EXPECT_EQ(AlbumMediaIds(images), (std::vector<std::string>{std::to_string(b), std::to_string(a)}));
  // An order has to name all the media of the album; one of two is refused with 10023.
  EXPECT_EQ(harness.Call(4430, "1.0", "<album id=\"" + images + "\"><media id=\"" + std::to_string(a) + "\"/></album>",
                         session)
                .Error(),
            10023);
  const std::string sound = "<album id=\"" + images + "\"><media id=\"" + std::to_string(song) + "\"/></album>";
  EXPECT_EQ(harness.Call(4501, "1.0", sound, session).Error(), 0);
  const Answer content = harness.Call(2020, "1.2", "<album id=\"" + images + "\"/>", session);
  // The sound is kept beside the album's media, so their number stays at two.
  EXPECT_EQ(content.Text("/zem/response/album/sound/@id"), std::to_string(song));
  EXPECT_EQ(content.Count("/zem/response/album/media"), 2);
  // The client's order names the sound first, as its cache holds it.
  const std::string withSound = "<album id=\"" + images + "\"><media id=\"" + std::to_string(song) +
                                "\"/><media id=\"" + std::to_string(a) + "\"/><media id=\"" + std::to_string(b) +
                                "\"/></album>";
  EXPECT_EQ(harness.Call(4430, "1.0", withSound, session).Error(), 0);
  EXPECT_EQ(AlbumMediaIds(images), (std::vector<std::string>{std::to_string(a), std::to_string(b)}));
  // An image album may have a sound, a video album may not.
  EXPECT_EQ(harness.Call(4501, "1.0",
                         "<album id=\"" + videos + "\"><media id=\"" + std::to_string(song) + "\"/></album>", session)
                .Error(),
            10012);
  EXPECT_EQ(Move(a, "0", images), 0);
  EXPECT_EQ(harness.Call(4080, "1.0", "<items from=\"1\" count=\"100\"/>", session).Text("//media/@id"),
            std::to_string(a));
}

TEST_F(LocalServiceMedia, DeletedMediaAndTheirFilesAreGone) {
  const int64_t a = harness.AddMedia(session, "a.jpg", "image", "aaaa");
  const int64_t b = harness.AddMedia(session, "b.jpg", "image", "bbbb");
  // The address is fetched while the medium exists, since asking for it after the deletion would
  // fail.
  const std::string url = Url(a, "original");
  const std::string classId =
      harness.Call(4000, "1.3", "<media id=\"" + std::to_string(b) + "\"/>", session).Text("//media/@class_id");
  // One medium is deleted by its id and the other by its class id; the second attempt on the first
  // then finds nothing.
  EXPECT_EQ(harness.Call(4410, "1.0", "<media id=\"" + std::to_string(a) + "\"/>", session).Error(), 0);
  EXPECT_EQ(harness.Call(4413, "1.0", "<media class_id=\"" + classId + "\"/>", session).Error(), 0);
  EXPECT_EQ(harness.Call(4410, "1.0", "<media id=\"" + std::to_string(a) + "\"/>", session).Error(), 10009);
  const auto gone = harness.Client().Get(PathOf(url).c_str());
  ASSERT_TRUE(gone);
  EXPECT_EQ(gone->status, 404);
  EXPECT_TRUE(std::filesystem::is_empty(harness.data.Path() / "media"));
  // Deleting gives the used space back.
  EXPECT_EQ(harness.Call(6001, "1.0", "", session).Text("//space/used"), "0");
}

TEST_F(LocalServiceMedia, DownloadsStopAtTheTrafficAllowance) {
  // The account has room for 250,000 bytes of traffic and the file has 100,000. Two downloads make
  // 200,000; a third would make 300,000 and is refused.
  harness.service->Store().SetUser("bert", "pw", 1'000'000, 250'000);
  const std::string other = harness.Login("bert", "pw");
  const int64_t id = harness.AddMedia(other, "a.jpg", "image", Bytes(100'000));
  const std::string url = harness.Call(4001, "1.2",
                                       "<media id=\"" + std::to_string(id) + "\"><media_quality>web</media_quality></media>",
                                       other)
                              .Text("//url");
  for (int status : {200, 200, 403}) {
    const auto result = harness.Client().Get(PathOf(url).c_str());
    ASSERT_TRUE(result);
    EXPECT_EQ(result->status, status);
    if (status == 403) {
      EXPECT_EQ(Answer(result->body).Text("/error"), "10037");
    }
  }
  // Neither the upload nor the refused download was charged.
  EXPECT_EQ(harness.Call(6001, "1.0", "", other).Text("//traffic/used"), "200000");
  // A range costs what it sends, a HEAD request nothing.
  const auto head = harness.Client().Head(PathOf(url).c_str());
  ASSERT_TRUE(head);
  EXPECT_EQ(head->status, 200);
  const auto part = harness.Client().Get(PathOf(url).c_str(), {{"Range", "bytes=0-9"}});
  ASSERT_TRUE(part);
  EXPECT_EQ(part->status, 206);
  // The ten bytes of the range still fit into the 50,000 left, although the whole file does not.
  EXPECT_EQ(harness.Call(6001, "1.0", "", other).Text("//traffic/used"), "200010");
  const auto unknown = harness.Client().Get("/media/0123456789abcdef0123456789abcdef/web/a.jpg");
  ASSERT_TRUE(unknown);
  EXPECT_EQ(unknown->status, 404);
}

TEST_F(LocalServiceMedia, ArchiveListIsReadPageByPage) {
  constexpr int kItems = 250;
  for (int i = 0; i < kItems; ++i) {
    ASSERT_NE(harness.AddMedia(session, "p" + std::to_string(i) + ".jpg", "image", "x"), 0) << i;
  }
  // Being a set, it drops repeated ids, so a size of 250 at the end proves that the pages neither
  // overlap nor leave a gap.
  std::set<std::string> seen;
  for (int from : {1, 101, 201}) {
    const Answer page = harness.Call(
        4080, "1.0",
        "<media_quality><thumbnail/><preview/><web/><original/></media_quality><items from=\"" + std::to_string(from) +
            "\" count=\"100\"/>",
        session);
    EXPECT_EQ(page.Text("//items/@from"), std::to_string(from));
    EXPECT_EQ(page.Text("//items/@max"), std::to_string(kItems));
    // The third page starts at 201 and holds the remaining 50 entries.
    EXPECT_EQ(page.Count("/zem/response/media"), from == 201 ? 50 : 100);
    EXPECT_EQ(page.Count("/zem/response/media/thumbnail"), page.Count("/zem/response/media"));
    // The request did not list "print", so the answer must not contain it.
    EXPECT_EQ(page.Count("/zem/response/media/print"), 0);
    for (int i = 1; i <= page.Count("/zem/response/media"); ++i) {
      seen.insert(page.Text("/zem/response/media[" + std::to_string(i) + "]/@id"));
    }
  }
  EXPECT_EQ(seen.size(), static_cast<size_t>(kItems));
  // A start past the end gives an empty page and no error.
  EXPECT_EQ(harness.Call(4080, "1.0", "<items from=\"301\" count=\"100\"/>", session).Count("//media"), 0);
  // Counting starts at 1 and a page holds at most 100 entries. A missing count or a missing items
  // element is refused, with no default in its place.
  for (const char* items : {"<items from=\"0\" count=\"100\"/>", "<items from=\"1\" count=\"101\"/>",
                            "<items from=\"1\"/>", ""}) {
    EXPECT_EQ(harness.Call(4080, "1.0", items, session).Error(), 10012) << items;
  }
}

}  // namespace
}  // namespace localservice::testing
