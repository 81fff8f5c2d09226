// The album pages' road through the local service with a real HTTP client: the start document, the engage request
// accepted and refused, the album page behind its token with the commands it carries, uploads in both forms, the
// upload answers and the refresh.
#include <gtest/gtest.h>
#include <libxml/parser.h>
#include <libxml/xpath.h>
#include <openssl/evp.h>

#include <cctype>
#include <cstring>
#include <fstream>
#include <iterator>
#include <tuple>

#include "localservice/ServiceHarness.h"

namespace localservice::testing {
namespace {

// The service receives this salt in its options and Token hashes the same value, so the two must
// stay equal for a page to open.
constexpr const char* kSalt = "pG7tQ2vx";
constexpr const char* kClientId = "{6F1E2D3C-4B5A-4978-8695-A4B3C2D1E0F9}";
// The command document follows this opening as pairs of hex digits and ends at the next "#".
constexpr const char* kMarker = "<!-- ORVEK-QSAEMBED-V1#";

// Gives the digest as lower-case hex, two digits for each byte, so MD5 yields 32 characters and
// SHA-256 yields 64.
std::string Digest(const EVP_MD* kind, const std::string& text) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  EVP_Digest(text.data(), text.size(), digest, &length, kind, nullptr);
  // Room for two digits and the terminating zero that snprintf writes.
  char hex[3];
  std::string out;
  for (unsigned int i = 0; i < length; ++i) {
    std::snprintf(hex, sizeof hex, "%02x", digest[i]);
    out += hex;
  }
  return out;
}

// Two albums, the first with two pictures and the second with one video.
std::string EngageDocument(const std::string& clientId = kClientId) {
  // The first album has an id and the second has none; the first file gives its pixel size and the
  // others do not. The escaped ampersand has to come back as a plain "&" in the session's record
  // and in the page's commands.
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><zem><request><action value=\"qsa\"/>"
         "<qsainfo><version prodid=\"ORVEK QSA\" value=\"1.0.0.1\"/></qsainfo>"
         "<clientinfo><version prodid=\"Orvek Foto\" value=\"9.0.0.1\"/><clientid value=\"" +
         clientId +
         "\"/></clientinfo>"
         "<album name=\"Holiday\" id=\"h-1\"><file name=\"dawn.jpg\" type=\"jpg\"><pixel width=\"640\" height=\"480\"/>"
         "<size>1234</size></file><file name=\"sea &amp; sky.jpg\" type=\"jpg\"><size>99</size></file></album>"
         "<album name=\"Films\"><file name=\"clip.mp4\" type=\"mp4\"><size>5</size></file></album>"
         "</request></zem>";
}

// The decoded command document of a page's block; empty without one.
std::string DecodedBlock(const std::string& page) {
  const size_t start = page.find(kMarker);
  if (start == std::string::npos) return {};
  std::string bytes;
  int high = -1;
  // Characters that are not hex digits are passed over, so line breaks or spaces between the
  // digits do no harm.
  for (size_t i = start + std::strlen(kMarker); i < page.size() && page[i] != '#'; ++i) {
    // Upper-case digits are folded to match the table below. The cast to unsigned char matters
    // because tolower is undefined for most negative values, which a plain char can hold.
    const char c = static_cast<char>(std::tolower(static_cast<unsigned char>(page[i])));
    const char* digits = "0123456789abcdef";
    const char* found = std::strchr(digits, c);
    // strchr also finds the terminating zero of the table, so without the first check a zero byte
    // would count as digit 16.
    if (c == '\0' || found == nullptr) continue;
    const int digit = static_cast<int>(found - digits);
    // The first digit of a pair waits in high until the second arrives: "3C" gives 3 * 16 + 12 =
    // 60, the character "<".
    if (high < 0) {
      high = digit;
    } else {
      bytes.push_back(static_cast<char>(high * 16 + digit));
      high = -1;
    }
  }
  // A single digit left over at the end is dropped.
  return bytes;
}

// Each test gets a new fixture and with it a newly started service. Engage has to come first in a
// test that needs a session, because the page address and the token are built from what it stores
// in the members.
class AlbumPagesTest : public ::testing::Test {
 protected:
  AlbumPagesTest() {
    ServiceOptions options;
    options.dataFolder = m_data.Path();
    options.tokenSalt = kSalt;
    m_service = std::make_unique<AlbumService>(options);
    // The options name no port, so the tests ask the started service for it.
    m_service->Start();
  }

