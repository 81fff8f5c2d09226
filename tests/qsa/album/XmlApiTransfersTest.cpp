// The album client's media transfers against an album service and a media site on 127.0.0.1: downloads and uploads
// with the host's progress in order, hosts without progress interfaces or with failing ones, and hostile servers
// (broken or foreign answers, wrong ids, addresses with another scheme, an answer that never comes).
#include <filesystem>
#include <fstream>

#include "MediaClientTestSupport.h"

namespace {

using albumtest::Answer;
using mediatest::MediaElement;

constexpr WCHAR kFolder[] = u"C:\\dl";
const std::string kPicture(300000, 'p');

// Two servers take part: the album service answers the XML requests, and the media site hands out
// and takes the file bytes. SetUp creates the folders for downloads and uploads on the test's
// drive C, registers the site's handlers and then logs in. A test queues the service's answers,
// starts a transfer and compares the local files, the requests on both servers and the host's
// recorded calls.
class XmlApiTransfersTest : public mediatest::MediaClientTest {
 protected:
  void SetUp() override {
    std::filesystem::create_directories(m_root.DriveC() + "/dl");
    std::filesystem::create_directories(m_root.DriveC() + "/up");
    // Each address below /media/ gives the same bytes, so downloads of the video and its thumbnail
    // are compared with kPicture too.
    m_site.Get("/media/.*", [](const httplib::Request&, httplib::Response& response) {
      response.set_content(kPicture, "image/jpeg");
    });
    // The handler reads m_uploadAnswer when a request arrives, so a test can still change the
    // answer after SetUp.
    m_site.Post("/upload", [this](const httplib::Request&, httplib::Response& response) {
      response.set_content(m_uploadAnswer, "text/xml");
    });
    LogIn();
  }

  // Album 31 with item 7 (an image with original and web addresses) and album 32 with item 9 (a video with an
  // original address of no extension), their contents read.
  void LoadAlbums() {
    // Item 7 has an absolute original address and a relative web address, while those of item 9
    // are all relative and have to be completed by the client before it can fetch them.
    QueueContent(31, MediaElement(7, "<name>Strand</name><media_type>image</media_type><original>" +
                                         m_site.Url("/media/7") + "</original><web>/media/7w.jpg</web>"));
    Count(31);
    QueueContent(32, MediaElement(9, "<name>Film</name><media_type>video</media_type><original>/media/9</original>"
                                     "<thumbnail>/media/9t</thumbnail>"));
    Count(32);
    // Reading the albums may leave calls in the host's record; clearing it lets a test look at the
    // first and last call of its own transfer.
    m_host.calls.clear();
  }

