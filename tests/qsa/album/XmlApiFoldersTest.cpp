// Folder and album operations of the album client against a real peer: the tree loaded once, records by position,
// creating, changing and deleting with the cache following the service, positions and moves, hostile answers.
#include <algorithm>

#include "qsa/album/XmlApiTestSupport.h"

namespace {

using xmlapitest::Answer;
using xmlapitest::Text;
using xmlapitest::XmlApiTest;

// Two folders below the archive: 7 with albums 1 (image) and 2 (video and audio), 8 with album 3 (image).
constexpr char kTree[] =
    "<folder id=\"7\"><name>Reisen</name><album id=\"1\"><name>Rom</name><media_type>image</media_type></album>"
    "<album id=\"2\"><name>Film</name><media_type>video</media_type><media_type>audio</media_type></album></folder>"
    "<folder id=\"8\"><name>Leer</name><album id=\"3\"><media_type>image</media_type></album></folder>";

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// The album's content answer with media items of the given ids.
std::string Content(std::initializer_list<int> ids) {
  std::string media;
  // The items keep the order of the ids, and that order is the one the position and deletion tests
  // count on. Each name is m and the id, which is how an item shows up in the progress calls.
  for (int id : ids) media += "<media id=\"" + std::to_string(id) + "\"><name>m" + std::to_string(id) + "</name></media>";
  return Answer("0", "<album>" + media + "</album>");
}

TEST_F(XmlApiTest, TheTreeIsRequestedOncePerSession) {
  LogInWithTree(kTree);
  DWORD count = 0;
  ASSERT_EQ(m_client->LoadFolderTree(&count), S_OK);
  // The archive counts as a folder, so the two folders of the tree make three.
  EXPECT_EQ(count, 3u);
  EXPECT_EQ(m_service.Count(2000), 1u);
  ASSERT_EQ(m_client->Logout(), S_OK);
  ASSERT_EQ(LogIn(), S_OK);
  ASSERT_EQ(m_client->LoadFolderTree(&count), S_OK);
  EXPECT_EQ(m_service.Count(2000), 2u) << "a new session asks again";
}

// Folder positions count from one and start with the archive: 1 is the archive, 2 is folder 7, 3
// is folder 8. Position 0 and position 4 are therefore both outside.
TEST_F(XmlApiTest, FolderInfoLoadsTheTreeFirst) {
  m_service.Queue(2000, Answer("0", kTree));
  ASSERT_EQ(LogIn(), S_OK);
  TFolderInfo folder{};
  ASSERT_EQ(m_client->GetFolderInfo(2, &folder), S_OK);
  EXPECT_EQ(+folder.folderId, 7u);
  EXPECT_EQ(RecordText(folder.name), u"Reisen");
  ASSERT_EQ(m_client->GetFolderInfo(1, &folder), S_OK);
  EXPECT_EQ(+folder.folderId, 0u) << "the archive folder comes first";
  EXPECT_EQ(m_client->GetFolderInfo(4, &folder), E_FAIL) << "one past the count";
  EXPECT_EQ(m_client->GetFolderInfo(0, &folder), E_FAIL);
  EXPECT_EQ(m_client->GetFolderInfo(1, nullptr), E_FAIL);
  // None of the calls above, failing ones included, caused a second request.
  EXPECT_EQ(m_service.Count(2000), 1u);
}

TEST_F(XmlApiTest, AlbumInfoAndCountByFolder) {
  LogInWithTree(kTree);
  TAlbumInfo album{};
  // Album positions count from one inside their folder, so 2 is the album Film and 3 is past the
  // end.
  ASSERT_EQ(m_client->GetAlbumInfo(7, 2, &album), S_OK);
  EXPECT_EQ(+album.albumId, 2u);
  EXPECT_EQ(RecordText(album.name), u"Film");
  EXPECT_EQ(m_client->GetAlbumInfo(7, 3, &album), E_FAIL);
  EXPECT_EQ(m_client->GetAlbumInfo(9, 1, &album), E_FAIL);
  DWORD count = 0;
  ASSERT_EQ(m_client->GetAlbumCount(7, &count), S_OK);
  EXPECT_EQ(count, 2u);
  EXPECT_EQ(m_client->GetAlbumCount(9, &count), E_FAIL) << "a folder the tree does not hold";
}

// A failed load is not remembered as loaded. The first call returns the service's error negated,
// and the next one sends the request again and gets the tree.
TEST_F(XmlApiTest, AFailingTreeRequestGivesItsErrorAndIsAskedAgain) {
  m_service.Queue(2000, Answer("1", "<error id=\"10020\"/>"));
  m_service.Queue(2000, Answer("0", kTree));
  ASSERT_EQ(LogIn(), S_OK);
  TFolderInfo folder{};
  EXPECT_EQ(m_client->GetFolderInfo(1, &folder), -10020);
  EXPECT_EQ(m_client->GetFolderInfo(2, &folder), S_OK);
  EXPECT_EQ(+folder.folderId, 7u);
}

TEST_F(XmlApiTest, ATreeWithAWrongIdFailsItsLoad) {
  // The second id is larger than a DWORD can hold, 4294967295 at most. The load reports failure,
  // yet folder 7 has been taken over by then.
  m_service.Queue(2000, Answer("0", "<folder id=\"7\"/><folder id=\"99999999999\"/>"));
  ASSERT_EQ(LogIn(), S_OK);
  DWORD count = 0;
  EXPECT_EQ(m_client->LoadFolderTree(&count), E_FAIL);
  TFolderInfo folder{};
  EXPECT_EQ(m_client->GetFolderInfo(2, &folder), S_OK) << "the folders read before it stay";
}

TEST_F(XmlApiTest, ABrokenTreeAnswerFailsAndKeepsNoDocument) {
  // The answer breaks off inside folder 7. The count of 3 after the next load shows that nothing
  // of the half-read folder was added to it.
  m_service.Queue(2000, "<zem><response status=\"0\"><folder id=\"7\">");
  m_service.Queue(2000, Answer("0", kTree));
  ASSERT_EQ(LogIn(), S_OK);
  DWORD count = 0;
  EXPECT_TRUE(FAILED(m_client->LoadFolderTree(&count)));
  ASSERT_EQ(m_client->LoadFolderTree(&count), S_OK);
  EXPECT_EQ(count, 3u);
}

TEST_F(XmlApiTest, ACreatedFolderIsAppendedWithItsNewId) {
  LogInWithTree(kTree);
  m_service.Queue(2100, Answer("0", "<folder id=\"12\"/>"));
  TFolderInfo folder{};
  CopyRecordText(folder.name, CString(u"Neu"));
  ASSERT_EQ(m_client->CreateFolder(&folder), S_OK);
  EXPECT_EQ(+folder.folderId, 12u);
  TFolderInfo last{};
  // Three folders were there, so the new one is found at position 4. The answer carries just an
  // id; the name in the cache comes from the caller's record.
  ASSERT_EQ(m_client->GetFolderInfo(4, &last), S_OK);
  EXPECT_EQ(+last.folderId, 12u);
  EXPECT_EQ(RecordText(last.name), u"Neu");
}

TEST_F(XmlApiTest, AFolderAnswerWithoutIdChangesNothing) {
  LogInWithTree(kTree);
  m_service.Queue(2100, Answer("0", "<folder/>"));
  TFolderInfo folder{};
  // An id the caller left in the record must not pass for the one missing from the answer.
  folder.folderId = 5;
  EXPECT_EQ(m_client->CreateFolder(&folder), E_FAIL);
  DWORD count = 0;
  ASSERT_EQ(m_client->LoadFolderTree(&count), S_OK);
  EXPECT_EQ(count, 3u);
}

// All type slots are zero, and that is found out before any request, so the service never gets an
// album without a type.
TEST_F(XmlApiTest, CreateAlbumWithoutTypesFailsAndSendsNothing) {
  LogInWithTree(kTree);
  TAlbumInfo album{};
  album.folderId = 7;
  EXPECT_EQ(m_client->CreateAlbum(&album), E_FAIL);
  EXPECT_EQ(m_service.Count(2200), 0u);
}

TEST_F(XmlApiTest, AMixedAlbumGetsImageVideoAndAudio) {
  LogInWithTree(kTree);
  m_service.Queue(2200, Answer("0", "<album id=\"40\"><media_type>mixed</media_type></album>"));
  TAlbumInfo album{};
  album.folderId = 8;
  album.mediaTypes[0] = 2;
  album.mediaTypes[1] = 3;
  // A leftover behind a gap. It shows that the list is rewritten as a whole after the answer,
  // since the last slot has to end up as 0.
  album.mediaTypes[3] = 9;
  ASSERT_EQ(m_client->CreateAlbum(&album), S_OK);
  // The two types given are sent as the one word mixed, and the mixed in the answer is spread out
  // to 1, 2, 3 in the album numbering.
  EXPECT_TRUE(Contains(m_service.Bodies(2200).at(0), ">mixed<"));
  EXPECT_EQ(+album.albumId, 40u);
  EXPECT_EQ((std::vector<DWORD>{album.mediaTypes[0], album.mediaTypes[1], album.mediaTypes[2], album.mediaTypes[3]}),
            (std::vector<DWORD>{1, 2, 3, 0}))
      << "the list is exactly the three types";
  DWORD count = 0;
  ASSERT_EQ(m_client->GetAlbumCount(8, &count), S_OK);
  EXPECT_EQ(count, 2u);
}

// The folder is looked up in the cache only after the service has answered. A failure here
// therefore does not mean that nothing was sent: the one request has gone out and was accepted.
TEST_F(XmlApiTest, AnAlbumForAFolderNotCachedFailsAfterTheService) {
  LogInWithTree(kTree);
  m_service.Queue(2200, Answer("0", "<album id=\"40\"/>"));
  TAlbumInfo album{};
  album.folderId = 99;
  album.mediaTypes[0] = 1;
  EXPECT_EQ(m_client->CreateAlbum(&album), E_FAIL);
  EXPECT_EQ(m_service.Count(2200), 1u);
}

// The answer, not the request, is what counts afterwards. The name sent is Ferien? but both the
// cache and the caller's record take over what the service returned, here Ferien and the
// description lang.
TEST_F(XmlApiTest, SetFolderSendsNoEmptyDescriptionAndTakesTheAnswer) {
  LogInWithTree(kTree);
  m_service.Queue(2101, Answer("0", "<folder id=\"7\"><name>Ferien</name><description>lang</description></folder>"));
  TFolderInfo folder{};
  folder.folderId = 7;
  CopyRecordText(folder.name, CString(u"Ferien?"));
  ASSERT_EQ(m_client->SetFolder(&folder), S_OK);
  EXPECT_FALSE(Contains(m_service.Bodies(2101).at(0), "description"));
  EXPECT_TRUE(Contains(m_service.Bodies(2101).at(0), "<folder id=\"7\""));
  EXPECT_EQ(RecordText(folder.description), u"lang");
  TFolderInfo cached{};
  ASSERT_EQ(m_client->GetFolderInfo(2, &cached), S_OK);
  EXPECT_EQ(RecordText(cached.name), u"Ferien");
}

TEST_F(XmlApiTest, SetAlbum2SendsNoIdAndAFailureLeavesTheCache) {
  LogInWithTree(kTree);
  m_service.Queue(2201, Answer("1", "<error id=\"10030\"/>"));
  TAlbumInfo album{};
  album.albumId = 1;
  CopyRecordText(album.name, CString(u"Paris"));
  EXPECT_EQ(m_client->SetAlbum2(&album), -10030);
  // The album is not identified in the body by an id attribute, unlike the folder in SetFolder.
  EXPECT_FALSE(Contains(m_service.Bodies(2201).at(0), "<album id="));
  TAlbumInfo cached{};
  ASSERT_EQ(m_client->GetAlbumInfo(7, 1, &cached), S_OK);
  // The cache is changed only after the service has agreed, so the old name is still there.
  EXPECT_EQ(RecordText(cached.name), u"Rom");
}

// With FALSE the albums get no requests of their own, and the cached folder disappears together
// with its albums. No answer is queued for request 2103; the service then answers with success.
TEST_F(XmlApiTest, DeleteFolderWithoutAlbumsSendsOnlyItsRequest) {
  LogInWithTree(kTree);
  ASSERT_EQ(m_client->DeleteFolder(7, FALSE), S_OK);
  EXPECT_EQ(m_service.Count(2203), 0u);
  EXPECT_EQ(m_service.Count(2103), 1u);
  DWORD count = 0;
  EXPECT_EQ(m_client->GetAlbumCount(7, &count), E_FAIL);
}

// The albums are deleted one after another, and the first refusal ends the work before the
// folder's own request. Nothing is undone: album 1 is gone from the service and the cache, and
// album 2 moves up to position 1.
TEST_F(XmlApiTest, DeleteFolderKeepsTheFolderWhenAnAlbumCannotGo) {
  LogInWithTree(kTree);
  m_service.Queue(2020, Content({}));
  m_service.Queue(2203, Answer("0", ""));
  m_service.Queue(2203, Answer("1", "<error id=\"10040\"/>"));
  EXPECT_EQ(m_client->DeleteFolder(7, TRUE), -10040);
  EXPECT_EQ(m_service.Count(2103), 0u);
  DWORD count = 0;
  ASSERT_EQ(m_client->GetAlbumCount(7, &count), S_OK);
  EXPECT_EQ(count, 1u) << "the first album went";
  TAlbumInfo album{};
  ASSERT_EQ(m_client->GetAlbumInfo(7, 1, &album), S_OK);
  EXPECT_EQ(+album.albumId, 2u);
}

// Folder 7 has two albums, so two album deletions must come before the single folder deletion. The
// folder leaves the cache at the end.
TEST_F(XmlApiTest, DeleteFolderWithEmptyAlbumsDeletesAllThenTheFolder) {
  LogInWithTree(kTree);
  m_service.Queue(2020, Content({}));
  ASSERT_EQ(m_client->DeleteFolder(7, TRUE), S_OK);
  EXPECT_EQ(m_service.Count(2203), 2u);
  EXPECT_EQ(m_service.Count(2103), 1u);
  DWORD count = 0;
  EXPECT_EQ(m_client->GetAlbumCount(7, &count), E_FAIL);
}

// Deleting with media goes in three stages: load the content, delete the items, delete the album.
// A refused item stops it before the third, so the album stays both at the service and in the
// cache. The progress display must still be closed on this way out.
TEST_F(XmlApiTest, DeleteAlbumWithMediaSendsNothingMoreWhenAnItemCannotGo) {
  LogInWithTree(kTree);
  m_host.offerStatus = true;
  m_service.Queue(2020, Content({31, 32, 33, 34}));
  m_service.Queue(4410, Answer("1", "<error id=\"10050\"/>"));
  EXPECT_TRUE(FAILED(m_client->DeleteAlbum(1, TRUE)));
  EXPECT_EQ(m_service.Count(2020), 1u) << "the album's content is loaded first";
  EXPECT_EQ(m_service.Count(2203), 0u);
  TAlbumInfo album{};
  EXPECT_EQ(m_client->GetAlbumInfo(7, 1, &album), S_OK) << "the album stays cached";
  ASSERT_GE(m_host.calls.size(), 4u);
  // The scale runs from 0 to 100, and the first item is announced by position and name before its
  // deletion is tried.
  EXPECT_EQ(m_host.calls.at(0), "OpenStatus 100");
  EXPECT_EQ(m_host.calls.at(1), "SetStatus 0");
  EXPECT_EQ(m_host.calls.at(2), "SetAddInfo m31");
  EXPECT_EQ(m_host.calls.back(), "CloseStatus");
  // One reference is the host's own; a higher count would mean that an interface was queried and
  // not released.
  EXPECT_EQ(m_host.refs, 1u) << "the progress interfaces are released";
}

// When the host offers no status line, progress goes to the dialog and the transfer interface
// instead. The dialog is opened and positioned before its first text, and it has to be closed
// after a failure as well.
TEST_F(XmlApiTest, DeleteAlbumShowsProgressInTheDialogWithoutAStatusLine) {
  LogInWithTree(kTree);
  m_host.offerTransfer = true;
  m_host.offerDialog = true;
  m_host.dialog.closeResult = E_ABORT;
  m_service.Queue(2020, Content({31}));
  m_service.Queue(4410, Answer("1", "<error id=\"10050\"/>"));
  EXPECT_TRUE(FAILED(m_client->DeleteAlbum(1, TRUE)));
  ASSERT_GE(m_host.calls.size(), 5u);
  EXPECT_EQ(std::vector<std::string>(m_host.calls.begin(), m_host.calls.begin() + 5),
            (std::vector<std::string>{"GetProgressDialog", "Dialog open '' 0-100", "Dialog position 0",
                                      "Dialog text m31 0", "Download 0/100"}));
  EXPECT_EQ(m_host.calls.back(), "Dialog close");
  // The dialog starts without a reference, so unlike the host it must come back to zero.
  EXPECT_EQ(m_host.dialog.refs, 0u);
  EXPECT_EQ(m_host.refs, 1u);
}

TEST_F(XmlApiTest, DeletingAnAlbumOfFourItemsReportsAQuarterPerItem) {
  LogInWithTree(kTree);
  m_host.offerStatus = true;
  m_service.Queue(2020, Content({31, 32, 33, 34}));
  ASSERT_EQ(m_client->DeleteAlbum(1, TRUE), S_OK);
  std::vector<std::string> steps;
  for (const std::string& call : m_host.calls) {
    // rfind with position 0 tests only the start of the text, so this keeps the SetStatus calls
    // and leaves out the names in between.
    if (call.rfind("SetStatus ", 0) == 0) steps.push_back(call);
  }
  // The value is reported before each item as its index times 100 divided by the count: 0, 25, 50,
  // 75 for four items. 100 is not reported; closing follows the last item.
  EXPECT_EQ(steps, (std::vector<std::string>{"SetStatus 0", "SetStatus 25", "SetStatus 50", "SetStatus 75"}));
  EXPECT_EQ(m_host.calls.back(), "CloseStatus");
}

TEST_F(XmlApiTest, DeletingAnAlbumWithMediaDeletesEachItemAndThenTheAlbum) {
  LogInWithTree(kTree);
  m_service.Queue(2020, Content({31, 32, 33, 34}));
  ASSERT_EQ(m_client->DeleteAlbum(1, TRUE), S_OK);
  std::vector<int> order = m_service.Order();
  // Cuts off the login, tree and content requests in front of the first item deletion. What
  // remains must match exactly, so an extra request between or after the deletions would show as
  // well.
  order.erase(order.begin(), std::find(order.begin(), order.end(), 4410));
  EXPECT_EQ(order, (std::vector<int>{4410, 4410, 4410, 4410, 2203}));
  const std::vector<std::string> deletions = m_service.Bodies(4410);
  ASSERT_EQ(deletions.size(), 4u);
  for (size_t i = 0; i < deletions.size(); ++i) {
    // The items go in the order of the content answer, one request each, starting with 31.
    EXPECT_TRUE(Contains(deletions[i], "id=\"" + std::to_string(31 + i) + "\"")) << deletions[i];
  }
  TAlbumInfo album{};
  EXPECT_EQ(m_client->GetAlbumInfo(7, 1, &album), S_OK) << "the folder's other album moved up";
  EXPECT_EQ(album.albumId, 2u);
}

// The archive has id 0 and its content comes through request 4080 rather than 2020. The announced
// 4000000000 still fits into a DWORD, so it is refused for its size and not as unreadable, and no
// item is deleted on the strength of a partial list.
TEST_F(XmlApiTest, AnArchiveAnnouncingTooManyItemsIsNotDeleted) {
  LogInWithTree(kTree);
  m_service.Queue(4080, Answer("0", "<items from=\"1\" max=\"4000000000\"/><media id=\"5\"/>"));
  EXPECT_TRUE(FAILED(m_client->DeleteAlbum(0, TRUE)));
  EXPECT_EQ(m_service.Count(4410), 0u);
  EXPECT_EQ(m_service.Count(2203), 0u);
}

TEST_F(XmlApiTest, DeleteAlbumWithoutMediaRemovesItFromTheCache) {
  LogInWithTree(kTree);
  ASSERT_EQ(m_client->DeleteAlbum(3, FALSE), S_OK);
  // Without media there is no need to know the content, so it is not loaded.
  EXPECT_EQ(m_service.Count(2020), 0u);
  DWORD count = 0;
  ASSERT_EQ(m_client->GetAlbumCount(8, &count), S_OK);
  EXPECT_EQ(count, 0u);
  EXPECT_EQ(m_client->DeleteAlbum(3, FALSE), E_FAIL) << "the service agreed, the cache had no such album";
}

// Album 1 holds images and album 99 is not cached, and both are refused before a request. Album 2
// has video and audio, which makes it mixed without images.
TEST_F(XmlApiTest, SetAlbumPropertyOnlyForMixedAlbumsWithoutImages) {
  LogInWithTree(kTree);
  EXPECT_EQ(m_client->SetAlbumProperty(1, TRUE), E_FAIL);
  EXPECT_EQ(m_client->SetAlbumProperty(99, TRUE), E_FAIL);
  EXPECT_EQ(m_service.Count(2205), 0u);
  ASSERT_EQ(m_client->SetAlbumProperty(2, TRUE), S_OK);
  EXPECT_TRUE(Contains(m_service.Bodies(2205).at(0), ">true<"));
}

// The kind chooses the list: 0 is the media of album parent, 1 the folders, for which parent is 0,
// and 2 the albums of folder parent.
struct PositionCase {
  // Becomes part of the test's name, so it must be unique and consist of letters and digits.
  const char* name;
  DWORD kind;
  DWORD parent;
  DWORD item;
  HRESULT result;
  LONG position;
};

class XmlApiPositionTest : public XmlApiTest, public ::testing::WithParamInterface<PositionCase> {};

TEST_P(XmlApiPositionTest, GivesTheIndexInTheCachedList) {
  LogInWithTree(kTree);
  // Neither a valid index here nor the failure value, so a -1 afterwards was written by the call
  // itself.
  LONG position = 99;
  EXPECT_EQ(m_client->GetPosition(GetParam().kind, GetParam().parent, GetParam().item, &position),
            GetParam().result);
  EXPECT_EQ(position, GetParam().position);
}

// These positions count from zero, unlike those of GetFolderInfo: folder 8 follows the archive and
// folder 7 and is at 2. An item that is not in the named list gives E_FAIL and -1, even if another
// folder holds it.
INSTANTIATE_TEST_SUITE_P(Kinds, XmlApiPositionTest,
                         ::testing::Values(PositionCase{"Folder", 1, 0, 8, S_OK, 2},
                                           PositionCase{"FolderUnknown", 1, 0, 9, E_FAIL, -1},
                                           PositionCase{"Album", 2, 7, 2, S_OK, 1},
                                           PositionCase{"AlbumOfAnotherFolder", 2, 7, 3, E_FAIL, -1},
                                           PositionCase{"MediaOfUnknownAlbum", 0, 99, 5, E_FAIL, -1},
                                           PositionCase{"UnknownKind", 3, 7, 2, E_FAIL, -1},
                                           PositionCase{"ItemZero", 1, 0, 0, E_FAIL, -1}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(XmlApiTest, MovingAFolderSendsThePositionFromOneAndReordersAfterwards) {
  LogInWithTree(kTree);
  ASSERT_EQ(m_client->MoveToPosition(1, 0, 8, 0), S_OK);
  // The client takes an index from zero and the service wants one from one, so target 0 goes out
  // as 1.
  EXPECT_TRUE(Contains(m_service.Bodies(2102).at(0), "<position>1</position>"));
  LONG position = -1;
  ASSERT_EQ(m_client->GetPosition(1, 0, 8, &position), S_OK);
  EXPECT_EQ(position, 0);
}

// Covers folders and albums alike: the service's error comes back negated, and the cached order is
// touched only after it has agreed.
TEST_F(XmlApiTest, AFailedMoveLeavesTheCacheInItsOrder) {
  LogInWithTree(kTree);
  m_service.Queue(2102, Answer("1", "<error id=\"10021\"/>"));
  m_service.Queue(2202, Answer("1", "<error id=\"10022\"/>"));
  EXPECT_EQ(m_client->MoveToPosition(1, 0, 8, 0), -10021);
  EXPECT_EQ(m_client->MoveToPosition(2, 7, 2, 0), -10022);
  LONG position = -1;
  ASSERT_EQ(m_client->GetPosition(1, 0, 8, &position), S_OK);
  EXPECT_EQ(position, 2);
  ASSERT_EQ(m_client->GetPosition(2, 7, 2, &position), S_OK);
  EXPECT_EQ(position, 1);
}

TEST_F(XmlApiTest, AMoveBeyondTheListSendsNothing) {
  LogInWithTree(kTree);
  // The archive and two folders take the indexes 0 to 2, so 3 is already one too far; the end of
  // the list is no valid target.
  EXPECT_EQ(m_client->MoveToPosition(1, 0, 8, 3), E_FAIL);
  EXPECT_EQ(m_client->MoveToPosition(2, 7, 3, 0), E_FAIL) << "an album of another folder";
  EXPECT_EQ(m_client->MoveToPosition(4, 7, 2, 0), E_FAIL);
  EXPECT_EQ(m_service.Count(2102) + m_service.Count(2202), 0u);
}

TEST_F(XmlApiTest, MovingAlbumInItsFolder) {
  LogInWithTree(kTree);
  ASSERT_EQ(m_client->MoveToPosition(2, 7, 2, 0), S_OK);
  EXPECT_TRUE(Contains(m_service.Bodies(2202).at(0), "<position>1</position>"));
  TAlbumInfo album{};
  ASSERT_EQ(m_client->GetAlbumInfo(7, 1, &album), S_OK);
  // The same album that was second is now found at position 1, which means the cached list itself
  // was reordered.
  EXPECT_EQ(+album.albumId, 2u);
}

// Album 1 with the cached items 31 to 34: an album deletion whose first item deletion fails leaves them loaded.
class XmlApiMediaOrderTest : public XmlApiTest {
 protected:
  XmlApiMediaOrderTest() {
    // The order matters: the tree must be cached before album 1 can be found, and the content
    // answer must be queued before the deletion asks for it. Only one refusal is queued for
    // request 4410, and the deletion uses it up.
    LogInWithTree(kTree);
    m_service.Queue(2020, Content({31, 32, 33, 34}));
    m_service.Queue(4410, Answer("1", "<error id=\"10050\"/>"));
    EXPECT_TRUE(FAILED(m_client->DeleteAlbum(1, TRUE)));
  }
  LONG PositionOf(DWORD mediaId) {
    LONG position = -1;
    // The result is ignored because a failing call writes -1, which no item can have as its
    // position.
    m_client->GetPosition(0, 1, mediaId, &position);
    return position;
  }
};

// The request carries the whole list and not just the moved item, so the new order has to be
// worked out before the service agrees. Moving 33 from index 2 to 0 turns 31, 32, 33, 34 into 33,
// 31, 32, 34. The first answer refuses and the second accepts, which shows that the cache follows
// only the accepted one.
TEST_F(XmlApiMediaOrderTest, TheOrderRequestListsTheNewOrderBeforeTheCacheChanges) {
  m_service.Queue(4430, Answer("1", "<error id=\"10060\"/>"));
  m_service.Queue(4430, Answer("0", ""));
  EXPECT_EQ(m_client->MoveToPosition(0, 1, 33, 0), -10060);
  const std::string order = m_service.Bodies(4430).at(0);
  EXPECT_LT(order.find("\"33\""), order.find("\"31\"")) << order;
  EXPECT_LT(order.find("\"31\""), order.find("\"32\""));
  EXPECT_EQ(PositionOf(33), 2) << "a refused move leaves the cache";
  ASSERT_EQ(m_client->MoveToPosition(0, 1, 33, 0), S_OK);
  EXPECT_EQ(PositionOf(33), 0);
  // Item 34 lies behind both the old and the new place, so it does not shift.
  EXPECT_EQ(PositionOf(34), 3);
}

TEST_F(XmlApiMediaOrderTest, AMoveOutsideTheListSendsNothing) {
  // Four items have the indexes 0 to 3, so 4 is refused before anything is sent.
  EXPECT_EQ(m_client->MoveToPosition(0, 1, 33, 4), E_FAIL);
  EXPECT_EQ(m_client->MoveToPosition(0, 2, 33, 0), E_FAIL) << "an item of another album";
  EXPECT_EQ(m_service.Count(4430), 0u);
}

}  // namespace