  // Each call makes a new client, so no connection carries over from one request to the next.
  httplib::Client Client() const { return httplib::Client("127.0.0.1", m_service->Port()); }

  // Engages and answers the session's record; fails the test when the engage request is refused.
  EngageRecord Engage() {
    const auto result = Client().Post(EngageRequests::kEngagePath, EngageDocument(), "text/xml");
    // The ASSERT macros return without a value and so cannot be used in a function that returns a
    // record; after a failed check the code below still runs.
    EXPECT_TRUE(result && result->status == 200);
    const Answer answer(result ? result->body : "");
    EXPECT_EQ(answer.Text("/zem/response/@status"), "0") << answer.Body();
    // PagePath, Token and the refresh test read these three members, which are empty until now.
    m_pageUrl = answer.Text("/zem/response/url/@value");
    m_refreshUrl = answer.Text("/zem/response/refresh_url/@value");
    m_serverId = answer.Text("/zem/response/serverinfo/serverid/@value");
    // One open session is expected here, so a test calls Engage once.
    const auto ids = m_service->Engagements().SessionIds();
    EXPECT_EQ(ids.size(), 1u);
    // The caller gets a copy that shows the session right after the engage request. A test that
    // wants later uploads or counts has to call Find again.
    return ids.empty() ? EngageRecord{} : *m_service->Engagements().Find(ids.back());
  }

  // The order of client id, server id and salt is part of the token. The server id comes from the
  // engage answer, so a token made before Engage does not fit the session.
  std::string Token() const { return Digest(EVP_md5(), std::string(kClientId) + m_serverId + kSalt); }

  // The page address with the token in place of every "#".
  std::string PagePath() const {
    std::string path = PathOf(m_pageUrl);
    // The token consists of hex digits and holds no "#", so searching again from the start of the
    // path comes to an end.
    for (size_t at = path.find('#'); at != std::string::npos; at = path.find('#')) path.replace(at, 1, Token());
    return path;
  }

  // The upload address of a command with the picture size filled in.
  static std::string UploadPath(std::string url) {
    // Both places must be present: otherwise find gives npos and replace throws std::out_of_range.
    // The stored upload later has to report the same 640 and 480.
    url.replace(url.find("#xs"), 3, "640");
    url.replace(url.find("#ys"), 3, "480");
    return PathOf(url);
  }

