// The engage request of collected albums, parsed back with the DOM and XPath: every element and attribute the
// service reads, what each depends on, large sizes, tags, export and podcast facts, and the errors raised.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "orvekqsa/IRkQsaAlbums.h"
#include "platform/com/ComPtr.h"
#include "platform/mfc/AfxResource.h"
#include "qsa/base/FileHelpers.h"
#include "qsa/base/LanguageTable.h"
#include "qsa/base/RkQsaException.h"
#include "qsa/base/VersionInfo.h"
#include "qsa/core/RkQsaAlbumInterfaces.h"
#include "qsa/transport/XmlHelper.h"
#include "tests/qsa/base/RaisedError.h"
#include "tests/qsa/core/RkQsaAlbumCollectionFakeHost.h"
#include "tests/qsa/core/RkQsaTestSupport.h"

namespace {

using qsatest::Raised;

using rkqsatest::AppFixture;
using rkqsatest::FakeAlbum;
using rkqsatest::FakeAlbumFile;
using rkqsatest::FakeAlbumHost;

// Lifts the members that the tests set or damage directly to public. It starts with a null host,
// and the fixture fills the slot afterwards.
class EngageProbe : public CRkQsa2 {
 public:
  EngageProbe() : CRkQsa2(nullptr) {}
  using CRkQsa::m_Action;
  using CRkQsa::m_AlbumFiles;
  using CRkQsa::m_Flags;
  using CRkQsa::m_pCallback;
};

// Each UTF-16 unit is cut to one char, so this suits ASCII content only. U16 is the reverse and
// has the same limit, which the XPath texts here keep.
std::string Narrow(const CString& text) { return std::string(text.GetString(), text.GetString() + text.GetLength()); }
std::u16string U16(const std::string& text) { return std::u16string(text.begin(), text.end()); }

class RkQsaEngageRequestTest : public AppFixture {
 protected:
  RkQsaEngageRequestTest() : m_object(new EngageProbe) {
    m_object->m_pCallback = m_host.Unknown();
    m_host.Offer(IID_IRkQsaCB_GetProductInfo);
    CopyText(m_host.product.productName, u"TestHost");
    const DWORD version[4] = {1, 2, 3, 4};
    std::memcpy(m_host.product.version, version, sizeof version);
    CopyText(m_host.product.clientGuid, u"{0A1B2C3D-0000-4000-8000-00000000000F}");
    // The folder has to exist before Jpeg writes the pictures below. They are three files in two
    // albums, in the order a, b, c, and later tests count on these positions.
    std::filesystem::create_directories(m_root.DriveC() + "/pics");
    m_host.albums = {FakeAlbum{u"Holiday", u"id-7", {Jpeg("a.jpg", 3, 2), Jpeg("b.jpg", 5, 4)}},
                     FakeAlbum{u"Garden", u"", {Jpeg("c.jpg", 640, 480)}}};
  }
  // The order matters: the document goes, the slot is emptied, the object is released, and only
  // then is the host's count read. A count above 0 means an interface obtained from the host was
  // not given back.
  ~RkQsaEngageRequestTest() override {
    m_document.Release();
    m_object->m_pCallback = nullptr;
    EXPECT_EQ(m_object->Release(), 0u);
    EXPECT_EQ(m_host.refs, 0) << "every interface asked is released";
  }

