// The central object's album collection against a fake host with real JPEG files: what is collected and how, the
// files refused, unique names, empty albums, abort, the host's failures, album ids and temporary names.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "orvekqsa/IRkQsaAlbums.h"
#include "platform/kernel/Process.h"
#include "qsa/base/FileHelpers.h"
#include "qsa/base/RkQsaException.h"
#include "qsa/core/RkQsaAlbumInterfaces.h"
#include "tests/qsa/base/RaisedError.h"
#include "tests/qsa/core/RkQsaAlbumCollectionFakeHost.h"
#include "tests/qsa/core/RkQsaTestSupport.h"

namespace {

using qsatest::Raised;

using rkqsatest::AppFixture;
using rkqsatest::FakeAlbum;
using rkqsatest::FakeAlbumFile;
using rkqsatest::FakeAlbumHost;

// Opens the collection's members to the tests through using declarations, so that they can set the
// callback, flags and counter and read the results directly.
class CollectionProbe : public CRkQsa2 {
 public:
  CollectionProbe() : CRkQsa2(nullptr) {}
  using CRkQsa::m_AlbumFiles;
  using CRkQsa::m_AlbumIds;
  using CRkQsa::m_AlbumNames;
  using CRkQsa::m_FileCounts;
  using CRkQsa::m_Flags;
  using CRkQsa::m_pCallback;
  using CRkQsa::m_TempCounter;
};

// Cuts each character to one byte, which suits the ASCII names used here.
std::string Narrow(const CString& text) { return std::string(text.GetString(), text.GetString() + text.GetLength()); }

// Each test gets a fresh central object wired to the fake host; the destructor also checks that
// the object's reference count and the host's both end at 0.
class RkQsaAlbumCollectionTest : public AppFixture {
 protected:
  RkQsaAlbumCollectionTest() : m_object(new CollectionProbe) {
    // Set straight into the member instead of through a run, so the tests can call the collection
    // on its own.
    m_object->m_pCallback = m_host.Unknown();
    m_host.Offer(IID_IRkQsaCB_ActionStatusInfo);
    m_host.Offer(IID_IRkQsaCB_AbortRequested);
    // WriteJpegFile does not create this folder, so it has to be there before the first picture.
    std::filesystem::create_directories(m_root.DriveC() + "/pics");
  }
  ~RkQsaAlbumCollectionTest() override {
    // Cleared before the last Release, so that the object has no host left to call or release
    // while it is destroyed. The counts are checked after that.
    m_object->m_pCallback = nullptr;
    EXPECT_EQ(m_object->Release(), 0u);
    EXPECT_EQ(m_host.refs, 0) << "every interface asked is released";
  }

  FakeAlbumFile Jpeg(const std::string& name, int width, int height) {
    return rkqsatest::WriteJpegFile(m_root.DriveC(), name, width, height);
  }
  // The common case: three files, two in the first album and one in the second. The blanks around
  // Holiday and the missing id of Garden are there for the tests to check.
  void TwoAlbums() {
    m_host.albums = {FakeAlbum{u"  Holiday \t", u"id-7", {Jpeg("a.jpg", 3, 2), Jpeg("b.jpg", 5, 4)}},
                     FakeAlbum{u"Garden", u"", {Jpeg("c.jpg", 640, 480)}}};
  }
  void Collect() { m_object->CB_FillAlbumInformation(nullptr); }
  std::string FileName(size_t album, size_t file) {
    return Narrow(FieldText(m_object->m_AlbumFiles.at(album).at(file)->name, 280));
  }
  CString TempName(size_t album, size_t file) {
    return FieldText(m_object->m_AlbumFiles.at(album).at(file)->tempName, 280);
  }

