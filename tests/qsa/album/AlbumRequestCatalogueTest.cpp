// Every request kind of the album service as the service reads it: number, version, document type, the content in
// document order and its layout text, from a table of builder calls.
#include <functional>

#include "qsa/album/AlbumAccessRequests.h"
#include "qsa/album/AlbumMediaRequests.h"
#include "qsa/album/AlbumTreeRequests.h"
#include "qsa/album/AlbumTestSupport.h"
#include "qsa/album/RkAlbum.h"

namespace {

using albumtest::DocumentXml;

// Nothing is put between the zem tags and the request, so each request text has to bring its own
// line breaks and tabs.
std::u16string Expected(std::u16string_view doctype, std::u16string_view request) {
  return u"<?xml version=\"1.0\"?>\n<!DOCTYPE zem SYSTEM \"" + std::u16string(doctype) +
         u"\">\n<zem>" + std::u16string(request) + u"</zem>\n";
}

// The lengths are passed along because the texts are plain arrays here, not CString. An empty text
// leaves the field empty.
TFolderInfo Folder(DWORD id, const char16_t* name, const char16_t* description) {
  TFolderInfo folder{};
  folder.folderId = id;
  CopyRecordText(folder.name, name, static_cast<int>(std::char_traits<char16_t>::length(name)));
  CopyRecordText(folder.description, description, static_cast<int>(std::char_traits<char16_t>::length(description)));
  return folder;
}

// The name is the same for each album, so it is not a parameter.
TAlbumInfo Album(DWORD id, DWORD folderId, std::initializer_list<DWORD> types, const char16_t* description) {
  TAlbumInfo album{};
  album.albumId = id;
  album.folderId = folderId;
  CopyRecordText(album.name, CString(u"Urlaub"));
  CopyRecordText(album.description, CString(description));
  size_t at = 0;
  // The slot index is not checked, so a case must not list more types than the record has slots.
  for (DWORD code : types) album.mediaTypes[at++] = code;
  return album;
}

// An album holding items with the ids given, in that order.
class HeldAlbum {
 public:
  // The items go to the album with their only reference, so releasing the album in the destructor
  // is all the cleanup needed.
  explicit HeldAlbum(DWORD id, std::initializer_list<DWORD> mediaIds) : m_album(new CRkAlbum) {
    m_album->Info().albumId = id;
    for (DWORD mediaId : mediaIds) {
      CRkFile* file = new CRkFile;
      file->Info().mediaId = mediaId;
      m_album->AddFile(file);
    }
  }
  ~HeldAlbum() { m_album->Release(); }
  // A copy would hold the same album without a reference of its own, and the album would be
  // released twice.
  HeldAlbum(const HeldAlbum&) = delete;
  HeldAlbum& operator=(const HeldAlbum&) = delete;
  const CRkAlbum* Get() const { return m_album; }