  // Members are destroyed in reverse order, so the service goes before the folder it works in.
  ScratchFolder m_data;
  std::unique_ptr<AlbumService> m_service;
  std::string m_pageUrl, m_refreshUrl, m_serverId;
};

TEST_F(AlbumPagesTest, StartDocumentNamesTheEngageAddress) {
  const auto result = Client().Get(EngageRequests::kStartPath);
  ASSERT_TRUE(result);
  EXPECT_EQ(result->status, 200);
  // The path is spelled out instead of taken from kEngagePath, so the test pins the address
  // itself.
  EXPECT_EQ(Answer(result->body).Text("/zem/redirect/@url"),
            "http://127.0.0.1:" + std::to_string(m_service->Port()) + "/engage");
  EXPECT_EQ(m_service->StartUrl(),
            "http://127.0.0.1:" + std::to_string(m_service->Port()) + EngageRequests::kStartPath);
}

TEST_F(AlbumPagesTest, EngageOpensASessionThatKeepsWhatTheRequestSaid) {
  const EngageRecord record = Engage();
  EXPECT_EQ(record.clientId, kClientId);
  EXPECT_EQ(record.productId, "Orvek Foto");
  // The request is kept unchanged, byte for byte, beside the values read from it.
  EXPECT_EQ(record.requestBody, EngageDocument());
  EXPECT_EQ(record.serverId, m_serverId);
  ASSERT_EQ(record.albums.size(), 2u);
  EXPECT_EQ(record.albums[0].name, "Holiday");
  // This id comes from the request, whereas serviceId below is the one the upload page's
  // storealbumid commands hand out.
  EXPECT_EQ(record.albums[0].hostId, "h-1");
  ASSERT_EQ(record.albums[0].files.size(), 2u);
  EXPECT_EQ(record.albums[0].files[1].name, "sea & sky.jpg");
  EXPECT_EQ(record.albums[0].files[0].size, 1234);
  EXPECT_EQ(record.albums[1].files[0].type, "mp4");
  // The service ids must differ although the second album brought no id of its own.
  EXPECT_NE(record.albums[0].serviceId, record.albums[1].serviceId);
  EXPECT_NE(m_pageUrl.find(record.sessionId), std::string::npos);
  EXPECT_NE(m_pageUrl.find('#'), std::string::npos) << "the page address carries the token's place";
  EXPECT_EQ(PathOf(m_refreshUrl), "/album/" + record.sessionId + "/refresh");
}

TEST_F(AlbumPagesTest, EngageRefusesWhatIsNoEngageRequest) {
  // The second text of a case is the message of a failing check and is not compared with the
  // answer. In the document type case the client id comes from an entity that the declaration
  // defines, and the request is refused.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"", "empty"},
      {"<zem><request><action value=\"qsa\"/>", "no XML"},
      {"<zem><request><action value=\"refresh\"/><clientinfo><clientid value=\"x\"/></clientinfo></request></zem>",
       "no engage request"},
      {"<zem><request><action value=\"qsa\"/></request></zem>", "no client id"},
      {"<!DOCTYPE zem [<!ENTITY a \"aaaa\">]><zem><request><action value=\"qsa\"/><clientinfo><clientid "
       "value=\"&a;\"/></clientinfo></request></zem>",
       "document type"},
      {"<zem><request><action value=\"qsa\"/><clientinfo><clientid value=\"x\"/></clientinfo><album name=\"a\"><file "
       "type=\"jpg\"/></album></request></zem>",
       "without a name"},
  };
  for (const auto& [body, why] : cases) {
    const auto result = Client().Post(EngageRequests::kEngagePath, body, "text/xml");
    ASSERT_TRUE(result) << why;
    EXPECT_EQ(result->status, 400) << why;
    const Answer answer(result->body);
    EXPECT_EQ(answer.Text("/zem/response/@status"), "1") << why;
    EXPECT_FALSE(answer.Text("/zem/response/error").empty()) << why;
  }
  // A refused request must leave no session behind.
  EXPECT_TRUE(m_service->Engagements().SessionIds().empty());
}

TEST_F(AlbumPagesTest, PagesWantTheSessionsToken) {
  const EngageRecord record = Engage();
  const std::string session = "/album/" + record.sessionId;
  // A missing token and one made with another salt are both refused with 403. The last case sends
  // the right token to a session that was not opened and gets 404, so an unknown session is told
  // apart from a wrong token.
  const std::vector<std::pair<std::string, int>> cases = {
      {PagePath(), 200},
      {session + "/albums", 403},
      {session + "/albums?token=" + Digest(EVP_md5(), std::string(kClientId) + m_serverId + "otherslt"), 403},
      {session + "/done?token=" + Token(), 200},
      {session + "/done?token=0", 403},
      {"/album/" + std::string(32, 'a') + "/albums?token=" + Token(), 404},
  };
  for (const auto& [path, status] : cases) {
    const auto result = Client().Get(path);
    ASSERT_TRUE(result) << path;
    EXPECT_EQ(result->status, status) << path;
  }
  // Six requests were sent, but the count is one: neither the refused requests nor the accepted
  // "done" page adds to it.
  EXPECT_EQ(m_service->Engagements().Find(record.sessionId)->pagesServed, 1u);
}

