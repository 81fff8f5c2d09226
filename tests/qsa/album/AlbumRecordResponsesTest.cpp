// The create, change and upload answers into the host's records, with answers that lack or garble their ids.
#include "qsa/album/AlbumRecordResponses.h"
#include "qsa/album/AlbumTestSupport.h"

namespace {

using albumtest::Answer;

class AlbumRecordResponsesTest : public requesttest::RequestTest {
 protected:
  // XPath has to be set on the document before a reader selects nodes in it, because the selection
  // language is a property of the document and not of the query.
  static CComPtr<IXMLDOMDocument> Document(const std::string& xml) {
    CComPtr<IXMLDOMDocument> document = Parse(Utf8ToUtf16(xml));
    CComQIPtr<IXMLDOMDocument2> selection(document);
    selection->setProperty(CComBSTR(u"SelectionLanguage"), CComVariant(u"XPath"));
    return document;
  }
};

// The record went in with id 3 and comes out with 8: the id in the answer wins over the one
// already there.
TEST_F(AlbumRecordResponsesTest, ChangedFolderTakesTheServiceValues) {
  TFolderInfo folder{};
  folder.folderId = 3;
  ASSERT_EQ(ReadChangedFolder(Document(Answer("0", "<folder id=\"8\"><name>Neu</name><description>d</description>"
                                                   "</folder>")),
                              folder),
            S_OK);
  EXPECT_EQ(+folder.folderId, 8u);
  EXPECT_EQ(RecordText(folder.name), u"Neu");
  EXPECT_EQ(RecordText(folder.description), u"d");
}

// The word "Mixed" is matched despite its capital and expands to the types 1, 2 and 3. The
// remaining slots are cleared, so the old 4 in slot 3 becomes 0.
TEST_F(AlbumRecordResponsesTest, CreatedAlbumOfMixedTypeGetsImageVideoAndAudio) {
  TAlbumInfo album{};
  album.mediaTypes[0] = 5;
  album.mediaTypes[3] = 4;
  ASSERT_EQ(ReadCreatedAlbum(Document(Answer("0", "<album id=\"12\"><media_type>Mixed</media_type></album>")), album),
            S_OK);
  EXPECT_EQ(+album.albumId, 12u);
  const DWORD expected[] = {1, 2, 3, 0};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(+album.mediaTypes[i], expected[i]);

  TAlbumInfo audio{};
  audio.mediaTypes[0] = 3;
  ASSERT_EQ(ReadCreatedAlbum(Document(Answer("0", "<album id=\"13\"><media_type>audio</media_type></album>")), audio),
            S_OK);
  // In an album's type list audio is 3, whereas a media item carries 2 for it. The two code sets
  // must not be mixed.
  EXPECT_EQ(+audio.mediaTypes[0], 3u);
  EXPECT_EQ(+audio.mediaTypes[1], 0u);
}

// The ids tried are missing, empty, zero, not a number, one above the largest DWORD (4294967296)
// and negative. The changed folder does carry a name, yet the record's name stays empty, so the id
// has to be checked before any field is written.
TEST_F(AlbumRecordResponsesTest, AnswersWithoutUsableIdsChangeNothing) {
  for (const char* id : {"", " id=\"\"", " id=\"0\"", " id=\"x\"", " id=\"4294967296\"", " id=\"-4\""}) {
    TFolderInfo folder{};
    folder.folderId = 3;
    EXPECT_EQ(ReadCreatedFolder(Document(Answer("0", std::string("<folder") + id + "/>")), folder), E_FAIL) << id;
    EXPECT_EQ(ReadChangedFolder(Document(Answer("0", std::string("<folder") + id + "><name>n</name></folder>")),
                                folder),
              E_FAIL);
    EXPECT_EQ(+folder.folderId, 3u);
    EXPECT_EQ(folder.name[0], 0);
    TAlbumInfo album{};
    album.albumId = 4;
    EXPECT_EQ(ReadChangedAlbum(Document(Answer("0", std::string("<album") + id + "/>")), album), E_FAIL);
    EXPECT_EQ(ReadCreatedAlbum(Document(Answer("0", std::string("<album") + id + "/>")), album), E_FAIL);
    EXPECT_EQ(+album.albumId, 4u);
  }
}

// The same two variables run through all the calls, so a value that survives shows what a call
// left alone. An answer with neither media nor error gives 10035 as its error id. 4294967295 fits
// a DWORD but is refused as a media id, and the 4711 from the first call stays.
TEST_F(AlbumRecordResponsesTest, UploadAnswer) {
  DWORD mediaId = 0;
  DWORD errorId = 0;
  EXPECT_EQ(ReadUploadAnswer(Document("<media>4711</media>"), mediaId, errorId), S_OK);
  EXPECT_EQ(mediaId, 4711u);
  EXPECT_EQ(ReadUploadAnswer(Document("<error>10059</error>"), mediaId, errorId), E_FAIL);
  EXPECT_EQ(errorId, 10059u);
  EXPECT_EQ(ReadUploadAnswer(Document("<zem/>"), mediaId, errorId), E_FAIL);
  EXPECT_EQ(errorId, 10035u);
  EXPECT_EQ(ReadUploadAnswer(Document("<media>4294967295</media>"), mediaId, errorId), E_FAIL);
  EXPECT_EQ(mediaId, 4711u);
}

}  // namespace