  // Packed record fields are written as bytes.
  static void CopyText(void* field, const char16_t* text) {
    // The added 1 copies the terminating zero too: "Sans" moves 5 units, 10 bytes. The text must
    // fit the field, as the length comes from the text alone.
    std::memcpy(field, text, (std::char_traits<char16_t>::length(text) + 1) * sizeof(char16_t));
  }
  FakeAlbumFile Jpeg(const std::string& name, int width, int height) {
    return rkqsatest::WriteJpegFile(m_root.DriveC(), name, width, height);
  }
  // Collects the albums afresh and builds a new request, so a test can change the host or the
  // settings and call it again. The old document is released first because the address of the
  // pointer is handed out as an empty place. A failed ASSERT in here leaves only this helper, not
  // the calling test.
  void Engage() {
    m_object->CB_FillAlbumInformation(nullptr);
    m_document.Release();
    m_object->QSA_CreateEngageRequest(&m_document);
    ASSERT_TRUE(m_document);
  }
  std::string Text(const char* xpath) {
    return Narrow(XmlGetXPathText(m_document, U16(xpath).c_str(), u"<none>"));
  }
  // A query that fails gives -1 rather than 0, so a mistyped XPath cannot pass as "no such
  // element".
  LONG Count(const char* xpath) {
    CComPtr<IXMLDOMNodeList> nodes;
    CComBSTR query(U16(xpath).c_str());
    if (FAILED(m_document->selectNodes(query, &nodes)) || !nodes) return -1;
    LONG length = -1;
    nodes->get_length(&length);
    return length;
  }
  // The names of the element's children, in order.
  std::vector<std::string> Children(const char* xpath) {
    CComPtr<IXMLDOMNodeList> nodes;
    CComBSTR query(U16(std::string(xpath) + "/*").c_str());
    std::vector<std::string> names;
    if (FAILED(m_document->selectNodes(query, &nodes)) || !nodes) return names;
    LONG length = 0;
    nodes->get_length(&length);
    for (LONG i = 0; i < length; ++i) {
      CComPtr<IXMLDOMNode> node;
      nodes->get_item(i, &node);
      CComBSTR name;
      node->get_nodeName(&name);
      names.push_back(Narrow(CString(static_cast<BSTR>(name))));
    }
    return names;
  }