 private:
  CRkAlbum* m_album;
};

struct CatalogueCase {
  // Becomes part of the test's name, so it has to be unique and made of letters and digits.
  const char* name;
  // Takes just the out pointer, so that builders with different arguments fit one table. Those
  // with more arguments are wrapped in a lambda that fixes them.
  std::function<HRESULT(IXMLDOMDocument**)> build;
  std::u16string doctype;
  // The request element alone, with its whitespace. Expected adds the head and the zem element
  // around it.
  std::u16string request;
};

// Several rows come in pairs that pin down a choice in the builder. A class id is used instead of
// the media id when there is one, and with neither the element is bare. An old album of 0 is left
// out of a move. CreateFolder writes an empty description, while SetFolder2 and SetAlbum2 omit it
// and also name no folder or album id. The album id 4000000000 is above the signed 32-bit range,
// so ids must be written unsigned.
std::vector<CatalogueCase> Cases() {
  // Static, because the lambdas run long after this function has returned, and a static needs no
  // capture. The ids are deliberately unsorted: the order request must follow the list, giving 7,
  // 5, 9.
  static const HeldAlbum ordered(31, {7, 5, 9});
  // An album without items is enough here, since the export request names only the album's id.
  static const HeldAlbum exported(12, {});
  return {
      {"ServiceList", BuildServiceListRequest, u"system/request_get_service_url_1_0.dtd",
       u"\n\t<request id=\"200\" version=\"1.0\">\n\t\t<client_type>browser</client_type>\n\t</request>\n"},
      {"Login",
       [](IXMLDOMDocument** d) { return BuildLoginRequest(d, u"orvek", u"anna", u"c2VjcmV0"); },
       u"access/request_login_1_1.dtd",
       u"\n\t<request id=\"1000\" version=\"1.1\">\n\t\t<mandant>orvek</mandant>\n\t\t<login_name>anna</login_name>"
       u"\n\t\t<password>c2VjcmV0</password>\n\t\t<client_type>retail</client_type>\n\t\t<retail_id>0</retail_id>"
       u"\n\t\t<remote_addr>127.0.0.1</remote_addr>\n\t</request>\n"},
      {"Logout", BuildLogoutRequest, u"access/request_logout_1_0.dtd",
       u"\n\t<request id=\"1001\" version=\"1.0\"/>\n"},
      {"RefreshSession", BuildRefreshSessionRequest, u"access/request_refresh_session_1_0.dtd",
       u"\n\t<request id=\"1002\" version=\"1.0\">\n\t\t<client_type>retail</client_type>\n\t</request>\n"},
      {"FolderTree", BuildFolderTreeRequest, u"album/request_get_folder_album_tree_1_1.dtd",
       u"\n\t<request id=\"2000\" version=\"1.1\"/>\n"},
      {"AlbumContent", [](IXMLDOMDocument** d) { return BuildAlbumContentRequest(d, 4000000000u); },
       u"album/request_get_all_media_from_album_1_2.dtd",
       u"\n\t<request id=\"2020\" version=\"1.2\">\n\t\t<album id=\"4000000000\"/>\n\t\t<media_quality><thumbnail/>"
       u"<preview/><web/><original/></media_quality>\n\t</request>\n"},
      {"CreateFolder",
       [](IXMLDOMDocument** d) { return BuildCreateFolderRequest(d, Folder(0, u"Reisen", u"")); },
       u"album/request_create_folder_1_0.dtd",
       u"\n\t<request id=\"2100\" version=\"1.0\">\n\t\t<name>Reisen</name>\n\t\t<description></description>"
       u"\n\t\t<position>1</position>\n\t</request>\n"},
      {"SetFolder",
       [](IXMLDOMDocument** d) { return BuildSetFolderRequest(d, Folder(8, u"Reisen", u"Alle & mehr")); },
       u"album/request_set_folder_1_0.dtd",
       u"\n\t<request id=\"2101\" version=\"1.0\">\n\t\t<folder id=\"8\">\n\t\t\t<name>Reisen</name>"
       u"\n\t\t\t<description>Alle &amp; mehr</description>\n\t\t</folder>\n\t</request>\n"},
      {"SetFolder2WithoutDescription",
       [](IXMLDOMDocument** d) { return BuildSetFolder2Request(d, Folder(8, u"Reisen", u"")); },
       u"album/request_set_folder_1_0.dtd",
       u"\n\t<request id=\"2101\" version=\"1.0\">\n\t\t<name>Reisen</name>\n\t</request>\n"},
      {"MoveFolder", [](IXMLDOMDocument** d) { return BuildMoveFolderRequest(d, 8, 3); },
       u"album/request_move_folder_1_0.dtd",
       u"\n\t<request id=\"2102\" version=\"1.0\">\n\t\t<folder id=\"8\"><position>3</position></folder>"
       u"\n\t</request>\n"},
      {"DeleteFolder", [](IXMLDOMDocument** d) { return BuildDeleteFolderRequest(d, 8); },
       u"album/request_delete_folder_1_0.dtd",
       u"\n\t<request id=\"2103\" version=\"1.0\">\n\t\t<folder id=\"8\"/>\n\t</request>\n"},
      {"CreateAlbum",
       [](IXMLDOMDocument** d) { return BuildCreateAlbumRequest(d, Album(0, 8, {3}, u"Sommer")); },
       u"album/request_create_album_1_2.dtd",
       u"\n\t<request id=\"2200\" version=\"1.2\">\n\t\t<media_type>audio</media_type>\n\t\t<name>Urlaub</name>"
       u"\n\t\t<printable>true</printable>\n\t\t<description>Sommer</description>\n\t\t<folder id=\"8\"/>"
       u"\n\t\t<position>1</position>\n\t</request>\n"},
      {"SetAlbum", [](IXMLDOMDocument** d) { return BuildSetAlbumRequest(d, Album(12, 0, {1}, u"Sommer")); },
       u"album/request_set_album_1_1.dtd",
       u"\n\t<request id=\"2201\" version=\"1.1\">\n\t\t<album id=\"12\">\n\t\t\t<name>Urlaub</name>"
       u"\n\t\t\t<printable>true</printable>\n\t\t\t<description>Sommer</description>\n\t\t</album>"
       u"\n\t</request>\n"},
      {"SetAlbum2WithoutDescription",
       [](IXMLDOMDocument** d) { return BuildSetAlbum2Request(d, Album(12, 0, {1}, u"")); },
       u"album/request_set_album_1_1.dtd",
       u"\n\t<request id=\"2201\" version=\"1.1\">\n\t\t<name>Urlaub</name>\n\t\t<printable>true</printable>"
       u"\n\t</request>\n"},
      {"MoveAlbum", [](IXMLDOMDocument** d) { return BuildMoveAlbumRequest(d, 12, 8, 2); },
       u"album/request_move_album_1_0.dtd",
       u"\n\t<request id=\"2202\" version=\"1.0\">\n\t\t<album id=\"12\">\n\t\t<folder id=\"8\"/>"
       u"\n\t\t<position>2</position></album>\n\t</request>\n"},
      {"DeleteAlbum", [](IXMLDOMDocument** d) { return BuildDeleteAlbumRequest(d, 12); },
       u"album/request_delete_album_1_0.dtd",
       u"\n\t<request id=\"2203\" version=\"1.0\">\n\t\t<album id=\"12\"/>\n\t</request>\n"},
      {"SetAlbumProperty", [](IXMLDOMDocument** d) { return BuildSetAlbumPropertyRequest(d, 12, 5); },
       u"album/request_set_album_property_1_0.dtd",
       u"\n\t<request id=\"2205\" version=\"1.0\">\n\t\t<album id=\"12\">\n\t\t<audio_background>true"
       u"</audio_background></album>\n\t</request>\n"},
      {"MediaDetailByClassId", [](IXMLDOMDocument** d) { return BuildMediaDetailRequest(d, 17, u"k-9"); },
       u"media/request_get_media_detail_1_3.dtd",
       u"\n\t<request id=\"4000\" version=\"1.3\">\n\t\t<media class_id=\"k-9\"/>\n\t</request>\n"},
      {"MediaDetailById", [](IXMLDOMDocument** d) { return BuildMediaDetailRequest(d, 17, CString()); },
       u"media/request_get_media_detail_1_3.dtd",
       u"\n\t<request id=\"4000\" version=\"1.3\">\n\t\t<media id=\"17\"/>\n\t</request>\n"},
      {"MediaDetailUnnamed", [](IXMLDOMDocument** d) { return BuildMediaDetailRequest(d, 0, CString()); },
       u"media/request_get_media_detail_1_3.dtd",
       u"\n\t<request id=\"4000\" version=\"1.3\">\n\t\t<media/>\n\t</request>\n"},
      {"MediaUrl", [](IXMLDOMDocument** d) { return BuildMediaUrlRequest(d, 17, u"print"); },
       u"media/request_get_media_url_1_2.dtd",
       u"\n\t<request id=\"4001\" version=\"1.2\">\n\t\t<media id=\"17\">\n\t\t\t<media_quality>print"
       u"</media_quality>\n\t\t</media>\n\t</request>\n"},
      {"ArchiveList", [](IXMLDOMDocument** d) { return BuildArchiveListRequest(d, 101); },
       u"media/request_get_all_archive_media_1_0.dtd",
       u"\n\t<request id=\"4080\" version=\"1.0\">\n\t\t<media_quality><thumbnail/><preview/><web/><original/>"
       u"</media_quality>\n\t\t<items from=\"101\" count=\"100\"/>\n\t</request>\n"},
      {"MoveMedia", [](IXMLDOMDocument** d) { return BuildMoveMediaRequest(d, 12, 31, 17); },
       u"media/request_move_media_1_0.dtd",
       u"\n\t<request id=\"4400\" version=\"1.0\">\n\t\t<new_album id=\"12\"/>\n\t\t<old_album id=\"31\"/>"
       u"\n\t\t<media id=\"17\"/>\n\t</request>\n"},
      {"MoveMediaFromArchive", [](IXMLDOMDocument** d) { return BuildMoveMediaRequest(d, 12, 0, 17); },
       u"media/request_move_media_1_0.dtd",
       u"\n\t<request id=\"4400\" version=\"1.0\">\n\t\t<new_album id=\"12\"/>\n\t\t<media id=\"17\"/>"
       u"\n\t</request>\n"},
      {"DeleteMedia", [](IXMLDOMDocument** d) { return BuildDeleteMediaRequest(d, 17); },
       u"media/request_delete_media_1_0.dtd",
       u"\n\t<request id=\"4410\" version=\"1.0\">\n\t\t<media id=\"17\"/>\n\t</request>\n"},
      {"DeleteArchiveMedia", [](IXMLDOMDocument** d) { return BuildDeleteArchiveMediaRequest(d, 17, CString()); },
       u"media/request_delete_media_from_archive_1_0.dtd",
       u"\n\t<request id=\"4413\" version=\"1.0\">\n\t\t<media id=\"17\"/>\n\t</request>\n"},
      {"MediaOrder", [](IXMLDOMDocument** d) { return BuildMediaOrderRequest(d, ordered.Get()); },
       u"media/request_set_new_media_position_for_album_1_0.dtd",
       u"\n\t<request id=\"4430\" version=\"1.0\">\n\t\t<album id=\"31\"><media id=\"7\"/><media id=\"5\"/>"
       u"<media id=\"9\"/></album>\n\t</request>\n"},
      {"AddMediaToAlbum", [](IXMLDOMDocument** d) { return BuildAddMediaToAlbumRequest(d, 12, 17); },
       u"media/request_add_media_to_album_1_0.dtd",
       u"\n\t<request id=\"4501\" version=\"1.0\">\n\t\t<album id=\"12\">\n\t\t<media id=\"17\"/></album>"
       u"\n\t</request>\n"},
      {"PrepareVideoUpload",
       [](IXMLDOMDocument** d) {
         // The record brings its type and size along, so neither has to be found from the file.
         // Type 7 is written as video, and a video also gets the save_original_video element.
         TMediaInfo media{};
         CopyRecordText(media.name, CString(u"film.wmv"));
         media.mediaType = 7;
         // Too large for 32 bits, so a size narrowed on the way to the text would show as a
         // different number.
         media.fileSize = 5000000000;
         return BuildPrepareUploadRequest(d, media, u"C:\\media\\film.wmv");
       },
       u"media/request_prepare_upload_media_1_0.dtd",
       u"\n\t<request id=\"4600\" version=\"1.0\">\n\t\t<upload>\n\t\t\t<name>film.wmv</name>"
       u"\n\t\t\t<description></description>\n\t\t\t<media_type>video</media_type>"
       u"\n\t\t\t<filename>film.wmv</filename>\n\t\t\t<filesize>5000000000</filesize>"
       u"\n\t\t\t<save_original_video>true</save_original_video>\n\t\t</upload>\n\t</request>\n"},
      {"UsedLimits", BuildUsedLimitsRequest, u"ticket/request_get_main_used_limits_1_0.dtd",
       u"\n\t<request id=\"6001\" version=\"1.0\">\n\t</request>\n"},
      {"HtmlExportCode", [](IXMLDOMDocument** d) { return BuildHtmlExportCodeRequest(d, exported.Get()); },
       u"service/request_get_html_export_code_1_0.dtd",
       u"\n\t<request id=\"8532\" version=\"1.0\"><partner>yelb_f_myspace</partner><album id=\"12\"/>"
       u"\n\t</request>\n"},
      {"Website", BuildWebsiteRequest, u"service/request_get_website_1_0.dtd",
       u"<request id=\"8713\" version=\"1.0\"/>"},
      {"UserDetail", BuildUserDetailRequest, u"user/request_get_user_detail_1_0.dtd",
       u"\n\t<request id=\"9500\" version=\"1.0\"/>\n"},
  };
}

// The request fixture provides the surroundings the builders run in, and the parameter supplies
// the case.
class AlbumRequestCatalogueTest : public requesttest::RequestTest,
                                  public ::testing::WithParamInterface<CatalogueCase> {};

// The whole text is compared, so a changed tab, line break or order of elements fails the case
// just as a wrong value does.
TEST_P(AlbumRequestCatalogueTest, BuildsTheKindsDocument) {
  CComPtr<IXMLDOMDocument> document;
  // The builder writes straight into the pointer's raw member, and the smart pointer then releases
  // the document at the end of the test.
  ASSERT_EQ(GetParam().build(&document.p), S_OK);
  // Stops the case here, so that the comparison below never works on a null document.
  ASSERT_TRUE(document);
  EXPECT_EQ(DocumentXml(document), Expected(GetParam().doctype, GetParam().request));
}

// Cases() runs while the tests are being registered, before any fixture exists. It may therefore
// only describe the builds, and the builders themselves run later in the test body. The generator
// turns each case's name into the test's suffix, which makes a failure readable without an index.
INSTANTIATE_TEST_SUITE_P(Kinds, AlbumRequestCatalogueTest, ::testing::ValuesIn(Cases()),
                         [](const ::testing::TestParamInfo<CatalogueCase>& info) { return info.param.name; });

}  // namespace

