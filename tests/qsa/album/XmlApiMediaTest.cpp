// The album client's media operations against an album service on 127.0.0.1: counting and listing, details read
// once, deleting through either request, moving and adding with the cache changed only after the service agreed,
// and answers that fail or name the wrong item.
#include "MediaClientTestSupport.h"

namespace {

using albumtest::Answer;
using mediatest::MediaElement;

// SetUp logs in and queues one content answer for album 31 with items 7 and 8, so a test starts
// with a session but has to read an album, usually through Count(31), before its items are cached.
// The steps that follow depend on that read: Ids then shows the cached list, and Sent tells how
// many requests of a kind went out.
class XmlApiMediaTest : public mediatest::MediaClientTest {
 protected:
  void SetUp() override {
    LogIn();
    QueueContent(31, MediaElement(7, "<name>a.jpg</name><media_type>image</media_type>") +
                         MediaElement(8, "<name>b.jpg</name><media_type>image</media_type>"));
  }
};

// Count and Ids both need the album's content, yet one 2020 request serves them, so the second
// read comes from the cache.
TEST_F(XmlApiMediaTest, CountAndInfoReadTheAlbumsContentOnce) {
  EXPECT_EQ(Count(31), 2u);
  EXPECT_EQ(Ids(31), (std::vector<DWORD>{7, 8}));
  EXPECT_EQ(Sent(2020), 1u);
  EXPECT_EQ(Sent(4080), 0u);
}

TEST_F(XmlApiMediaTest, TheArchiveAlbumReadsTheArchiveList) {
  m_service.Queue(4080, Answer("0", "<items from=\"1\" max=\"2\"/>" + MediaElement(70, "") + MediaElement(71, "")));
  EXPECT_EQ(Count(0), 2u);
  EXPECT_EQ(Sent(4080), 1u);
  EXPECT_EQ(Sent(2020), 0u);
}

TEST_F(XmlApiMediaTest, UnknownAlbumsAndPositionsFail) {
  // The start value 99 shows that a failing call leaves the caller's count alone.
  DWORD count = 99;
  EXPECT_EQ(m_api->GetMediaCount(77, &count), E_FAIL);
  EXPECT_EQ(count, 99u);
  TMediaInfo media{};
  // Positions start at 1. With two items, 1 and 2 are valid, so 0 and 3 lie just outside at either
  // end.
  EXPECT_EQ(m_api->GetMediaInfo(31, 0, &media), E_FAIL);
  EXPECT_EQ(m_api->GetMediaInfo(31, 3, &media), E_FAIL);
  // Position 2 exists, so the null record is what makes this call fail.
  EXPECT_EQ(m_api->GetMediaInfo(31, 2, nullptr), E_FAIL);
}

TEST_F(XmlApiMediaTest, AFailingContentExchangeIsTheResult) {
  // Reading album 31 first uses up the answer queued in SetUp, so the failing one meets the
  // request for album 32.
  Count(31);
  m_service.Queue(2020, Answer("1", "<error id=\"10006\"/>"));
  DWORD count = 0;
  // A service error comes back as its negated id, here 10006 as -10006.
  EXPECT_EQ(m_api->GetMediaCount(32, &count), -10006);
}

TEST_F(XmlApiMediaTest, DetailsAreReadOnceAndKeepTheGivenIdWhenTheAnswerNamesNone) {
  Count(31);
  // The media element carries a class_id but no id, so the record has to keep the 7 that was asked
  // for.
  m_service.Queue(4000, Answer("0", "<media class_id=\"c7\"><filesize>2048</filesize><width>640</width>"
                                    "<height>480</height><name>Strand</name><media_type>image</media_type></media>"));
  TMediaInfo media{};
  ASSERT_EQ(m_api->GetMediaDetail(7, &media), S_OK);
  // The unary plus yields a promoted copy, so the macro binds no reference to the record's field.
  EXPECT_EQ(+media.mediaId, 7u);
  EXPECT_EQ(+media.width, 640u);
  EXPECT_EQ(+media.height, 480u);
  EXPECT_EQ(+media.fileSize, 2048);
  EXPECT_EQ(RecordText(media.name), u"Strand");
  TMediaInfo again{};
  ASSERT_EQ(m_api->GetMediaDetail(7, &again), S_OK);
  EXPECT_EQ(+again.width, 640u);
  EXPECT_EQ(Sent(4000), 1u);
}

TEST_F(XmlApiMediaTest, DetailsNamingAnotherItemAreRefusedAndChangeNothing) {
  Count(31);
  // The request was for item 7 and the answer names item 8; taking it over would put one item's
  // details on another.
  m_service.Queue(4000, Answer("0", "<media id=\"8\"><name>fremd</name><width>1</width></media>"));
  TMediaInfo media{};
  EXPECT_EQ(m_api->GetMediaDetail(7, &media), E_FAIL);
  EXPECT_EQ(Ids(31), (std::vector<DWORD>{7, 8}));
  TMediaInfo kept{};
  ASSERT_EQ(m_api->GetMediaInfo(31, 1, &kept), S_OK);
  // The name is still the one from the album's content, so nothing of the refused answer was
  // merged.
  EXPECT_EQ(RecordText(kept.name), u"a.jpg");
}

TEST_F(XmlApiMediaTest, BrokenDetailsXmlFailsAndAsksAgainNextTime) {
  Count(31);
  // The first answer breaks off inside the media element and the second is whole. A failed read
  // must not mark item 7 as read, which is why two 4000 requests are expected.
  m_service.Queue(4000, "<zem><response status=\"0\"><media");
  m_service.Queue(4000, Answer("0", "<media id=\"7\"><width>3</width></media>"));
  TMediaInfo media{};
  EXPECT_TRUE(FAILED(m_api->GetMediaDetail(7, &media)));
  ASSERT_EQ(m_api->GetMediaDetail(7, &media), S_OK);
  EXPECT_EQ(+media.width, 3u);
  EXPECT_EQ(Sent(4000), 2u);
}

TEST_F(XmlApiMediaTest, DeleteUsesTheArchiveRequestWhenTheWebsiteInformationAsks) {
  Count(31);
  ASSERT_EQ(m_api->DeleteMedia(7), S_OK);
  EXPECT_EQ(Sent(4410), 1u);
  EXPECT_EQ(Ids(31), (std::vector<DWORD>{8}));
  // The record starts with its own size. The 1 in the third field switches the next delete from
  // request 4410 to 4413.
  TWebsiteInfo website{sizeof(TWebsiteInfo), 0, 1, 0};
  ASSERT_EQ(m_api->SetWebsiteInfo(&website), S_OK);
  ASSERT_EQ(m_api->DeleteMedia(8), S_OK);
  // This has to be an ASSERT, because the next line indexes the first recorded body.
  ASSERT_EQ(Sent(4413), 1u);
  EXPECT_NE(m_service.Bodies(4413)[0].find("<media id=\"8\""), std::string::npos);
  EXPECT_EQ(Sent(4410), 1u);
}

TEST_F(XmlApiMediaTest, AFailedDeleteKeepsTheItem) {
  Count(31);
  m_service.Queue(4410, Answer("1", "<error id=\"10020\"/>"));
  EXPECT_EQ(m_api->DeleteMedia(7), -10020);
  // Item 99 is not in the album that was read, so the result is the general failure and not a
  // service error id.
  EXPECT_EQ(m_api->DeleteMedia(99), E_FAIL);
  EXPECT_EQ(Ids(31), (std::vector<DWORD>{7, 8}));
}

// Three moves are refused without a request: the target album 77 is unknown, item 7 is not in the
// source album 32, and item 99 is in no album that was read.
TEST_F(XmlApiMediaTest, MoveChecksTheCacheBeforeItSends) {
  Count(31);
  EXPECT_EQ(m_api->MoveMedia(31, 77, 7), E_FAIL);
  EXPECT_EQ(m_api->MoveMedia(32, 31, 7), E_FAIL);
  EXPECT_EQ(m_api->MoveMedia(31, 32, 99), E_FAIL);
  EXPECT_EQ(Sent(4400), 0u);
}

TEST_F(XmlApiMediaTest, MoveChangesTheCacheOnlyWhenTheServiceAgrees) {
  Count(31);
  QueueContent(32, MediaElement(9, "<media_type>video</media_type>"));
  Count(32);
  // The same move is tried twice, first refused and then agreed to. After the refusal item 7 is
  // still in album 31; after the agreement it leaves that list and goes to the end of album 32,
  // giving 9, 7.
  m_service.Queue(4400, Answer("1", "<error id=\"10030\"/>"));
  EXPECT_EQ(m_api->MoveMedia(31, 32, 7), -10030);
  EXPECT_EQ(Ids(31), (std::vector<DWORD>{7, 8}));
  m_service.Queue(4400, Answer("0", ""));
  ASSERT_EQ(m_api->MoveMedia(31, 32, 7), S_OK);
  EXPECT_EQ(Ids(31), (std::vector<DWORD>{8}));
  EXPECT_EQ(Ids(32), (std::vector<DWORD>{9, 7}));
  const std::string body = m_service.Bodies(4400).back();
  EXPECT_NE(body.find("<old_album id=\"31\""), std::string::npos);
}

// Album 0 is the archive. A move from album 31 names it in an old_album element, while a move from
// the archive has to leave that element out.
TEST_F(XmlApiMediaTest, MoveOutOfTheArchiveSendsNoOldAlbum) {
  m_service.Queue(4080, Answer("0", "<items from=\"1\" max=\"2\"/>" + MediaElement(70, "") + MediaElement(71, "")));
  Count(0);
  Count(31);
  ASSERT_EQ(m_api->MoveMedia(0, 31, 70), S_OK);
  EXPECT_EQ(m_service.Bodies(4400).back().find("old_album"), std::string::npos);
  EXPECT_EQ(Ids(0), (std::vector<DWORD>{71}));
  EXPECT_EQ(Ids(31), (std::vector<DWORD>{7, 8, 70}));
}

TEST_F(XmlApiMediaTest, AddToAlbumTakesTheItemOutOfTheArchiveIntoAnImageAlbum) {
  m_service.Queue(4080, Answer("0", "<items from=\"1\" max=\"2\"/>" +
                                        MediaElement(70, "<media_type>audio</media_type>") + MediaElement(71, "")));
  Count(0);
  Count(31);
  QueueContent(34, MediaElement(80, "<media_type>image</media_type>"));
  Count(34);
  // Neither album 33 nor the archive itself takes the audio item, and both are refused before a
  // 4501 request goes out.
  EXPECT_EQ(m_api->AddMediaToAlbum(33, 70), E_FAIL);
  EXPECT_EQ(m_api->AddMediaToAlbum(0, 70), E_FAIL);
  EXPECT_EQ(Sent(4501), 0u);
  ASSERT_EQ(m_api->AddMediaToAlbum(34, 70), S_OK);
  EXPECT_EQ(Ids(0), (std::vector<DWORD>{71}));
  EXPECT_EQ(Ids(34), (std::vector<DWORD>{80, 70}));
}

TEST_F(XmlApiMediaTest, CountingLoadsTheTreeFirstAndStillFailsForAnUnknownAlbum) {
  // A second log-in on an open session fails, so the fixture's session has to end first.
  m_api->Logout();
  ASSERT_EQ(m_api->Login(m_host.Callback(), m_service.Url("/xml").GetString(), u"anna", u"geheim"), S_OK);
  DWORD count = 99;
  EXPECT_EQ(m_api->GetMediaCount(77, &count), E_FAIL);
  // The new session starts without a tree, so GetMediaCount fetches it before it can tell that
  // album 77 is unknown. That is the second 2000 request.
  EXPECT_EQ(Sent(2000), 2u);
  EXPECT_EQ(count, 99u);
  EXPECT_EQ(Count(31), 2u);
}

TEST_F(XmlApiMediaTest, OperationsNeedASession) {
  m_api->Logout();
  DWORD count = 0;
  TMediaInfo media{};
  EXPECT_EQ(m_api->GetMediaCount(31, &count), E_FAIL);
  EXPECT_EQ(m_api->GetMediaInfo(31, 1, &media), E_FAIL);
  EXPECT_EQ(m_api->DeleteMedia(7), E_FAIL);
  EXPECT_EQ(m_api->MoveMedia(31, 32, 7), E_FAIL);
  EXPECT_EQ(m_api->AddMediaToAlbum(31, 7), E_FAIL);
}

}  // namespace