TEST_F(AlbumPagesTest, AlbumPageListsTheAlbumsAndCarriesTheirCommands) {
  const EngageRecord record = Engage();
  const auto page = Client().Get(PagePath());
  ASSERT_TRUE(page && page->status == 200);
  EXPECT_NE(page->body.find("Holiday"), std::string::npos);
  EXPECT_NE(page->body.find("Films"), std::string::npos);
  const std::string block = DecodedBlock(page->body);
  ASSERT_FALSE(block.empty()) << page->body;
  EXPECT_NE(block.find("standalone=\"yes\""), std::string::npos);
  const Answer commands(block);
  // Three uploads for the three files, then one storealbumid for each of the two albums, then wait
  // and close. The indexes in the checks below rest on this order.
  const std::vector<std::string> words = {"upload_media", "upload_media", "upload_media", "storealbumid",
                                          "storealbumid", "wait",         "close"};
  ASSERT_EQ(commands.Count("/zemclientaction/action"), static_cast<int>(words.size())) << block;
  // XPath positions start at 1, so word 0 belongs to action[1].
  for (size_t i = 0; i < words.size(); ++i) {
    EXPECT_EQ(commands.Text("/zemclientaction/action[" + std::to_string(i + 1) + "]/@value"), words[i]);
  }
  EXPECT_EQ(commands.Text("/zemclientaction/action[2]/media/@name"), "sea & sky.jpg");
  EXPECT_EQ(commands.Text("/zemclientaction/action[2]/media/@album"), "Holiday");
  EXPECT_EQ(commands.Text("/zemclientaction/action[2]/media/restrict[@what='format']/@value"), "jpg");
  EXPECT_EQ(commands.Text("/zemclientaction/action[3]/media/restrict[@what='format']/@value"), "mp4");
  EXPECT_EQ(commands.Text("/zemclientaction/action[3]/media/restrict[@what='purpose']/@value"), "web");
  const std::string url = commands.Text("/zemclientaction/action[1]/@url");
  // The page leaves both places for the picture size open; UploadPath fills them as a client
  // would.
  EXPECT_NE(url.find("#xs"), std::string::npos);
  EXPECT_NE(url.find("#ys"), std::string::npos);
  EXPECT_EQ(commands.Text("/zemclientaction/action[4]/@album"), "Holiday");
  // The id to store is the service's own, not the "h-1" the request gave.
  EXPECT_EQ(commands.Text("/zemclientaction/action[4]/@id"), record.albums[0].serviceId);
  EXPECT_EQ(commands.Text("/zemclientaction/action[5]/@id"), record.albums[1].serviceId);
  EXPECT_GT(std::stoi(commands.Text("/zemclientaction/action[6]/@id")), 0);
}

// The upload addresses of the album page's commands, in order.
std::vector<std::string> UploadUrls(const std::string& page) {
  const Answer commands(DecodedBlock(page));
  std::vector<std::string> urls;
  for (int i = 1; i <= commands.Count("/zemclientaction/action[@value='upload_media']"); ++i) {
    // The second predicate counts among the upload commands alone, so other commands between them
    // would not shift the index.
    urls.push_back(commands.Text("/zemclientaction/action[@value='upload_media'][" + std::to_string(i) + "]/@url"));
  }
  return urls;
}

std::string Contents(const std::filesystem::path& file) {
  // Binary mode keeps line endings as they are on Windows. A file that cannot be opened reads as
  // empty text.
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Makes repeatable test data that differs by seed. The i / 251 term keeps the pattern from
// repeating after 256 bytes: with seed 1, byte 0 is 7 and byte 256 is 8, so a block stored at the
// wrong place shows up.
std::string Bytes(size_t size, unsigned seed) {
  std::string bytes(size, '\0');
  for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 131 + seed * 7 + i / 251) & 0xff);
  return bytes;
}