namespace {

// For builds whose outcome does not fit the table, because they need a file, a setting or a look
// at the record afterwards.
class AlbumRequestBuildTest : public requesttest::RequestTest {};

TEST_F(AlbumRequestBuildTest, UploadOfAnUntypedRecordTakesTheTypeOfItsNameAndTheSizeOfItsFile) {
  // The settings helper serves here just to write a file of known length: 1234 characters give the
  // size 1234 expected below. The extension is in capitals, so the type has to be found regardless
  // of case.
  const CString path = settingstest::WriteIniFile("bild.JPG", std::string(1234, 'x'));
  // Type and size stay 0, which tells the builder to work them out itself.
  TMediaInfo media{};
  CopyRecordText(media.name, CString(u"bild.JPG"));
  CComPtr<IXMLDOMDocument> document;
  ASSERT_EQ(BuildPrepareUploadRequest(&document.p, media, path), S_OK);
  const std::u16string xml = DocumentXml(document);
  EXPECT_NE(xml.find(u"<media_type>image</media_type>"), std::u16string::npos);
  EXPECT_NE(xml.find(u"<filesize>1234</filesize>"), std::u16string::npos);
  // The element belongs to videos and has no place in the request for an image.
  EXPECT_EQ(xml.find(u"save_original_video"), std::u16string::npos);
  // The builder takes the record by reference and writes back what it found, so the caller sees
  // the same type and size that the request carries.
  EXPECT_EQ(+media.mediaType, 1u);
  EXPECT_EQ(+media.fileSize, 1234);
}

// With no name in the record, the part of the path after the last backslash is used:
// C:\musik\lied.mp3 gives lied.mp3. Type and size are preset, so the name is the only thing the
// builder has to derive.
TEST_F(AlbumRequestBuildTest, UploadWithoutNameTakesTheFileNameOfThePath) {
  TMediaInfo media{};
  media.mediaType = 2;
  media.fileSize = 10;
  CComPtr<IXMLDOMDocument> document;
  ASSERT_EQ(BuildPrepareUploadRequest(&document.p, media, u"C:\\musik\\lied.mp3"), S_OK);
  EXPECT_NE(DocumentXml(document).find(u"<filename>lied.mp3</filename>"), std::u16string::npos);
}

// No document or result is listed, since each of these builds has to end in E_FAIL.
struct FailedBuild {
  const char* name;
  std::function<HRESULT(IXMLDOMDocument**)> build;
};

class AlbumRequestFailureTest : public requesttest::RequestTest, public ::testing::WithParamInterface<FailedBuild> {};

// A build that fails hands out the document it began, so the caller can log it, and sends nothing.
TEST_P(AlbumRequestFailureTest, FailsWithTheDocumentHandedOut) {
  CComPtr<IXMLDOMDocument> document;
  // An EXPECT and not an ASSERT, so the document is checked as well when the result is wrong.
  EXPECT_EQ(GetParam().build(&document.p), E_FAIL);
  EXPECT_TRUE(document);
}

// Each case breaks one precondition. An album that is not cached arrives as a null pointer, and
// both the order and the export request refuse it. An empty album fails only for the order, where
// there is nothing to arrange; the catalogue shows the export of an empty album succeeding.
std::vector<FailedBuild> Failures() {
  // Static for the same reason as in the catalogue: the lambda uses it after this function has
  // returned.
  static const HeldAlbum empty(31, {});
  return {
      {"UploadWithoutType",
       [](IXMLDOMDocument** d) {
         // The type is 0 and the .txt extension leads to none, so the request could not say what
         // is being uploaded.
         TMediaInfo media{};
         CopyRecordText(media.name, CString(u"notiz.txt"));
         return BuildPrepareUploadRequest(d, media, u"C:\\notiz.txt");
       }},
      {"UploadWithoutFileName",
       [](IXMLDOMDocument** d) {
         // The type is given, so it cannot be the cause. The record has no name and the path ends
         // in a backslash, which leaves no file name to fall back on.
         TMediaInfo media{};
         media.mediaType = 1;
         return BuildPrepareUploadRequest(d, media, u"C:\\bilder\\");
       }},
      {"OrderOfAnUncachedAlbum", [](IXMLDOMDocument** d) { return BuildMediaOrderRequest(d, nullptr); }},
      {"OrderOfAnEmptyAlbum", [](IXMLDOMDocument** d) { return BuildMediaOrderRequest(d, empty.Get()); }},
      {"ExportOfAnUncachedAlbum", [](IXMLDOMDocument** d) { return BuildHtmlExportCodeRequest(d, nullptr); }},
  };
}

// Named the same way as the catalogue's cases, so these names too must be unique within the list.
INSTANTIATE_TEST_SUITE_P(Builds, AlbumRequestFailureTest, ::testing::ValuesIn(Failures()),
                         [](const ::testing::TestParamInfo<FailedBuild>& info) { return info.param.name; });

// Covers a builder without further arguments and one with them. With nowhere to put the document,
// both give E_FAIL.
TEST_F(AlbumRequestBuildTest, NullOutPointerBuildsNothing) {
  EXPECT_EQ(BuildLogoutRequest(nullptr), E_FAIL);
  EXPECT_EQ(BuildMediaDetailRequest(nullptr, 1, CString()), E_FAIL);
}

// The one failure that hands out no document, as there is none to hand out.
TEST_F(AlbumRequestBuildTest, NoDocumentProgIdGivesTheCreationFailure) {
  // The override must be in place before the build, because it names the class the document is
  // created from. No such class is registered, so the creation fails.
  m_app.AddIniFile(
      settingstest::WriteIniFile("album.ini", "[orvekqsa-overrides]\nmain*xmlname_domdoc=Keine.Bibliothek.1\n"), FALSE,
      FALSE);
  CComPtr<IXMLDOMDocument> document;
  const HRESULT hr = BuildFolderTreeRequest(&document.p);
  EXPECT_TRUE(FAILED(hr));
  // The result of the creation is passed on as it is. Flattening it to E_FAIL would make a missing
  // XML library look like a refused argument.
  EXPECT_NE(hr, E_FAIL);
  EXPECT_FALSE(document);
}

}  // namespace
