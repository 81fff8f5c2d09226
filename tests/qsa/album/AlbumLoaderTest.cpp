// An album's content and the archive list read from a real peer: the sound item, the pages of the archive with
// their progress, ids the client gives, and answers that fail, announce too much or name wrong ids.
#include "qsa/album/AlbumArchiveLoader.h"
#include "qsa/album/AlbumContentLoader.h"
#include "qsa/album/AlbumMediaReader.h"
#include "qsa/album/AlbumTestSupport.h"

namespace {

using albumtest::Answer;

// The attributes go in verbatim, so an empty string still gives a well-formed element, one without
// an id. Tests use that for items the service sends unnumbered.
std::string Media(const std::string& attributes, const std::string& children = "") {
  return "<media " + attributes + ">" + children + "</media>";
}

// One archive page announcing from and max, with its items.
std::string Page(int from, int max, const std::string& items) {
  // The items element is closed at once and the media follow as its siblings: Page(1, 250, m)
  // gives items from 1 max 250, then m. The max is only announced and need not match the media
  // sent.
  return Answer("0", "<items from=\"" + std::to_string(from) + "\" max=\"" + std::to_string(max) + "\"/>" + items);
}

// The item number each archive request asked for, in order.
std::vector<int> AskedFrom(const albumtest::AlbumService& service) {
  // The offset 6 skips the text from=" and stoi stops at the closing quote. A request without a
  // start number is recorded as -1, so it shows up in the comparison instead of throwing.
  std::vector<int> asked;
  for (const std::string& body : service.Bodies(4080)) {
    const size_t at = body.find("from=\"");
    asked.push_back(at == std::string::npos ? -1 : std::stoi(body.substr(at + 6)));
  }
  return asked;
}

// Records what the load reports and answers with the results the test sets.
class RecordingProgress : public IRkArchiveProgress {
 public:
  void Open() override { ++opened; }
  HRESULT Report(DWORD percent) override {
    reports.push_back(percent);
    return reportResult;
  }
  HRESULT Close() override {
    ++closed;
    return closeResult;
  }

  int opened = 0;
  int closed = 0;
  std::vector<DWORD> reports;
  // Both results default to success. A test sets them before the load to play a host whose
  // progress display fails.
  HRESULT reportResult = S_OK;
  HRESULT closeResult = S_OK;
};

// Each test gets a fresh, empty album. The fixture holds the reference that comes with new, so the
// destructor releases it and no test may release it itself.
class AlbumLoaderTest : public albumtest::AlbumServiceTest {
 protected:
  ~AlbumLoaderTest() override { m_album->Release(); }

  std::vector<DWORD> Ids() const {
    std::vector<DWORD> ids;
    // Read by position, so a comparison checks the order of the items as well as their ids.
    for (DWORD i = 0; i < m_album->Count(); ++i) ids.push_back(m_album->At(i)->GetRecordId());
    return ids;
  }