  // Without a path the client names the file itself. With one, the buffer is both a proposal and
  // the place where the final name is returned.
  HRESULT Download(DWORD albumId, DWORD mediaId, DWORD quality, WCHAR* path = nullptr, DWORD size = 0) {
    return m_api->DownloadMedia(albumId, mediaId, kFolder, quality, path, size);
  }
  // A file that does not exist reads as an empty string, so comparing the result with the expected
  // bytes also proves that the file is there.
  std::string Local(const std::string& relative) const {
    std::ifstream in(m_root.DriveC() + "/" + relative, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  size_t SiteRequests(const std::string& method) const {
    size_t count = 0;
    for (const testsupport::RecordedRequest& request : m_site.Requests()) count += request.method == method;
    return count;
  }

  // A local file to upload, as the component names it.
  CString UploadFile(const std::string& name, const std::string& bytes) {
    // The stream is a temporary and closes at the end of the statement, so the bytes are on disk
    // before the client opens the file.
    std::ofstream(m_root.DriveC() + "/up/" + name, std::ios::binary) << bytes;
    return CString(u"C:\\up\\") + CString(Utf8ToUtf16(name).c_str());
  }
  // The service's answers around an upload to the site: the upload address, the new item's details.
  void QueueUpload(const std::string& uploadUrl, int newId, const std::string& type) {
    // The three answers follow the path of an upload: 4600 gives the address for the file, 4000
    // the details of the new item and 4001 its addresses. The file itself goes to the site, whose
    // answer names the new id, so newId has to agree with m_uploadAnswer.
    m_service.Queue(4600, Answer("0", "<upload><url>" + uploadUrl + "</url></upload>"));
    m_service.Queue(4000, Answer("0", MediaElement(newId, "<name>neu</name><media_type>" + type + "</media_type>")));
    m_service.Queue(4001, Answer("0", "<media><url>http://cdn.test/" + std::to_string(newId) + "</url></media>"));
  }

  std::string m_uploadAnswer = "<media>555</media>";
};

TEST_F(XmlApiTransfersTest, ADownloadShowsItsProgressInOrderAndNamesTheSavedFile) {
  LoadAlbums();
  WCHAR path[260] = {};
  ASSERT_EQ(Download(31, 7, kQualityOriginal, path, 260), S_OK);
  EXPECT_EQ(std::u16string(path), u"C:\\dl\\Strand.jpg");
  EXPECT_EQ(Local("dl/Strand.jpg"), kPicture);
  // The size check also guards the indexes below. Two opening and two closing calls leave at least
  // three reports in between.
  ASSERT_GE(m_host.calls.size(), 7u);
  EXPECT_EQ(m_host.calls.front(), "dialog 0-100");
  EXPECT_EQ(m_host.calls[1], "open 100");
  // The displays close in the reverse order of opening: the status first, the dialog last.
  EXPECT_EQ(m_host.calls[m_host.calls.size() - 2], "close");
  EXPECT_EQ(m_host.calls.back(), "dialog close");
  EXPECT_EQ(m_host.CallsOf("status").back(), "status 100");
  EXPECT_EQ(m_host.CallsOf("download").back(), "download 100/100");
  // When the host offers the status interface, progress goes there and the dialog's own position
  // stays untouched.
  EXPECT_TRUE(m_host.CallsOf("position").empty());
  EXPECT_NE(m_host.lastInfo.find(u"Strand.jpg"), std::u16string::npos);
  // The count is back at 1, so the interfaces queried for the transfer were released.
  EXPECT_EQ(m_host.refs, 1);
}

TEST_F(XmlApiTransfersTest, WithoutAStatusCallbackTheDialogShowsPositionAndText) {
  LoadAlbums();
  m_host.offersStatus = false;
  ASSERT_EQ(Download(31, 7, kQualityOriginal), S_OK);
  EXPECT_EQ(m_host.CallsOf("position").back(), "position 100");
  EXPECT_NE(m_host.lastText.find("Strand.jpg"), std::string::npos);
  EXPECT_TRUE(m_host.CallsOf("open").empty());
}

TEST_F(XmlApiTransfersTest, AHostWithoutProgressInterfacesStillGetsItsFiles) {
  LoadAlbums();
  m_host.offersStatus = false;
  m_host.offersTransfer = false;
  ASSERT_EQ(Download(31, 7, kQualityOriginal), S_OK);
  EXPECT_EQ(Local("dl/Strand.jpg"), kPicture);
  CString file = UploadFile("b.jpg", "bild");
  QueueUpload(m_site.Url("/upload"), 555, "image");
  TMediaInfo media{};
  EXPECT_EQ(m_api->UploadMedia(31, file.GetString(), &media), S_OK);
  // The host is optional for both directions: the download and the upload succeed without a single
  // call to it.
  EXPECT_TRUE(m_host.calls.empty());
}

TEST_F(XmlApiTransfersTest, AFailingDownloadReportStopsTheDownload) {
  LoadAlbums();
  m_host.offersStatus = false;
  // A download treats E_NOTIMPL from the dialog as a failure like any other, whereas an upload
  // carries on after the same result.
  m_host.setPositionResult = E_NOTIMPL;
  EXPECT_TRUE(FAILED(Download(31, 7, kQualityOriginal)));
  // The dialog is closed on the failure path as well, so the host is not left with an open one.
  EXPECT_EQ(m_host.calls.back(), "dialog close");
}

TEST_F(XmlApiTransfersTest, TheDialogsCloseResultNeverTurnsAFailureIntoSuccess) {
  LoadAlbums();
  m_site.Get("/media/7", [](const httplib::Request&, httplib::Response& response) { response.status = 404; });
  EXPECT_TRUE(FAILED(Download(31, 7, kQualityOriginal)));
  // Item 9 can be downloaded, so this failure comes from closing the dialog. A close result can
  // spoil a good transfer but not mend a failed one.
  m_host.closeResult = E_ABORT;
  EXPECT_EQ(Download(32, 9, kQualityOriginal), E_ABORT);
}

TEST_F(XmlApiTransfersTest, AVideoThumbnailIsAPictureAndACallersPathOfTheSameKindIsKept) {
  LoadAlbums();
  ASSERT_EQ(Download(32, 9, kQualityThumbnail), S_OK);
  EXPECT_EQ(Local("dl/Film.jpg"), kPicture);
  // The caller's name ends in a video extension and the item is a video, so the file is saved
  // under it.
  WCHAR path[260] = u"C:\\dl\\eigen.wmv";
  ASSERT_EQ(Download(32, 9, kQualityOriginal, path, 260), S_OK);
  EXPECT_EQ(Local("dl/eigen.wmv"), kPicture);
  // An audio extension does not fit the video, so the client forms the name from the item and
  // writes it back into the buffer.
  WCHAR other[260] = u"C:\\dl\\eigen.mp3";
  ASSERT_EQ(Download(32, 9, kQualityOriginal, other, 260), S_OK);
  EXPECT_EQ(std::u16string(other), u"C:\\dl\\Film.wmv");
}

TEST_F(XmlApiTransfersTest, ATooSmallPathBufferIsLeftAsItWas) {
  LoadAlbums();
  // The saved path has 16 characters and needs 17 with its zero, more than the 8 given. The
  // download still succeeds, and the buffer is left alone rather than filled with a cut path.
  WCHAR path[8] = u"kept";
  ASSERT_EQ(Download(31, 7, kQualityOriginal, path, 8), S_OK);
  EXPECT_EQ(std::u16string(path), u"kept");
}

TEST_F(XmlApiTransfersTest, DownloadsThatCannotGoAnywhereSendNothing) {
  QueueContent(31, MediaElement(7, "<name>a</name><media_type>image</media_type>"
                                   "<original>ftp://127.0.0.1/a.jpg</original><web>file:///etc/passwd</web>"));
  Count(31);
  // The calls fail for different reasons: an address that is not HTTP, a missing target folder, an
  // item not in the album and an unknown album. None of them reaches the site.
  EXPECT_EQ(Download(31, 7, kQualityOriginal), E_FAIL);
  EXPECT_EQ(m_api->DownloadMedia(31, 7, u"C:\\missing", kQualityWeb, nullptr, 0), E_FAIL);
  EXPECT_EQ(Download(31, 8, kQualityOriginal), E_FAIL);
  EXPECT_EQ(Download(77, 7, kQualityOriginal), E_FAIL);
  EXPECT_EQ(m_site.RequestCount(), 0u);
}

TEST_F(XmlApiTransfersTest, AServerAddressCannotGiveTheFileAProgramsExtension) {
  QueueContent(31, MediaElement(7, "<name>a</name><media_type>image</media_type><original>" +
                                       m_site.Url("/media/run.sh") + "</original>"));
  Count(31);
  ASSERT_EQ(Download(31, 7, kQualityOriginal), S_OK);
  // The extension follows the media type, an image, and not the ending of the address, so the file
  // is a.jpg even though the server calls it run.sh.
  EXPECT_EQ(Local("dl/a.jpg"), kPicture);
  EXPECT_FALSE(std::filesystem::exists(m_root.DriveC() + "/dl/a.sh"));
}

TEST_F(XmlApiTransfersTest, AVideoUploadIsAMultipartFormAndEndsInItsAlbumWithItsAddresses) {
  const CString file = UploadFile("film.wmv", "video bytes");
  // The upload address is relative, and the request must still arrive at the site's /upload.
  QueueUpload("upload", 555, "video");
  TMediaInfo media{};
  ASSERT_EQ(m_api->UploadMedia(32, file.GetString(), &media), S_OK);
  const testsupport::RecordedRequest upload = m_site.LastRequest();
  EXPECT_EQ(upload.target, "/upload");
  ASSERT_EQ(upload.parts.size(), 1u);
  EXPECT_EQ(upload.parts[0].content, "video bytes");
  const std::string prepared = m_service.Bodies(4600).back();
  EXPECT_NE(prepared.find("<filename>film.wmv</filename>"), std::string::npos);
  EXPECT_NE(prepared.find("<media_type>video</media_type>"), std::string::npos);
  EXPECT_NE(prepared.find("<save_original_video>true</save_original_video>"), std::string::npos);
  EXPECT_EQ(+media.mediaId, 555u);
  // The new item does not land in the album by itself: a 4400 move request puts it there, and the
  // cached list then shows it.
  EXPECT_EQ(Ids(32), (std::vector<DWORD>{555}));
  EXPECT_EQ(Sent(4400), 1u);
  EXPECT_EQ(Sent(4001), 4u);
  // Starting at 1 shows that the 0 was written by the call, so no error is left over from the
  // steps of the upload.
  DWORD errorId = 1;
  WCHAR text[64];
  ASSERT_EQ(m_api->GetLastError(&errorId, text, 64), S_OK);
  EXPECT_EQ(errorId, 0u);
  EXPECT_EQ(m_host.CallsOf("upload").back(), "upload 100/100");
  EXPECT_EQ(m_host.calls.back(), "dialog close");
}

TEST_F(XmlApiTransfersTest, AnAudioUploadIntoAPictureAlbumBecomesItsSound) {
  const CString file = UploadFile("lied.mp3", "la la");
  QueueUpload(m_site.Url("/upload"), 556, "audio");
  // The site's answer has to name the same id as the queued details, or the client would refuse
  // them.
  m_uploadAnswer = "<media>556</media>";
  TMediaInfo media{};
  ASSERT_EQ(m_api->UploadMedia(34, file.GetString(), &media), S_OK);
  // An audio item enters a picture album through the 4501 request, the one AddMediaToAlbum uses,
  // and not through a 4400 move.
  EXPECT_EQ(Sent(4501), 1u);
  EXPECT_EQ(Sent(4400), 0u);
  EXPECT_EQ(Ids(34), (std::vector<DWORD>{556}));
}

TEST_F(XmlApiTransfersTest, AnUploadProgressFailureStopsItButNotImplementedDoesNot) {
  const CString file = UploadFile("b.jpg", std::string(200000, 'b'));
  QueueUpload(m_site.Url("/upload"), 555, "image");
  m_host.offersStatus = false;
  // Both reports answer E_NOTIMPL, which an upload takes as a host without that display, so the
  // transfer runs to its end.
  m_host.setPositionResult = E_NOTIMPL;
  m_host.uploadResult = E_NOTIMPL;
  TMediaInfo media{};
  ASSERT_EQ(m_api->UploadMedia(31, file.GetString(), &media), S_OK);
  m_host.uploadResult = E_FAIL;
  // Item 555 is cached by now, and an answer naming it again would also give E_FAIL. The new id
  // leaves the progress report as the cause of the failure.
  m_uploadAnswer = "<media>557</media>";
  TMediaInfo second{};
  EXPECT_EQ(m_api->UploadMedia(31, file.GetString(), &second), E_FAIL);
  // The caller's record still holds its zero id, so a stopped upload hands out no item.
  EXPECT_EQ(+second.mediaId, 0u);
}

// The answer field is what the site sends after taking the file. The result is what UploadMedia
// returns, and lastError is the id GetLastError reports afterwards, 0 where the answer could not
// be parsed.
struct TBadAnswer {
  const char* what;
  const char* answer;
  HRESULT result;
  DWORD lastError;
};

class XmlApiUploadAnswerTest : public XmlApiTransfersTest, public ::testing::WithParamInterface<TBadAnswer> {};

TEST_P(XmlApiUploadAnswerTest, CachesNothing) {
  const CString file = UploadFile("b.jpg", "bild");
  // Valid details are queued as well, so the site's answer is the one thing that can stop the
  // upload.
  QueueUpload(m_site.Url("/upload"), 555, "image");
  m_uploadAnswer = GetParam().answer;
  TMediaInfo media{};
  EXPECT_EQ(m_api->UploadMedia(31, file.GetString(), &media), GetParam().result) << GetParam().what;
  EXPECT_EQ(Sent(4000), 0u);
  DWORD errorId = 0;
  WCHAR text[64];
  ASSERT_EQ(m_api->GetLastError(&errorId, text, 64), S_OK);
  EXPECT_EQ(errorId, GetParam().lastError);
}

// Text that is not well-formed XML gives E_FAIL. A well-formed answer without a usable media id
// gives the error number it carries, such as 10041, or 10035 when it has none, each returned
// negated. The last case, 4278190081, is 0xFF000001 and is turned down although it is a number
// other than 0.
INSTANTIATE_TEST_SUITE_P(
    Cases, XmlApiUploadAnswerTest,
    ::testing::Values(TBadAnswer{"no xml", "upload done", E_FAIL, 0},
                      TBadAnswer{"broken xml", "<media>555", E_FAIL, 0},
                      TBadAnswer{"no media id", "<error>10041</error>", -10041, 10041},
                      TBadAnswer{"another document", "<html><body>ok</body></html>", -10035, 10035},
                      TBadAnswer{"media id 0", "<media>0</media>", -10035, 10035},
                      TBadAnswer{"envelope with an error",
                                 "<zem><response status=\"1\"><error id=\"10036\"/></response></zem>",
                                 -10036, 10036},
                      TBadAnswer{"id in the reserved range", "<media>4278190081</media>", -10035, 10035}));

// Item 7 is already in album 31. Accepting the id for a new file would tie two items to one entry,
// so the upload fails before the details are requested and the list stays as it was.
TEST_F(XmlApiTransfersTest, AnUploadAnswerNamingACachedItemIsRefused) {
  QueueContent(31, MediaElement(7, "<name>a</name><media_type>image</media_type>"));
  Count(31);
  const CString file = UploadFile("b.jpg", "bild");
  QueueUpload(m_site.Url("/upload"), 7, "image");
  m_uploadAnswer = "<media>7</media>";
  TMediaInfo media{};
  EXPECT_EQ(m_api->UploadMedia(31, file.GetString(), &media), E_FAIL);
  EXPECT_EQ(Ids(31), (std::vector<DWORD>{7}));
  EXPECT_EQ(Sent(4000), 0u);
}

TEST_F(XmlApiTransfersTest, UploadAddressesOfAnotherSchemeAreNotFollowed) {
  const CString file = UploadFile("b.jpg", "bild");
  QueueUpload("ftp://127.0.0.1/upload", 555, "image");
  TMediaInfo media{};
  EXPECT_EQ(m_api->UploadMedia(31, file.GetString(), &media), E_FAIL);
  // The service's answer was read, but no request followed to the address it gave.
  EXPECT_EQ(m_site.RequestCount(), 0u);
}

TEST_F(XmlApiTransfersTest, AnUploadWhoseAnswerNeverComesFailsAndCachesNothing) {
  testsupport::SilentServer silent;
  // The receive time-out has to be shortened before the upload begins, as the server accepts the
  // file and then stays silent.
  ASSERT_TRUE(m_app.WriteProfileInt(u"Internet_Settings", u"TimeoutReceive", 300));
  const CString file = UploadFile("b.jpg", "bild");
  QueueUpload("http://127.0.0.1:" + std::to_string(silent.Port()) + "/upload", 555, "image");
  TMediaInfo media{};
  // Nobody confirmed the upload, so the time-out after the whole file went out stays a failure.
  EXPECT_EQ(m_api->UploadMedia(31, file.GetString(), &media), QSA_E_UPLOAD_ANSWER_TIMEOUT);
  // Without a confirmed id there is nothing to ask details for, so the client sends no 4000
  // request.
  EXPECT_EQ(Sent(4000), 0u);
  EXPECT_EQ(m_host.calls.back(), "dialog close");
}

TEST_F(XmlApiTransfersTest, ADownloadWhoseAnswerNeverComesFailsAndClosesItsProgress) {
  testsupport::SilentServer silent;
  requesttest::ShortTimeouts timeouts(300);
  QueueContent(31, MediaElement(7, "<name>a</name><media_type>image</media_type><original>http://127.0.0.1:" +
                                       std::to_string(silent.Port()) + "/a.jpg</original>"));
  Count(31);
  m_host.calls.clear();
  EXPECT_TRUE(FAILED(Download(31, 7, kQualityOriginal)));
  // A failed download leaves no empty or partial file behind under the final name.
  EXPECT_FALSE(std::filesystem::exists(m_root.DriveC() + "/dl/a.jpg"));
  EXPECT_EQ(m_host.calls.back(), "dialog close");
}

TEST_F(XmlApiTransfersTest, UploadsNeedAFileASessionAndForPicturesAPictureAlbum) {
  TMediaInfo media{};
  // Album 33 is no picture album, so UploadImage refuses it. The empty path and the unknown album
  // 77 below fail equally early, before an upload address is requested.
  EXPECT_EQ(m_api->UploadImage(33, UploadFile("b.jpg", "x").GetString(), &media), E_FAIL);
  EXPECT_EQ(m_api->UploadMedia(31, u"", &media), E_FAIL);
  EXPECT_EQ(m_api->UploadMedia(77, UploadFile("b.jpg", "x").GetString(), &media), E_FAIL);
  EXPECT_EQ(Sent(4600), 0u);
  // An upload address is on offer now, so the missing local file alone keeps the site from being
  // contacted.
  m_service.Queue(4600, Answer("0", "<upload><url>/upload</url></upload>"));
  EXPECT_EQ(m_api->UploadMedia(31, u"C:\\up\\missing.jpg", &media), E_FAIL);
  EXPECT_EQ(m_site.RequestCount(), 0u);
  // The file exists and album 31 was known until now, so both calls below fail for want of a
  // session.
  m_api->Logout();
  EXPECT_EQ(m_api->UploadMedia(31, UploadFile("b.jpg", "x").GetString(), &media), E_FAIL);
  EXPECT_EQ(m_api->DownloadMedia(31, 7, kFolder, 0, nullptr, 0), E_FAIL);
}

}  // namespace