  FakeAlbumHost m_host;
  EngageProbe* m_object;
  CComPtr<IXMLDOMDocument> m_document;
};

using Names = std::vector<std::string>;

TEST_F(RkQsaEngageRequestTest, TheRequestNamesTheComponentTheHostAndItsAlbumsInOrder) {
  Engage();
  EXPECT_EQ(Children("zem/request"), (Names{"action", "qsainfo", "clientinfo", "langinfo", "album", "album"}));
  EXPECT_EQ(Text("zem/request/action/@value"), "qsa");
  EXPECT_EQ(Text("zem/request/qsainfo/version/@prodid"), "ORVEK QSA");
  // The expected version is read from the running module instead of being written down, so a new
  // version number needs no change here. The check for emptiness keeps two empty texts from
  // matching.
  const CString version = GetProductVersion(GetModulePath(AfxGetInstanceHandle()));
  EXPECT_FALSE(version.IsEmpty());
  EXPECT_EQ(Text("zem/request/qsainfo/version/@value"), Narrow(version));
  EXPECT_EQ(Children("zem/request/clientinfo"), (Names{"version", "clientid"}));
  EXPECT_EQ(Text("zem/request/clientinfo/version/@prodid"), "TestHost");
  EXPECT_EQ(Text("zem/request/clientinfo/version/@value"), "1.2.3.4");
  EXPECT_EQ(Text("zem/request/clientinfo/clientid/@value"), "{0A1B2C3D-0000-4000-8000-00000000000F}");
  EXPECT_EQ(Text("zem/request/album[1]/@name"), "Holiday");
  EXPECT_EQ(Text("zem/request/album[1]/@id"), "id-7");
  // The second album has an empty id, and that leaves the attribute out instead of writing it
  // empty.
  EXPECT_EQ(Count("zem/request/album[2]/@id"), 0) << "the host gave none";
  EXPECT_EQ(Count("zem/request/album[1]/file"), 2);
  EXPECT_EQ(Count("//tags"), 0) << "the host offers no tags";
  EXPECT_EQ(Count("zem/request/loginkey"), 0) << "the host offers no account";
}

TEST_F(RkQsaEngageRequestTest, EachFileCarriesItsNameTypePixelsSizeThumbnailAndDate) {
  Engage();
  const char* file = "zem/request/album[2]/file";
  EXPECT_EQ(Children(file), (Names{"pixel", "size", "thumbnail", "date"}));
  EXPECT_EQ(Text("zem/request/album[2]/file/@name"), "C:\\pics\\c.jpg");
  EXPECT_EQ(Text("zem/request/album[2]/file/@type"), "jpg");
  EXPECT_EQ(Text("zem/request/album[2]/file/pixel/@width"), "640");
  EXPECT_EQ(Text("zem/request/album[2]/file/pixel/@height"), "480");
  EXPECT_EQ(Text("zem/request/album[2]/file/size"),
            std::to_string(std::filesystem::file_size(m_root.DriveC() + "/pics/c.jpg")));
  CStringArray temps;
  m_object->GetTempFileNames(temps);
  // One temporary file belongs to each picture, in album order: a.jpg, b.jpg, c.jpg. Index 2 is
  // therefore the only file of the second album.
  ASSERT_EQ(temps.GetSize(), 3);
  EXPECT_EQ(Text("zem/request/album[2]/file/thumbnail"), "file://" + Narrow(temps[2]));
  const std::string date = Text("zem/request/album[2]/file/date");
  // Only the length of 14 and the leading year are fixed; the remaining ten characters are left
  // open.
  EXPECT_EQ(date.size(), 14u) << date;
  EXPECT_EQ(date.substr(0, 4), "2023") << date;
}

TEST_F(RkQsaEngageRequestTest, SizesOfTwoGibibytesAndMoreAreWrittenWhole) {
  // 3 * 1073741824 is 3221225472, above the signed 32-bit limit of 2147483647, so a size held in a
  // LONG would turn negative. The INT64 operand keeps the shift itself from overflowing. Only the
  // reported size changes; the picture on disk stays small.
  m_host.albums[1].files[0].size = INT64{3} << 30;
  Engage();
  EXPECT_EQ(Text("zem/request/album[2]/file/size"), "3221225472");
}

TEST_F(RkQsaEngageRequestTest, FactsTheHostDoesNotGiveAreLeftOut) {
  m_host.albums[1].files[0].failing = {FP_SIZE, FP_DATETIME, FP_BMIH};
  m_host.albums[1].files[0].type = QSA_FILETYPE_MP3;
  Engage();
  // Children would also be empty if there were no file element at all. The type read from the same
  // element next shows that it exists and has merely lost its facts.
  EXPECT_EQ(Children("zem/request/album[2]/file"), Names{});
  EXPECT_EQ(Text("zem/request/album[2]/file/@type"), "mp3");
}

TEST_F(RkQsaEngageRequestTest, MediaInfoStandsInForMissingPixelsWithTheExtraFileInformationFlag) {
  FakeAlbumFile& file = m_host.albums[1].files[0];
  file.failing = {FP_BMIH};
  file.type = QSA_FILETYPE_MP4;
  file.media = {125, 0, 1280, 720, 4000, 2, 48000, 25, 3500, 1.5};
  Engage();
  EXPECT_EQ(Count("zem/request/album[2]/file/media_info"), 0) << "without the flag";
  // Nothing but the flag differs between the two requests, so the media_info element can be put
  // down to it alone.
  m_object->m_Flags = QSA_RUNFLAG_FILEINFO_EXTRA;
  Engage();
  // Attribute names with the text expected for each. Whole numbers are written plainly, while the
  // ratio 1.5 gets six decimals.
  const char* expected[][2] = {{"width", "1280"},   {"height", "720"},         {"time", "125"},
                               {"channel", "2"},    {"samplerate", "48000"},   {"bitrate", "4000"},
                               {"framerate", "25"}, {"videobitrate", "3500"}, {"aspectratio", "1.500000"}};
  for (const auto& [name, value] : expected) {
    EXPECT_EQ(Text(("zem/request/album[2]/file/media_info/@" + std::string(name)).c_str()), value) << name;
  }
}

TEST_F(RkQsaEngageRequestTest, TheConnectionSpeedsAreWrittenOnlyWhenSet) {
  struct Case {
    int down;
    int up;
    LONG elements;
    const char* downText;
    const char* upText;
  };
  // -1 means not set, while 0 is a speed like any other: {-1, 0} still gives a connection element,
  // with up="0" and no down attribute. Only two unset values leave the element out.
  const Case cases[] = {{-1, -1, 0, "<none>", "<none>"}, {512, -1, 1, "512", "<none>"}, {-1, 0, 1, "<none>", "0"},
                        {64, 128, 1, "64", "128"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.down);
    // Both settings are written in each round, so no case inherits a speed from the one before.
    ASSERT_TRUE(m_app.WriteInt(u"qsa", u"speed_download", c.down));
    ASSERT_TRUE(m_app.WriteInt(u"qsa", u"speed_upload", c.up));
    Engage();
    EXPECT_EQ(Count("zem/request/clientinfo/connection"), c.elements);
    EXPECT_EQ(Text("zem/request/clientinfo/connection/@down"), c.downText);
    EXPECT_EQ(Text("zem/request/clientinfo/connection/@up"), c.upText);
  }
}

TEST_F(RkQsaEngageRequestTest, LanguagesAreListedInPriorityOrderAtMostSixteen) {
  m_host.Offer(IID_IRkQsaCB_GetDesiredLanguage);
  // The host claims 20 languages but only 16 ids are filled, so the request must cap the count
  // instead of trusting it. The ids run from 0x401 to 0x401 + 15 = 0x410, and the priorities count
  // from 1.
  m_host.languages.count = 20;
  for (DWORD i = 0; i < 16; ++i) m_host.languages.languageIds[i] = 0x401 + i;
  Engage();
  EXPECT_EQ(Count("zem/request/langinfo/lcid"), 16);
  EXPECT_EQ(Text("zem/request/langinfo/lcid[1]/@prio"), "1");
  EXPECT_EQ(Text("zem/request/langinfo/lcid[1]/@value"), "00000401");
  EXPECT_EQ(Text("zem/request/langinfo/lcid[16]/@prio"), "16");
  EXPECT_EQ(Text("zem/request/langinfo/lcid[16]/@value"), "00000410");
}

TEST_F(RkQsaEngageRequestTest, TagsGiveKindsDatesAuthorsAndPhrasesButNotTheFilesType) {
  m_host.offerTags = true;
  FakeAlbumFile& first = m_host.albums[0].files[0];
  first.tagType = QSA_TAGTYPE_VIDEO;
  // Semicolons and commas both separate, blanks around a phrase are trimmed and empty pieces
  // dropped. This text gives sea, sun and beach, so tag[2] is sun.
  first.phrases = u" sea ; sun,, beach ";
  m_host.albums[1].files[0].tagType = QSA_TAGTYPE_DVD;
  m_host.albums[1].files[0].phrases = u"own";
  // The tag list's phrase reaches only the DVD album and its file. The video file still has
  // exactly its own three, while the DVD file has list first and own second.
  m_host.tagListPhrases = u"list";
  Engage();
  EXPECT_EQ(Text("zem/request/album[1]/@type"), "video") << "an album's tags are its first file's";
  EXPECT_EQ(Text("zem/request/album[1]/file[1]/@type"), "jpg") << "the file's own type wins";
  EXPECT_EQ(Children("zem/request/album[1]/file[1]/tags"), (Names{"author", "phrases"}));
  EXPECT_EQ(Count("zem/request/album[1]/file[1]/tags/phrases/tag"), 3);
  EXPECT_EQ(Text("zem/request/album[1]/file[1]/tags/phrases/tag[2]"), "sun");
  EXPECT_EQ(Text("zem/request/album[2]/@type"), "dvd");
  EXPECT_EQ(Count("zem/request/album[2]/tags/phrases/tag"), 1) << "a DVD album's phrases are the tag list's";
  EXPECT_EQ(Text("zem/request/album[2]/tags/phrases/tag"), "list");
  EXPECT_EQ(Count("zem/request/album[2]/file/tags/phrases/tag"), 2) << "a DVD file adds its own";
  EXPECT_EQ(Text("zem/request/album[2]/file/tags/phrases/tag[2]"), "own");
}

TEST_F(RkQsaEngageRequestTest, TheHostsDisplayNameAndCommentWithItsLookFollowTheFileFacts) {
  FakeAlbumFile& file = m_host.albums[1].files[0];
  file.displayName = u"Roses";
  file.comment = u"In June";
  Engage();
  EXPECT_EQ(Children("zem/request/album[2]/file"), (Names{"pixel", "size", "thumbnail", "date", "name", "comment"}));
  EXPECT_EQ(Text("zem/request/album[2]/file/name"), "Roses");
  EXPECT_EQ(Text("zem/request/album[2]/file/comment"), "In June");
  // The first request has a comment but no look for it, so the text must appear without any look
  // attributes. The second request adds only the record filled below.
  EXPECT_EQ(Count("zem/request/album[2]/file/comment/@playtime"), 0) << "no comment look";
  _TCBCommentInfo look{};
  look.size = kCommentInfoSize;
  look.playtime = 5;
  look.posX = 0.25f;
  // Colours are held as 0x00BBGGRR and written as RRGGBB: 0x00332211 has red 11, green 22 and blue
  // 33 and becomes 112233. The shadow's 0x00FFEEDD becomes ddeeff in the same way.
  look.fontColor = 0x00332211;
  look.fontHeight = 12;
  CopyText(look.fontName, u"Sans");
  // The mask is written twice over: as eight hex digits, here 00000300 for the two flags together,
  // and as one child element for each set flag.
  look.effects = QSA_EFFECT_SHADOW | QSA_EFFECT_OUTLINE;
  look.shadowColor = 0x00FFEEDD;
  look.outlineFilled = 1;
  file.commentInfo = look;
  Engage();
  EXPECT_EQ(Text("zem/request/album[2]/file/comment/@playtime"), "5");
  EXPECT_EQ(Text("zem/request/album[2]/file/comment/@pos_x"), "0.250000");
  EXPECT_EQ(Text("zem/request/album[2]/file/comment/font/@name"), "Sans");
  EXPECT_EQ(Text("zem/request/album[2]/file/comment/font/@color"), "112233");
  EXPECT_EQ(Text("zem/request/album[2]/file/comment/font/@effects"), "00000300");
  EXPECT_EQ(Children("zem/request/album[2]/file/comment/font/effects"), (Names{"shadow", "outline"}));
  EXPECT_EQ(Text("zem/request/album[2]/file/comment/font/effects/shadow/@color"), "ddeeff");
  EXPECT_EQ(Text("zem/request/album[2]/file/comment/font/effects/outline/@filled"), "true");
}

TEST_F(RkQsaEngageRequestTest, ExportAndPodcastFactsAreWrittenWhenTheHostGivesThem) {
  m_host.Offer(IID_IRkQsaCB_ExportInfo);
  m_host.Offer(IID_IRkQsaCB_PodcastInfo);
  Engage();
  EXPECT_EQ(Text("zem/request/exportinfo/@mp3_high_quality"), "0");
  EXPECT_EQ(Text("zem/request/exportinfo/@flash"), "1");
  EXPECT_EQ(Text("zem/request/podcastinfo/@version"), "1.0");
  EXPECT_EQ(Text("zem/request/podcastinfo/langinfo/@id"), Narrow(GetLanguageCodeByIndex(2)));
  EXPECT_EQ(Text("zem/request/podcastinfo/langinfo/@encoding"), "UTF-8");
  EXPECT_EQ(Children("zem/request/podcastinfo"), Names{"langinfo"}) << "empty texts are left out";
  m_host.offerAlbumEx = true;
  // The two entries differ in their second field. With 1 the entry becomes an attribute named
  // after its text, with 0x12 written as 0x00000012; with 0 it is left out although it has a
  // value.
  m_host.extTypes[0] = {kAlbumExEntrySize, 1, u"slideshow", QSA_FILETYPE_JPG, 0x12};
  m_host.extTypes[2] = {kAlbumExEntrySize, 0, u"disabled", QSA_FILETYPE_JPG, 0x1};
  Engage();
  EXPECT_EQ(Text("zem/request/exportinfo/@slideshow"), "0x00000012");
  EXPECT_EQ(Count("zem/request/exportinfo/@disabled"), 0);
  EXPECT_EQ(Count("zem/request/exportinfo/@flash"), 0) << "the extra types replace the flash value";
}

TEST_F(RkQsaEngageRequestTest, ErrorsAreRaisedForAMissingPlaceAnotherActionAndAnUnknownType) {
  EXPECT_EQ(Raised([&] { m_object->QSA_CreateEngageRequest(nullptr); }), E_POINTER);
  // No albums have been collected yet at this point, so the action is refused without any need for
  // them.
  m_object->m_Action = QSA_ACTION_PRINTSERVICE;
  IXMLDOMDocument* document = nullptr;
  EXPECT_EQ(Raised([&] { m_object->QSA_CreateEngageRequest(&document); }), E_INVALIDARG);
  EXPECT_EQ(document, nullptr);
  m_object->m_Action = QSA_ACTION_DEFAULT;
  m_object->CB_FillAlbumInformation(nullptr);
  // The type is changed in the collected record, after the collection, so the error can only come
  // from building the request. Engage would collect again and overwrite the 99.
  m_object->m_AlbumFiles[0][0]->type = 99;
  EXPECT_EQ(Raised([&] { m_object->QSA_CreateEngageRequest(&document); }), E_FAIL);
  // The place stays null, so a request that fails midway is not handed out half built.
  EXPECT_EQ(document, nullptr);
}

}  // namespace