  FakeAlbumHost m_host;
  CollectionProbe* m_object;
};

TEST_F(RkQsaAlbumCollectionTest, TwoAlbumsOfJpegsAreCollectedWithWhatTheHostTellsOfEachFile) {
  TwoAlbums();
  Collect();
  ASSERT_EQ(m_object->m_AlbumNames.GetSize(), 2);
  EXPECT_EQ(Narrow(m_object->m_AlbumNames[0]), "Holiday") << "trimmed at both ends";
  EXPECT_EQ(Narrow(m_object->m_AlbumIds[0]), "id-7");
  EXPECT_TRUE(m_object->m_AlbumIds[1].IsEmpty()) << "the host gave none";
  EXPECT_EQ(m_object->m_FileCounts[0], 2u);
  EXPECT_EQ(m_object->m_FileCounts[1], 1u);
  const _TCBFileInfo& c = *m_object->m_AlbumFiles[1][0];
  // Copied to locals first, because EXPECT_EQ takes its arguments by reference.
  const DWORD album = c.album, file = c.file, type = c.type;
  const INT64 size = c.fileSize;
  const LONG width = c.pixelInfo.biWidth, height = c.pixelInfo.biHeight;
  const FILETIME date = c.date;
  EXPECT_EQ(album, 1u);
  EXPECT_EQ(file, 0u);
  EXPECT_EQ(type, QSA_FILETYPE_JPG);
  EXPECT_EQ(FileName(1, 0), "C:\\pics\\c.jpg");
  EXPECT_EQ(c.hasSize, 1);
  EXPECT_EQ(size, static_cast<INT64>(std::filesystem::file_size(m_root.DriveC() + "/pics/c.jpg")));
  EXPECT_EQ(c.hasDate, 1);
  EXPECT_EQ(date.dwLowDateTime, 0x12345678u);
  EXPECT_EQ(c.hasPixelInfo, 1);
  EXPECT_EQ(width, 640);
  EXPECT_EQ(height, 480);
  EXPECT_EQ(c.hasMediaInfo, 0) << "only with the extra file information flag";
  // The thumbnail's name is made from the source: c.jpg becomes c_jpg_ with more text after it,
  // and .jpg at the end, in the temporary folder.
  const CString temp = TempName(1, 0);
  EXPECT_EQ(temp.Find(GetTempFolder()), 0) << Narrow(temp);
  EXPECT_NE(temp.Find(u"c_jpg_"), -1) << Narrow(temp);
  EXPECT_EQ(temp.Right(4), CString(u".jpg"));
  CStringArray names;
  m_object->GetTempFileNames(names);
  // One name for each of the three files, in album order, so index 2 is the only file of the
  // second album.
  ASSERT_EQ(names.GetSize(), 3);
  EXPECT_EQ(names[2], temp);
}

TEST_F(RkQsaAlbumCollectionTest, TheStatusOpensAtTwoStepsThenCountsTheFilesAndIsClosed) {
  TwoAlbums();
  Collect();
  const std::vector<std::string>& calls = m_host.statusCalls;
  ASSERT_FALSE(calls.empty());
  // The status is opened with 2 once, before the number of files is known, then opened again with
  // the total of 2 + 1 = 3.
  EXPECT_EQ(std::count(calls.begin(), calls.end(), "open 2"), 1);
  EXPECT_NE(std::find(calls.begin(), calls.end(), "open 3"), calls.end()) << "the sum of the host's file counts";
  EXPECT_NE(std::find(calls.begin(), calls.end(), "set 2"), calls.end());
  EXPECT_NE(std::find(calls.begin(), calls.end(), "info Dateiinformationen werden ermittelt (2 Alben, 3 Dateien) ... "),
            calls.end());
  EXPECT_EQ(calls.back(), "close");
}

// Runs through the type numbers 0 to 12. Every file holds the same kind of JPEG, so the outcome
// depends on the type the host reports and not on the content. Types 0, 3 and 12 are refused; 2,
// 6, 7 and 10 are accepted but get no thumbnail name.
TEST_F(RkQsaAlbumCollectionTest, OnlyTypesTheAlbumServiceTakesAreAccepted) {
  struct Case {
    DWORD type;
    bool accepted;
    bool thumbnail;
  };
  const Case cases[] = {{1, true, true},  {2, true, false},  {3, false, false}, {4, true, true},
                        {5, true, true},  {6, true, false},  {7, true, false},  {8, true, true},
                        {9, true, true},  {10, true, false}, {11, true, true},  {12, false, false},
                        {0, false, false}};
  FakeAlbum album{u"Mixed", u"", {}};
  for (const Case& c : cases) {
    FakeAlbumFile file = Jpeg("t" + std::to_string(c.type) + ".jpg", 3, 2);
    file.type = c.type;
    album.files.push_back(file);
  }
  FakeAlbumFile failing = Jpeg("failing.jpg", 3, 2);
  // A file whose type cannot be learned is left out like one of a refused type.
  failing.failing = {FP_FILETYPE};
  album.files.push_back(failing);
  m_host.albums = {album};
  Collect();
  ASSERT_EQ(m_object->m_AlbumFiles.size(), 1u);
  std::vector<std::pair<DWORD, bool>> seen;
  // A temporary name that starts with 0 is empty, which means no thumbnail. Comparing the pairs as
  // a list also checks that the files keep the host's order.
  for (const auto& file : m_object->m_AlbumFiles[0]) seen.emplace_back(file->type, file->tempName[0] != 0);
  std::vector<std::pair<DWORD, bool>> expected;
  for (const Case& c : cases) {
    if (c.accepted) expected.emplace_back(c.type, c.thumbnail);
  }
  EXPECT_EQ(seen, expected);
}

TEST_F(RkQsaAlbumCollectionTest, RepeatedNamesInAnAlbumGetTheFirstFreeNumber) {
  FakeAlbumFile a = Jpeg("a.jpg", 3, 2);
  a.path = u"a.jpg";
  FakeAlbumFile numbered = a;
  numbered.path = u"a.jpg#1";
  // The second a.jpg becomes a.jpg#1. The third file really is called a.jpg#1, which is now taken,
  // so it gets a suffix of its own. For the fourth, #1 is taken and #2 is the first free number.
  // The second album starts afresh.
  m_host.albums = {FakeAlbum{u"One", u"", {a, a, numbered, a}}, FakeAlbum{u"Two", u"", {a}}};
  Collect();
  EXPECT_EQ(FileName(0, 0), "a.jpg");
  EXPECT_EQ(FileName(0, 1), "a.jpg#1");
  EXPECT_EQ(FileName(0, 2), "a.jpg#1#1") << "names are compared exactly, renamed ones too";
  EXPECT_EQ(FileName(0, 3), "a.jpg#2");
  EXPECT_EQ(FileName(1, 0), "a.jpg") << "names are unique within an album only";
}

TEST_F(RkQsaAlbumCollectionTest, AFileWithoutANameIsAPictureAndMissingFactsStayUnset) {
  FakeAlbumFile file = Jpeg("a.jpg", 3, 2);
  // The type is not among the failures, so the file is still accepted and only its facts are
  // missing.
  file.failing = {FP_FILENAME, FP_SIZE, FP_DATETIME, FP_BMIH};
  m_host.albums = {FakeAlbum{u"One", u"", {file}}};
  Collect();
  EXPECT_EQ(FileName(0, 0), "picture");
  const _TCBFileInfo& info = *m_object->m_AlbumFiles[0][0];
  // A sum of 0 shows that none of the three marks is set.
  EXPECT_EQ(info.hasSize + info.hasDate + info.hasPixelInfo, 0);
  EXPECT_NE(TempName(0, 0).Find(u"picture_"), -1) << "the thumbnail is named after the name given";
}

TEST_F(RkQsaAlbumCollectionTest, AlbumsWithoutAcceptedFilesAreRemovedAndIdsReachTheHostByItsIndex) {
  FakeAlbumFile wma = Jpeg("a.wma", 0, 0);
  wma.type = QSA_FILETYPE_WMA;
  // Music loses its only file and Empty has none, so Garden is album 2 for the host but album 0 in
  // the collection. The id below must go out with the host's index, 2.
  m_host.albums = {FakeAlbum{u"Music", u"", {wma}}, FakeAlbum{u"Empty", u"", {}},
                   FakeAlbum{u"Garden", u"", {Jpeg("c.jpg", 3, 2)}}};
  Collect();
  ASSERT_EQ(m_object->m_AlbumNames.GetSize(), 1);
  EXPECT_EQ(Narrow(m_object->m_AlbumNames[0]), "Garden");
  ASSERT_EQ(m_object->m_AlbumIds.GetSize(), 1);
  ASSERT_EQ(m_object->m_FileCounts.GetSize(), 1);
  m_object->CB_SetAlbumID(u"Garden", u"srv-42");
  // The lower-case name matches no album, so the host still has just the one call.
  m_object->CB_SetAlbumID(u"garden", u"other");
  ASSERT_EQ(m_host.setIds.size(), 1u) << "names are compared exactly";
  EXPECT_EQ(m_host.setIds[0].first, 2u);
  EXPECT_EQ(m_host.setIds[0].second, u"srv-42");
  EXPECT_EQ(Narrow(m_object->m_AlbumIds[0]), "srv-42");
  // A null id is passed on to the host as null and also empties the id held in the collection.
  m_object->CB_SetAlbumID(u"Garden", nullptr);
  EXPECT_EQ(m_host.setIds.back().second, u"null");
  EXPECT_TRUE(m_object->m_AlbumIds[0].IsEmpty());
}

TEST_F(RkQsaAlbumCollectionTest, AnAlbumIdWithoutTheAlbumInterfaceOrCollectionReachesNoHost) {
  // Nothing has been collected yet, so no album has this name.
  m_object->CB_SetAlbumID(u"Garden", u"srv-42");
  TwoAlbums();
  Collect();
  // The album is now known, but its host no longer offers the interface. The id held in the
  // collection must then stay as it was too.
  m_host.offerAlbum = false;
  m_object->CB_SetAlbumID(u"Holiday", u"srv-42");
  EXPECT_TRUE(m_host.setIds.empty());
  EXPECT_EQ(Narrow(m_object->m_AlbumIds[0]), "id-7");
}

TEST_F(RkQsaAlbumCollectionTest, AnAbortBetweenFilesKeepsWhatWasCollected) {
  TwoAlbums();
  // Asked before each album of the first pass, then before the second pass's first album and each of its files.
  m_host.abortAnswers = {FALSE, FALSE, FALSE, FALSE, TRUE};
  Collect();
  EXPECT_EQ(m_host.typeAsked, std::vector<std::string>{"0/0"});
  ASSERT_EQ(m_object->m_AlbumNames.GetSize(), 1);
  // The count is brought down from the 2 the host named to the 1 file collected, and the second
  // album, left with no file, is gone.
  EXPECT_EQ(m_object->m_FileCounts[0], 1u);
  EXPECT_EQ(m_host.statusCalls.back(), "close");
}

// Failures at the album level end the collection with the host's own error code, unlike failures
// of a single file. Whatever was gathered before must be dropped and the status closed.
TEST_F(RkQsaAlbumCollectionTest, HostFailuresOfCountsAndNamesAreRaisedAndCloseTheStatus) {
  struct Case {
    const char* what;
    std::function<void(FakeAlbumHost&)> fail;
    HRESULT expected;
  };
  const Case cases[] = {
      {"album count", [](FakeAlbumHost& h) { h.countFailure = E_OUTOFMEMORY; }, E_OUTOFMEMORY},
      {"album name", [](FakeAlbumHost& h) { h.nameFailures[1] = E_ACCESSDENIED; }, E_ACCESSDENIED},
      {"file count", [](FakeAlbumHost& h) { h.fileCountFailures[0] = E_INVALIDARG; }, E_INVALIDARG},
      {"no album interface", [](FakeAlbumHost& h) { h.offerAlbum = false; }, E_NOINTERFACE},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The same host and object serve every round, so each setting a case may have changed is put
    // back first. The recorded calls are cleared too, or an earlier close could pass for this
    // round's.
    m_host.countFailure = S_OK;
    m_host.nameFailures.clear();
    m_host.fileCountFailures.clear();
    m_host.offerAlbum = true;
    m_host.statusCalls.clear();
    TwoAlbums();
    c.fail(m_host);
    EXPECT_EQ(Raised([&] { Collect(); }), c.expected);
    EXPECT_EQ(m_object->m_AlbumNames.GetSize(), 0) << "no album is left without its files";
    EXPECT_TRUE(m_object->m_AlbumFiles.empty());
    ASSERT_FALSE(m_host.statusCalls.empty());
    EXPECT_EQ(m_host.statusCalls.back(), "close");
  }
  // With no host at all the error is E_POINTER, where a host without the album interface gives
  // E_NOINTERFACE.
  m_object->m_pCallback = nullptr;
  EXPECT_EQ(Raised([&] { Collect(); }), E_POINTER);
}

TEST_F(RkQsaAlbumCollectionTest, AFileFailureOnlyLeavesItsFactsOut) {
  TwoAlbums();
  // Only the pixel facts of one file fail: nothing is raised, the file stays and its neighbour is
  // unaffected.
  m_host.albums[0].files[0].failing = {FP_BMIH};
  Collect();
  EXPECT_EQ(m_object->m_AlbumFiles[0][0]->hasPixelInfo, 0);
  EXPECT_EQ(m_object->m_AlbumFiles[0][1]->hasPixelInfo, 1);
}

TEST_F(RkQsaAlbumCollectionTest, MediaInfoIsAskedOnlyWithTheExtraFileInformationFlag) {
  TwoAlbums();
  m_host.albums[0].files[0].media.time = 61;
  // Without this flag hasMediaInfo stays 0, as the first collection test checks.
  m_object->m_Flags = QSA_RUNFLAG_FILEINFO_EXTRA;
  Collect();
  const _TCBMediaInfo media = m_object->m_AlbumFiles[0][0]->mediaInfo;
  EXPECT_EQ(m_object->m_AlbumFiles[0][0]->hasMediaInfo, 1);
  EXPECT_EQ(media.time, 61u);
}

TEST_F(RkQsaAlbumCollectionTest, AnExtraExportTypeWithoutTheKeepBitDropsThumbnailsOfTaggedFiles) {
  TwoAlbums();
  m_host.offerAlbumEx = true;
  m_host.offerTags = true;
  // The entry is for JPEG files and its value, 0x1, lacks the keep bit 0x2. The loss needs both
  // this entry and a tag type on the file: the DVD type is exempt, and the file of the second
  // album has no tag type.
  m_host.extTypes[1] = {kAlbumExEntrySize, 1, u"slideshow", QSA_FILETYPE_JPG, 0x1};
  m_host.albums[0].files[0].tagType = QSA_TAGTYPE_IMAGE;
  m_host.albums[0].files[1].tagType = QSA_TAGTYPE_DVD;
  Collect();
  EXPECT_TRUE(TempName(0, 0).IsEmpty()) << "tagged, and the type's entry lacks the keep bit";
  EXPECT_FALSE(TempName(0, 1).IsEmpty()) << "a DVD keeps it";
  EXPECT_FALSE(TempName(1, 0).IsEmpty()) << "no tag type";
  m_host.extTypes[1].value = 0x2;
  // A second collection on the same object replaces the first, so index 0, 0 is the newly
  // collected file, whose name is now kept.
  Collect();
  EXPECT_FALSE(TempName(0, 0).IsEmpty()) << "the keep bit";
}

TEST_F(RkQsaAlbumCollectionTest, TheRunResetEmptiesTheCollection) {
  TwoAlbums();
  Collect();
  m_object->ResetRunState();
  EXPECT_EQ(m_object->m_AlbumNames.GetSize(), 0);
  EXPECT_EQ(m_object->m_AlbumIds.GetSize(), 0);
  EXPECT_EQ(m_object->m_FileCounts.GetSize(), 0);
  EXPECT_TRUE(m_object->m_AlbumFiles.empty());
}

// Tests the making of temporary names by itself, using the object and folders of the collection
// tests.
class RkQsaTempNameTest : public RkQsaAlbumCollectionTest {
 protected:
  CString Name(LPCWSTR source, LPCWSTR extension, LPCWSTR folder) {
    CString path;
    // The path starts empty, so an empty result means that no free name was found.
    m_object->GetTempThumbnailName(path, source, extension, folder);
    return path;
  }
  // Builds the expected path: source part, thread id as eight hex digits, decimal counter, ending.
  // With "noext", 9 and ".tmp" it is C:\thumbs\noext_, the id, then _9.tmp. %S takes a narrow
  // string in a wide format.
  CString Expected(const char* prefix, LONG counter, const char* ending) {
    CString text;
    text.Format(u"C:\\thumbs\\%S_%08lx_%ld%S", prefix, GetCurrentThreadId(), counter, ending);
    return text;
  }
};

TEST_F(RkQsaTempNameTest, NamesTellTheSourceWithDotsReplacedAndEndInTheExtension) {
  std::filesystem::create_directories(m_root.DriveC() + "/thumbs");
  // Each name uses up a number, so the calls below expect 7, 8, 9 and so on; a call added in
  // between shifts those after it.
  m_object->m_TempCounter = 7;
  EXPECT_EQ(Name(u"C:\\Pics\\Holiday.2009.jpg", u"jpg", u"C:\\thumbs"), Expected("Holiday_2009_jpg", 7, ".jpg"));
  // Without a source the name starts with _rktmp, and the backslash that already ends the folder
  // is not doubled. In the next call a null extension gives .tmp.
  EXPECT_EQ(Name(nullptr, u"jpg", u"C:\\thumbs\\"), Expected("_rktmp", 8, ".jpg"));
  EXPECT_EQ(Name(u"C:\\Pics\\noext", nullptr, u"C:\\thumbs"), Expected("noext", 9, ".tmp"));
  // Takes the name that counter 10 would give, so the next call has to move on to 11. The id must
  // be written just as the names have it; the nine chars hold eight digits and the terminator.
  std::ofstream(m_root.DriveC() + "/thumbs/a_png_" + [] {
    char id[9];
    std::snprintf(id, sizeof id, "%08x", GetCurrentThreadId());
    return std::string(id);
  }() + "_10.jpg");
  EXPECT_EQ(Name(u"D:\\a.png", u"jpg", u"C:\\thumbs"), Expected("a_png", 11, ".jpg")) << "an existing file is passed";
  // Without a folder the name lies in the temporary folder.
  EXPECT_EQ(Name(u"a.png", u"jpg", nullptr).Find(GetTempFolder()), 0);
}

TEST_F(RkQsaTempNameTest, ThirtyThousandTakenNamesGiveNone) {
  const std::string folder = m_root.DriveC() + "/thumbs";
  std::filesystem::create_directories(folder);
  char id[9];
  std::snprintf(id, sizeof id, "%08x", GetCurrentThreadId());
  // Creates empty files for the counters 0 to 29999, which are the names the next call tries one
  // after the other.
  for (int i = 0; i < 30000; ++i) std::ofstream(folder + "/x_jpg_" + id + "_" + std::to_string(i) + ".jpg");
  m_object->m_TempCounter = 0;
  EXPECT_TRUE(Name(u"x.jpg", u"jpg", u"C:\\thumbs").IsEmpty());
  // The 30000 attempts moved the counter from 0 to 30000 although no name came out. That number is
  // free, so the next call succeeds at once.
  EXPECT_EQ(m_object->m_TempCounter, 30000);
  EXPECT_EQ(Name(u"x.jpg", u"jpg", u"C:\\thumbs"), Expected("x_jpg", 30000, ".jpg")) << "the counter goes on";
}

}  // namespace
