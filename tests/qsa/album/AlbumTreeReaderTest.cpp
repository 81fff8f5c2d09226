// The folder tree answer turned into the cached tree, with hostile answers among the cases.
#include "qsa/album/AlbumTestSupport.h"
#include "qsa/album/AlbumTreeReader.h"

namespace {

// Needs no service: the answers are parsed from strings and handed straight to the reader. The
// archive folder is created first and takes position 1, so folders from an answer start at
// FolderAt(2) and Count() is one higher than their number.
class AlbumTreeReaderTest : public requesttest::RequestTest {
 protected:
  AlbumTreeReaderTest() { EXPECT_EQ(m_tree.CreateArchiveFolder(), S_OK); }

  static CComPtr<IXMLDOMDocument> Tree(const std::string& folders) {
    CComPtr<IXMLDOMDocument> document = Parse(Utf8ToUtf16(albumtest::Answer("0", folders)));
    // setProperty belongs to IXMLDOMDocument2. Both pointers refer to the same document, so the
    // one returned keeps XPath as its selection language.
    CComQIPtr<IXMLDOMDocument2> selection(document);
    selection->setProperty(CComBSTR(u"SelectionLanguage"), CComVariant(u"XPath"));
    return document;
  }
  // Gives the used slots only: the list ends at the first 0 or when the slots run out. The album
  // must exist, as the lookup isn't checked. The unary plus copies the packed field, which
  // push_back could not take by reference.
  std::vector<DWORD> Types(DWORD albumId) const {
    std::vector<DWORD> types;
    const TAlbumInfo& info = m_tree.FindAlbum(albumId)->Info();
    for (int i = 0; i < kAlbumTypeSlots && info.mediaTypes[i] != 0; ++i) types.push_back(+info.mediaTypes[i]);
    return types;
  }

  CRkFolderTree m_tree;
};

TEST_F(AlbumTreeReaderTest, FoldersWithTheirAlbumCountsFollowTheArchive) {
  ASSERT_EQ(BuildFolderTree(Tree("<folder id=\"7\"><name>Reisen</name><description>weit</description>"
                                 "<album id=\"1\"><name>A</name></album><album id=\"2\"/><album id=\"3\"/></folder>"
                                 "<folder id=\"8\"><name>Leer</name></folder>"),
                            m_tree),
            S_OK);
  ASSERT_EQ(m_tree.Count(), 3u);
  EXPECT_EQ(+m_tree.FolderAt(2)->Info().folderId, 7u);
  EXPECT_EQ(+m_tree.FolderAt(2)->Info().albumCount, 3u);
  EXPECT_EQ(RecordText(m_tree.FolderAt(2)->Info().description), u"weit");
  EXPECT_EQ(+m_tree.FolderAt(3)->Info().albumCount, 0u);
  EXPECT_EQ(RecordText(m_tree.FindAlbum(1)->Info().name), u"A");
  // The album's own folder id stays 0 although it lies in folder 7.
  EXPECT_EQ(+m_tree.FindAlbum(1)->Info().folderId, 0u);
}

TEST_F(AlbumTreeReaderTest, ABuiltTreeIsNotReadAgain) {
  ASSERT_EQ(BuildFolderTree(Tree("<folder id=\"7\"/>"), m_tree), S_OK);
  // The second call reports success but adds nothing: the count stays at the archive plus one
  // folder.
  ASSERT_EQ(BuildFolderTree(Tree("<folder id=\"9\"/>"), m_tree), S_OK);
  EXPECT_EQ(m_tree.Count(), 2u);
}

// image gives 1, audio 3, and mixed gives both 1 and 2. Repeated types are kept, and the list
// stops at ten, so twelve audio entries leave ten. "MIXED" is recognised in capitals, while
// "Image" yields no type.
TEST_F(AlbumTreeReaderTest, TypeListsOfAlbums) {
  std::string twelve;
  for (int i = 0; i < 12; ++i) twelve += "<media_type>audio</media_type>";
  // One audio element is 30 characters long, so the substr keeps nine. Only one slot is then left
  // for mixed: its 1 fits and its 2 is dropped.
  ASSERT_EQ(BuildFolderTree(Tree("<folder id=\"7\"><album id=\"1\"><media_type>image</media_type>"
                                 "<media_type>audio</media_type></album><album id=\"2\"><media_type>MIXED"
                                 "</media_type><media_type>audio</media_type></album><album id=\"3\">" +
                                 twelve + "</album><album id=\"4\">" + twelve.substr(0, 9 * 30) +
                                 "<media_type>mixed</media_type></album><album id=\"5\"><media_type>Image"
                                 "</media_type></album></folder>"),
                            m_tree),
            S_OK);
  EXPECT_EQ(Types(1), (std::vector<DWORD>{1, 3}));
  EXPECT_EQ(Types(2), (std::vector<DWORD>{1, 2, 3}));
  EXPECT_EQ(Types(3), std::vector<DWORD>(10, 3));
  std::vector<DWORD> cut(9, 3);
  cut.push_back(1);
  EXPECT_EQ(Types(4), cut);
  EXPECT_EQ(Types(5), std::vector<DWORD>{});
}

// 99999999999 doesn't fit into 32 bits. Folder 8 is left out as a whole because of its album, and
// folder 9 is never reached.
TEST_F(AlbumTreeReaderTest, AWrongIdEndsTheBuildAndKeepsTheFoldersBeforeIt) {
  EXPECT_EQ(BuildFolderTree(Tree("<folder id=\"7\"/><folder id=\"8\"><album id=\"99999999999\"/></folder>"
                                 "<folder id=\"9\"/>"),
                            m_tree),
            E_FAIL);
  EXPECT_EQ(m_tree.Count(), 2u);
  EXPECT_EQ(m_tree.FolderAt(2)->GetRecordId(), 7u);
}

// A missing document is a failure, but an answer without folders is a success that leaves just the
// archive.
TEST_F(AlbumTreeReaderTest, NoAnswerOrNoFolders) {
  EXPECT_EQ(BuildFolderTree(nullptr, m_tree), E_FAIL);
  EXPECT_EQ(BuildFolderTree(Tree("<fehler/>"), m_tree), S_OK);
  EXPECT_EQ(m_tree.Count(), 1u);
}

}  // namespace