TEST_F(AlbumPagesTest, UploadsInBothFormsAreStoredIntact) {
  const EngageRecord record = Engage();
  const auto urls = UploadUrls(Client().Get(PagePath())->body);
  ASSERT_EQ(urls.size(), 3u);
  // The first size is 3,145,745 bytes, 17 more than three full mebibytes, so the data does not end
  // on a round block size.
  const std::string streamed = Bytes(3 * 1024 * 1024 + 17, 1), posted = Bytes(700 * 1024, 2), last = Bytes(5, 3);
  const auto first = Client().Post(UploadPath(urls[0]), streamed, "application/octet-stream");
  // The extra form field comes first and must be ignored; the file is the part named "userfile".
  const httplib::MultipartFormDataItems items = {{"comment", "not the file", "", ""},
                                                 {"userfile", posted, "sea.jpg", "application/octet-stream"}};
  const auto second = Client().Post(UploadPath(urls[1]), items);
  ASSERT_TRUE(first && second);
  EXPECT_EQ(first->status, 200);
  EXPECT_EQ(second->status, 200);
  EXPECT_EQ(Answer(first->body).Text("/zem/response/@status"), "0");
  EXPECT_EQ(Answer(first->body).Count("/zem/response/show"), 0) << "files are still missing";
  // A raw body without a content type still counts as the stream form. It is the last missing
  // file, so this answer carries the address to show.
  const auto third = Client().Post(UploadPath(urls[2]), last, "");
  ASSERT_TRUE(third);
  const std::string show = Answer(third->body).Text("/zem/response/show/@url");
  ASSERT_FALSE(show.empty()) << third->body;
  const auto done = Client().Get(PathOf(show));
  ASSERT_TRUE(done && done->status == 200);
  EXPECT_NE(done->body.find("3 of 3"), std::string::npos) << done->body;

  // The record from Engage is older than the uploads, so the session is looked up again.
  const EngageRecord after = *m_service->Engagements().Find(record.sessionId);
  // A case holds the album and file index, the bytes sent and the form. The pointers avoid copying
  // megabytes of test data.
  const std::vector<std::tuple<size_t, size_t, const std::string*, UploadForm>> expected = {
      {0, 0, &streamed, UploadForm::kStream},
      {0, 1, &posted, UploadForm::kMultipart},
      {1, 0, &last, UploadForm::kStream}};
  for (const auto& [album, file, bytes, form] : expected) {
    const ReceivedUpload* upload = after.Upload(album, file);
    ASSERT_NE(upload, nullptr);
    EXPECT_EQ(upload->form, form);
    EXPECT_EQ(upload->bytes, static_cast<int64_t>(bytes->size()));
    EXPECT_EQ(upload->sha256, Digest(EVP_sha256(), *bytes));
    // Comparing digests keeps a failure message to 64 digits a side instead of the whole file.
    EXPECT_EQ(Digest(EVP_sha256(), Contents(upload->storedAt)), Digest(EVP_sha256(), *bytes));
    // The bytes are no picture, so these sizes can come from the upload address alone.
    EXPECT_EQ(upload->width, "640");
    EXPECT_EQ(upload->height, "480");
  }
}