  CRkAlbum* m_album = new CRkAlbum;
  // A start value that no load here produces, so a count of 0 after a failure proves that the
  // loader wrote it.
  DWORD m_count = 12345;
  RecordingProgress m_progress;
};

// The content answer gives only the id of the sound. Its name and type come from a second request
// (4000) and its original address from a third (4001), while the media take their values from the
// content answer itself. The count of 3 is the sound plus the two media.
TEST_F(AlbumLoaderTest, TheSoundComesFirstWithItsDetailsAndAddress) {
  m_service.Queue(2020, Answer("0", "<album id=\"31\"><sound id=\"55\"/>" +
                                        Media("id=\"7\"", "<name>a.jpg</name><media_type>image</media_type>"
                                                          "<web>http://w/7</web><print>http://p/7</print>") +
                                        Media("id=\"8\"") + "</album>"));
  m_service.Queue(4000, Answer("0", Media("id=\"55\"", "<name>lied.mp3</name><media_type>audio</media_type>")));
  m_service.Queue(4001, Answer("0", "<media><url>http://o/55</url></media>"));
  ASSERT_EQ(LoadAlbumContent(m_transport, 31, m_album, &m_count), S_OK);
  EXPECT_EQ(m_count, 3u);
  EXPECT_EQ(Ids(), (std::vector<DWORD>{55, 7, 8}));
  const CRkFile* sound = m_album->At(0);
  EXPECT_EQ(sound->GetName(), u"lied.mp3");
  // The unary plus passes a copy of the field, because EXPECT_EQ takes its arguments by reference.
  // Audio is code 2 for a media item.
  EXPECT_EQ(+sound->Info().mediaType, 2u);
  EXPECT_EQ(sound->GetUrl(kQualityOriginal), u"http://o/55");
  EXPECT_EQ(m_album->At(1)->GetUrl(kQualityWeb), u"http://w/7");
  EXPECT_EQ(m_album->At(1)->GetUrl(kQualityPrint), u"http://p/7");
  // Media 8 came without a name element, and its name then reads "0", not empty.
  EXPECT_EQ(m_album->At(2)->GetName(), u"0");
  ASSERT_EQ(m_service.Bodies(4001).size(), 1u);
  EXPECT_NE(m_service.Bodies(4001)[0].find("<media_quality>original</media_quality>"), std::string::npos);
  EXPECT_NE(m_service.Bodies(4000)[0].find("<media id=\"55\"/>"), std::string::npos);
}

// The loader takes a non-empty album as already loaded: it reports the present count and sends
// nothing. To read the content anew, a caller has to start from an album without items.
TEST_F(AlbumLoaderTest, AnAlbumHoldingMediaIsNotReadAgain) {
  CRkFile* file = new CRkFile;
  file->Info().mediaId = 3;
  m_album->AddFile(file);
  ASSERT_EQ(LoadAlbumContent(m_transport, 31, m_album, &m_count), S_OK);
  EXPECT_EQ(m_count, 1u);
  EXPECT_TRUE(m_service.Requests().empty());
}

// The service's error id comes back negated as the result, 10007 as -10007, and the count is set
// to 0. A missing album or count pointer gives plain E_FAIL.
TEST_F(AlbumLoaderTest, ContentFailures) {
  m_service.Queue(2020, Answer("1", "<error id=\"10007\"/>"));
  EXPECT_EQ(LoadAlbumContent(m_transport, 31, m_album, &m_count), -10007);
  EXPECT_EQ(m_count, 0u);
  EXPECT_EQ(LoadAlbumContent(m_transport, 31, nullptr, &m_count), E_FAIL);
  EXPECT_EQ(LoadAlbumContent(m_transport, 31, m_album, nullptr), E_FAIL);
}

// An id inside the range the client gives archive items is refused, so the two never meet.
TEST_F(AlbumLoaderTest, AWrongMediaIdEndsTheContentAndKeepsTheItemsBeforeIt) {
  // 4278190080 is 0xFF000000, the first id of the reserved range. Media 9 has a good id but stands
  // behind the wrong one, so it is not added, while 7 stays and is counted.
  m_service.Queue(2020, Answer("0", "<album>" + Media("id=\"7\"") + Media("id=\"4278190080\"") +
                                        Media("id=\"9\"") + "</album>"));
  EXPECT_EQ(LoadAlbumContent(m_transport, 31, m_album, &m_count), E_FAIL);
  EXPECT_EQ(Ids(), std::vector<DWORD>{7});
  EXPECT_EQ(m_count, 1u);
}

// Requests advance by the page size of 100, not by the items received: each page here holds one
// item, yet the starts are 1, 101 and 201. The third page covers up to 300, beyond the announced
// 250, so no fourth is asked for. The count is what arrived, 3, not what was announced.
TEST_F(AlbumLoaderTest, ArchivePagesUntilTheAnnouncedTotal) {
  for (int from : {1, 101, 201}) {
    m_service.Queue(4080, Page(from, 250, Media("id=\"" + std::to_string(from) + "\" class_id=\"k" +
                                                    std::to_string(from) + "\"")));
  }
  ASSERT_EQ(LoadArchiveContent(m_transport, m_album, &m_count, &m_progress), S_OK);
  EXPECT_EQ(AskedFrom(m_service), (std::vector<int>{1, 101, 201}));
  EXPECT_EQ(m_count, 3u);
  EXPECT_EQ(m_album->Lookup(101)->GetClassId(), u"k101");
  EXPECT_EQ(m_progress.opened, 1);
  EXPECT_EQ(m_progress.closed, 1);
  // Each page counts as 100 items against the total: 100 of 250 is 40, 200 is 80 and 300 is 120.
  // The last value is not cut to 100, so a receiver must accept more.
  EXPECT_EQ(m_progress.reports, (std::vector<DWORD>{40, 80, 120}));
}

// A page that fails ends the load with its failure: no later page is asked for and none is read in its place.
TEST_F(AlbumLoaderTest, TheFirstFailedPageEndsTheArchiveLoad) {
  m_service.Queue(4080, Page(1, 250, Media("id=\"1\"")));
  m_service.Queue(4080, Answer("1", "<error id=\"10012\">Parameter</error>"));
  // This answer stays in the queue. A loader that skipped the failed page would fetch it and list
  // item 201.
  m_service.Queue(4080, Page(201, 250, Media("id=\"201\"")));
  EXPECT_EQ(LoadArchiveContent(m_transport, m_album, &m_count, &m_progress), -10012);
  EXPECT_EQ(AskedFrom(m_service), (std::vector<int>{1, 101}));
  EXPECT_EQ(Ids(), std::vector<DWORD>{1});
  EXPECT_EQ(m_count, 1u);
  EXPECT_EQ(m_progress.closed, 1);
}

// Without an items element there is no total to page by, so the first page is also the last and
// the single report is 100.
TEST_F(AlbumLoaderTest, WithoutItemsOnePageIsReadAtOneHundredPercent) {
  m_service.Queue(4080, Answer("0", Media("id=\"3\"")));
  ASSERT_EQ(LoadArchiveContent(m_transport, m_album, &m_count, &m_progress), S_OK);
  EXPECT_EQ(m_service.Bodies(4080).size(), 1u);
  EXPECT_EQ(m_progress.reports, std::vector<DWORD>{100});
}

TEST_F(AlbumLoaderTest, ItemsWithoutIdGetDistinctIdsOfTheReservedRange) {
  // Ids are handed out downwards from 0xFFFFFFFF, for a missing id and for id 0 alike. The real id
  // 4278190079, one below the reserved range, is kept and uses up none of them, so the next given
  // id is 0xFFFFFFFE. The load also runs without a progress object.
  m_service.Queue(4080, Page(1, 100, Media("") + Media("id=\"4278190079\"") + Media("id=\"0\"") + Media("")));
  ASSERT_EQ(LoadArchiveContent(m_transport, m_album, &m_count, nullptr), S_OK);
  EXPECT_EQ(m_count, 4u);
  EXPECT_EQ(Ids(), (std::vector<DWORD>{0xFFFFFFFF, 4278190079u, 0xFFFFFFFE, 0xFFFFFFFD}));
}

TEST_F(AlbumLoaderTest, ARealIdInTheReservedRangeFailsThePage) {
  // 4294967295 is 0xFFFFFFFF, the very id the unnumbered item before it has just been given. That
  // first item stays in the album, hence the count of 1.
  m_service.Queue(4080, Page(1, 100, Media("") + Media("id=\"4294967295\"")));
  EXPECT_EQ(LoadArchiveContent(m_transport, m_album, &m_count, nullptr), E_FAIL);
  EXPECT_EQ(m_count, 1u);
}

TEST_F(AlbumLoaderTest, AnAnnouncedTotalAboveTheDefaultCapFails) {
  // The total is refused after the first page, so no second request goes out, and the progress is
  // still closed.
  m_service.Queue(4080, Page(1, 1000001, Media("id=\"1\"")));
  EXPECT_EQ(LoadArchiveContent(m_transport, m_album, &m_count, &m_progress), E_FAIL);
  EXPECT_EQ(m_service.Bodies(4080).size(), 1u);
  EXPECT_EQ(m_progress.closed, 1);
}

TEST_F(AlbumLoaderTest, TheCapIsASetting) {
  // The setting has to be in place before the load. It lowers the cap to 150, and it is the
  // announced 151 that fails, not the single item received.
  m_app.AddIniFile(settingstest::WriteIniFile(
                       "album.ini", "[orvekqsa-overrides]\nxmlapi*archive_max_items=150\n"),
                   FALSE, FALSE);
  m_service.Queue(4080, Page(1, 151, Media("id=\"1\"")));
  EXPECT_EQ(LoadArchiveContent(m_transport, m_album, &m_count, nullptr), E_FAIL);
}

TEST_F(AlbumLoaderTest, ProgressFailuresDoNotStopTheLoadAndTheCloseResultIsTheResult) {
  // The E_ABORT from each report is ignored and both pages are read. Close has the last word: its
  // S_FALSE becomes the result although the load itself succeeded.
  m_progress.reportResult = E_ABORT;
  m_progress.closeResult = S_FALSE;
  m_service.Queue(4080, Page(1, 150, Media("id=\"1\"")));
  m_service.Queue(4080, Page(101, 150, Media("id=\"2\"")));
  EXPECT_EQ(LoadArchiveContent(m_transport, m_album, &m_count, &m_progress), S_FALSE);
  EXPECT_EQ(m_count, 2u);
}

TEST_F(AlbumLoaderTest, BrokenPageAnswerFails) {
  // The text breaks off inside an attribute, so it cannot be parsed, and no item reaches the
  // album.
  m_service.Queue(4080, "<zem><response status=\"0\"><media id=");
  EXPECT_EQ(LoadArchiveContent(m_transport, m_album, &m_count, nullptr), E_FAIL);
  EXPECT_EQ(m_count, 0u);
}

}  // namespace
