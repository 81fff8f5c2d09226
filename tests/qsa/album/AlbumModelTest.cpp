// The cached tree: lists with their id maps, albums' type rules, media addresses, the lookups across the tree and
// the archive folder.
#include <gtest/gtest.h>

#include <vector>

#include "platform/com/ComPtr.h"
#include "qsa/album/RkFolderTree.h"

namespace {

// The item comes with the one reference from new, which AddFile takes over. A test that lists it
// must not release it again.
CRkFile* File(DWORD id) {
  CRkFile* file = new CRkFile;
  file->Info().mediaId = id;
  return file;
}

// The caller owns the reference to the album returned, while the items belong to the album.
CRkAlbum* AlbumWith(DWORD id, std::initializer_list<DWORD> mediaIds) {
  CRkAlbum* album = new CRkAlbum;
  album->Info().albumId = id;
  for (DWORD mediaId : mediaIds) album->AddFile(File(mediaId));
  return album;
}

CRkFolder* FolderWith(DWORD id, std::initializer_list<CRkAlbum*> albums) {
  CRkFolder* folder = new CRkFolder;
  TFolderInfo info{};
  info.folderId = id;
  folder->SetInfo(&info);
  for (CRkAlbum* album : albums) folder->AddAlbum(album);
  return folder;
}

// The ids by position, independent of the id map.
std::vector<DWORD> Order(const CRkAlbum& album) {
  std::vector<DWORD> ids;
  for (DWORD i = 0; i < album.Count(); ++i) ids.push_back(album.At(i)->GetRecordId());
  return ids;
}

// Every listed id finds its own index.
void ExpectMapped(const CRkAlbum& album) {
  // Holds only for lists without duplicate ids, since for a repeated id the map gives the later
  // index.
  for (DWORD i = 0; i < album.Count(); ++i) EXPECT_EQ(album.IndexOf(album.At(i)->GetRecordId()), i);
}

// Three items, so that a first, a middle and a last one can be removed or moved.
class AlbumList : public ::testing::Test {
 protected:
  ~AlbumList() override { m_album->Release(); }
  CRkAlbum* m_album = AlbumWith(1, {10, 20, 30});
};

// Taking out 20 moves 30 from index 2 to index 1, and the id map has to follow, or a lookup of 30
// would point past the end. A second removal finds nothing and says so.
TEST_F(AlbumList, RemoveOfTheMiddleItemKeepsTheOthersFoundAtTheirNewIndexes) {
  EXPECT_TRUE(m_album->Remove(20));
  EXPECT_EQ(Order(*m_album), (std::vector<DWORD>{10, 30}));
  ExpectMapped(*m_album);
  EXPECT_FALSE(m_album->Remove(20));
}

TEST_F(AlbumList, DetachHandsTheReferenceToTheCaller) {
  CRkFile* file = m_album->Lookup(30);
  // The extra reference makes the count 2, one for the list and one for the test. Detach drops the
  // item without releasing it, so the test now holds both, and the two releases return 1 and then
  // 0.
  file->AddRef();
  EXPECT_TRUE(m_album->Detach(30));
  EXPECT_EQ(file->Release(), 1u);
  EXPECT_EQ(file->Release(), 0u);
  EXPECT_EQ(m_album->IndexOf(30), kNoListIndex);
}

// The target is the index the item has after the move: 10 sent to 2 ends up last and the others
// move up by one. An index equal to the count, an unknown id and kNoListIndex are refused, and the
// order stays as it was.
TEST_F(AlbumList, MoveTo) {
  EXPECT_TRUE(m_album->MoveTo(10, 2));
  EXPECT_EQ(Order(*m_album), (std::vector<DWORD>{20, 30, 10}));
  ExpectMapped(*m_album);
  EXPECT_FALSE(m_album->MoveTo(10, 3));
  EXPECT_FALSE(m_album->MoveTo(99, 0));
  EXPECT_FALSE(m_album->MoveTo(10, kNoListIndex));
  EXPECT_EQ(Order(*m_album), (std::vector<DWORD>{20, 30, 10}));
}

// The list grows to four items but the map holds one entry for each id, so 20 now leads to the
// later item. A null item is ignored and not counted.
TEST_F(AlbumList, DuplicateIdsStayAndTheLaterIsFound) {
  CRkFile* later = File(20);
  m_album->AddFile(later);
  m_album->AddFile(nullptr);
  EXPECT_EQ(m_album->Count(), 4u);
  EXPECT_EQ(m_album->IdCount(), 3u);
  EXPECT_EQ(m_album->Lookup(20), later);
  EXPECT_EQ(m_album->IndexOf(12345), kNoListIndex);
}

// Type 1 alone is not decisive: {1, 3} accepts images, but {1, 2, 3} does not and counts as mixed
// without images. A single type 2 and an album without types are neither.
TEST(AlbumTypesTest, ImagesAndMixedAlbums) {
  struct Row {
    std::vector<DWORD> types;
    BOOL acceptsImages;
    BOOL mixedWithoutImages;
  };
  const Row rows[] = {{{1, 3}, TRUE, FALSE},  {{1, 2, 3}, FALSE, TRUE}, {{2, 3}, FALSE, TRUE},
                      {{1}, TRUE, FALSE},     {{}, FALSE, FALSE},       {{2}, FALSE, FALSE}};
  for (const Row& row : rows) {
    CComPtr<IUnknown> hold;
    CRkAlbum* album = AlbumWith(1, {});
    // Attach takes over the reference from new without adding one, so the album is freed at the
    // end of each pass.
    hold.Attach(static_cast<IUnknown*>(album));
    for (size_t i = 0; i < row.types.size(); ++i) album->Info().mediaTypes[i] = row.types[i];
    EXPECT_EQ(album->AcceptsImages(), row.acceptsImages) << row.types.size();
    EXPECT_EQ(album->IsMixedWithoutImages(), row.mixedWithoutImages) << row.types.size();
  }
}

TEST(MediaItemTest, AddressesByQualityAndIdentity) {
  CRkFile* file = File(5);
  // Each quality stores its own letter, 1 as b up to 5 as f, which shows below which slot an
  // address came from. The unknown quality 7 gives f, the address stored for 5.
  for (DWORD quality : {1u, 2u, 3u, 4u, 5u}) file->SetUrl(quality, CString(static_cast<WCHAR>(u'a' + quality)));
  EXPECT_EQ(file->GetUrl(1), u"b");
  EXPECT_EQ(file->GetUrl(4), u"e");
  EXPECT_EQ(file->GetUrl(7), u"f");
  file->SetClassId(u"k1");
  // An empty class id does not overwrite the one already set.
  file->SetClassId(CString());
  EXPECT_EQ(file->GetClassId(), u"k1");
  void* object = nullptr;
  EXPECT_EQ(file->QueryInterface(IID_IUnknown, &object), S_OK);
  EXPECT_EQ(object, static_cast<IUnknown*>(file));
  EXPECT_EQ(file->QueryInterface(IID_IDispatch, &object), E_NOINTERFACE);
  // A failed query clears the out pointer, which still held the item from the call before.
  EXPECT_EQ(object, nullptr);
  EXPECT_EQ(file->QueryInterface(IID_IUnknown, nullptr), E_NOINTERFACE);
  EXPECT_FALSE(file->GetInfo(nullptr));
  // Two references are open here, the one from new and the one the successful query added. The
  // failed queries added none.
  EXPECT_EQ(file->Release(), 1u);
  EXPECT_EQ(file->Release(), 0u);
}

class CachedFolderTreeTest : public ::testing::Test {
 protected:
  CRkFolderTree m_tree;
};

// An empty tree answers each lookup with null or FALSE.
TEST_F(CachedFolderTreeTest, RemoveFileWithoutFoldersFindsNothing) {
  EXPECT_FALSE(m_tree.RemoveFile(10));
  EXPECT_EQ(m_tree.FindFile(10), nullptr);
  EXPECT_EQ(m_tree.FolderAt(1), nullptr);
}

// FolderAt counts from 1, so 0 and 3 give null for two folders. File 11 is in albums 1 and 3, and
// RemoveFile takes it only out of the first one found in tree order, leaving the one in album 3.
TEST_F(CachedFolderTreeTest, LookupsAcrossFoldersAndAlbums) {
  m_tree.Add(FolderWith(7, {AlbumWith(1, {10, 11}), AlbumWith(2, {20})}));
  m_tree.Add(FolderWith(8, {AlbumWith(3, {11, 30})}));
  EXPECT_EQ(m_tree.FolderAt(0), nullptr);
  EXPECT_EQ(m_tree.FolderAt(2)->GetRecordId(), 8u);
  EXPECT_EQ(m_tree.FolderAt(3), nullptr);
  EXPECT_EQ(m_tree.FindAlbum(3)->GetRecordId(), 3u);
  EXPECT_EQ(m_tree.FindFile(30), m_tree.FindAlbum(3)->Lookup(30));
  EXPECT_TRUE(m_tree.RemoveFile(11));
  EXPECT_EQ(m_tree.FindAlbum(1)->Lookup(11), nullptr);
  EXPECT_NE(m_tree.FindAlbum(3)->Lookup(11), nullptr);
  EXPECT_TRUE(m_tree.RemoveAlbum(2));
  EXPECT_EQ(m_tree.FindAlbum(2), nullptr);
  EXPECT_FALSE(m_tree.RemoveAlbum(2));
  EXPECT_FALSE(m_tree.RemoveFile(99));
}

// Folder and album share kArchiveId and the same name. A second call succeeds without adding
// anything and keeps the same folder object, so pointers to it stay valid.
TEST_F(CachedFolderTreeTest, ArchiveFolderIsMadeOnce) {
  ASSERT_EQ(m_tree.CreateArchiveFolder(), S_OK);
  ASSERT_EQ(m_tree.Count(), 1u);
  CRkFolder* archive = m_tree.FolderAt(1);
  EXPECT_EQ(archive->GetRecordId(), kArchiveId);
  EXPECT_EQ(+archive->Info().albumCount, 1u);
  CRkAlbum* album = archive->Lookup(kArchiveId);
  ASSERT_NE(album, nullptr);
  const DWORD types[] = {1, 2, 5, 1, 4, 0};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(+album->Info().mediaTypes[i], types[i]);
  EXPECT_EQ(RecordText(album->Info().name), RecordText(archive->Info().name));
  ASSERT_EQ(m_tree.CreateArchiveFolder(), S_OK);
  EXPECT_EQ(m_tree.Count(), 1u);
  EXPECT_EQ(m_tree.FolderAt(1), archive);
}

TEST(AlbumRecordsTest, TextsAreCutToTheFieldAndEndInZero) {
  TFolderInfo folder{};
  // Filling the whole field first proves that the closing zero comes from the copy and not from
  // the initialisation. The text of 43 characters is cut to 29, with the zero at index 29.
  for (WCHAR& c : folder.name) c = u'x';
  CopyRecordText(folder.name, CString(u"ein sehr langer Ordnername, der nicht passt"));
  EXPECT_EQ(RecordText(folder.name).GetLength(), 29);
  EXPECT_EQ(folder.name[29], 0);
}

}  // namespace