TEST_F(AlbumPagesTest, UploadAnswersSayWhatTheClientDoesNext) {
  const EngageRecord record = Engage();
  const auto urls = UploadUrls(Client().Get(PagePath())->body);
  ASSERT_EQ(urls.size(), 3u);
  const std::string session = "/album/" + record.sessionId;
  struct Case {
    std::string path;
    httplib::MultipartFormDataItems items;
    int httpStatus;
    std::string status;
  };
  // Status "2" stands for an unknown session, "1" for an album or file index that is missing,
  // malformed or past the end, and "3" for a form without exactly one "userfile" part. Two albums
  // and two files in the first make index 2 the first one past the end.
  const std::vector<Case> cases = {
      {"/album/" + std::string(32, 'b') + "/upload?album=0&file=0", {}, 404, "2"},
      {session + "/upload?album=0&file=2", {}, 404, "1"},
      {session + "/upload?album=2&file=0", {}, 404, "1"},
      {session + "/upload?album=x&file=0", {}, 400, "1"},
      {session + "/upload?file=0", {}, 400, "1"},
      {UploadPath(urls[0]), {{"other", "bytes", "a.jpg", ""}}, 400, "3"},
      {UploadPath(urls[0]), {{"userfile", "a", "a.jpg", ""}, {"userfile", "b", "b.jpg", ""}}, 400, "3"},
  };
  for (const Case& c : cases) {
    // A case without form items is sent as a raw body.
    const auto result =
        c.items.empty() ? Client().Post(c.path, "bytes", "application/octet-stream") : Client().Post(c.path, c.items);
    ASSERT_TRUE(result) << c.path;
    EXPECT_EQ(result->status, c.httpStatus) << c.path;
    EXPECT_EQ(Answer(result->body).Text("/zem/response/@status"), c.status) << c.path << " " << result->body;
  }
  EXPECT_TRUE(m_service->Engagements().Find(record.sessionId)->uploads.empty());
}

TEST_F(AlbumPagesTest, AFailedRepeatKeepsTheFileStoredBefore) {
  const EngageRecord record = Engage();
  const auto urls = UploadUrls(Client().Get(PagePath())->body);
  const std::string bytes = Bytes(4096, 9);
  ASSERT_EQ(Client().Post(UploadPath(urls[0]), bytes, "application/octet-stream")->status, 200);
  // The repeat goes to the same address, but its part has the wrong name, so it is refused after a
  // good file is already in place.
  const auto repeat = Client().Post(UploadPath(urls[0]), httplib::MultipartFormDataItems{{"other", "x", "x.jpg", ""}});
  ASSERT_TRUE(repeat);
  EXPECT_EQ(repeat->status, 400);
  const EngageRecord after = *m_service->Engagements().Find(record.sessionId);
  const ReceivedUpload* upload = after.Upload(0, 0);
  ASSERT_NE(upload, nullptr);
  // EXPECT_TRUE with == keeps 4096 raw bytes out of the failure message.
  EXPECT_TRUE(Contents(upload->storedAt) == bytes);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(upload->storedAt.parent_path()),
                          std::filesystem::directory_iterator()),
            1)
      << "no partial file is left behind";
}

TEST_F(AlbumPagesTest, RefreshRequestsAreCountedPerSession) {
  const EngageRecord record = Engage();
  const std::string refresh =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?><zem><request><action value=\"refresh\"/>"
      "</request></zem>";
  // The first and last requests are valid; the three between them fail on the action, the XML and
  // the session. That leaves a count of two.
  const std::vector<std::tuple<std::string, std::string, int, std::string>> cases = {
      {PathOf(m_refreshUrl), refresh, 200, "0"},
      {PathOf(m_refreshUrl), "<zem><request><action value=\"qsa\"/></request></zem>", 400, "1"},
      {PathOf(m_refreshUrl), "refresh", 400, "1"},
      {"/album/" + std::string(32, 'c') + "/refresh", refresh, 404, "2"},
      {PathOf(m_refreshUrl), refresh, 200, "0"},
  };
  for (const auto& [path, body, httpStatus, status] : cases) {
    const auto result = Client().Post(path, body, "text/xml");
    ASSERT_TRUE(result) << body;
    EXPECT_EQ(result->status, httpStatus) << body;
    EXPECT_EQ(Answer(result->body).Text("/zem/response/@status"), status) << body;
  }
  // Waits for at least the expected number before the exact count is compared.
  EXPECT_TRUE(m_service->Engagements().WaitForRefreshes(record.sessionId, 2));
  EXPECT_EQ(m_service->Engagements().Find(record.sessionId)->refreshes, 2u);
}

}  // namespace
}  // namespace localservice::testing
