// Where media transfers go: the extension a download gets from the item's type, the quality and the address, the
// addresses the service hands out (http and https only), the local target and the target folder test.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "qsa/album/MediaTransferNames.h"
#include "support/TempRoot.h"

namespace {

// The tables and tests here pin down how a media transfer gets its names: an item, a quality and
// its addresses go into ChooseDownloadSource, and the address and extension that come out are the
// kind of input the URL and target builders take. Each builder is tested on its own with literal
// strings, so the tests share no state and can run in any order. Item hands out a new file object
// whose one reference belongs to the calling test, which must release it. Only the folder tests
// touch the disk, below a temporary root.
CRkFile* Item(DWORD type, DWORD quality, const CString& url) {
  CRkFile* file = new CRkFile;
  file->Info().mediaType = type;
  file->SetUrl(quality, url);
  return file;
}

struct TExtensionCase {
  const char* what;
  DWORD type;
  DWORD quality;
  const WCHAR* address;
  // A null pointer means that no web address is set at all, which differs from an empty text.
  const WCHAR* webAddress;
  const WCHAR* wantAddress;
  const WCHAR* wantExtension;
};

class DownloadSourceTest : public ::testing::TestWithParam<TExtensionCase> {};

TEST_P(DownloadSourceTest, ChoosesAddressAndExtension) {
  const TExtensionCase& c = GetParam();
  CRkFile* file = Item(c.type, c.quality, c.address);
  // This comes after Item has set the address for the row's own quality, so a row of web quality
  // must leave webAddress null or its first address would be replaced.
  if (c.webAddress != nullptr) file->SetUrl(kQualityWeb, c.webAddress);
  const TDownloadSource source = ChooseDownloadSource(*file, c.quality);
  EXPECT_EQ(source.address, c.wantAddress) << c.what;
  EXPECT_EQ(source.extension, c.wantExtension) << c.what;
  // Gives back the reference from Item. The checks above are EXPECT, which do not leave the
  // function, so this line is reached even when a row fails.
  file->Release();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DownloadSourceTest,
    ::testing::Values(
        TExtensionCase{"image original", 1, kQualityOriginal, u"/m/1", nullptr, u"/m/1", u".jpg"},
        TExtensionCase{"audio", 2, kQualityOriginal, u"/m/2", nullptr, u"/m/2", u".mp3"},
        TExtensionCase{"video original", 4, kQualityOriginal, u"/m/3", nullptr, u"/m/3", u".wmv"},
        TExtensionCase{"video thumbnail", 7, kQualityThumbnail, u"/m/4", nullptr, u"/m/4", u".jpg"},
        TExtensionCase{"video thumbnail with own extension", 4, kQualityThumbnail, u"http://h/m/4.flv", nullptr,
                       u"http://h/m/4.flv", u".flv"},
        TExtensionCase{"rkcdr", 5, kQualityOriginal, u"/m/5", nullptr, u"/m/5", u".img"},
        TExtensionCase{"flash with its own address", 6, kQualityOriginal, u"/m/6", u"/w/6", u"/m/6", u".wmv"},
        TExtensionCase{"flash without original takes web", 6, kQualityOriginal, u"", u"/w/6", u"/w/6", u".flv"},
        TExtensionCase{"flash thumbnail", 6, kQualityThumbnail, u"/t/6", nullptr, u"/t/6", u".jpg"},
        TExtensionCase{"address extension wins", 1, kQualityWeb, u"http://h/p/a.mp4?x=1", nullptr,
                       u"http://h/p/a.mp4?x=1", u".mp4"},
        TExtensionCase{"program extension refused", 1, kQualityWeb, u"http://h/p/a.exe", nullptr, u"http://h/p/a.exe",
                       u".jpg"},
        TExtensionCase{"script extension refused", 2, kQualityOriginal, u"http://h/p/a.sh", nullptr,
                       u"http://h/p/a.sh", u".mp3"},
        TExtensionCase{"unknown type keeps none", 9, kQualityOriginal, u"http://h/p/a", nullptr, u"http://h/p/a",
                       u""}));

struct TUrlCase {
  const WCHAR* address;
  // An empty text means the address is refused.
  const WCHAR* want;
};

class DownloadUrlTest : public ::testing::TestWithParam<TUrlCase> {};

TEST_P(DownloadUrlTest, FollowsOnlyWebAddresses) {
  EXPECT_EQ(BuildDownloadUrl(GetParam().address, u"http://site.test"), GetParam().want);
}

INSTANTIATE_TEST_SUITE_P(Cases, DownloadUrlTest,
                         ::testing::Values(TUrlCase{u"http://a.test/x.jpg", u"http://a.test/x.jpg"},
                                           TUrlCase{u"https://a.test/x.jpg", u"https://a.test/x.jpg"},
                                           TUrlCase{u"/media/x.jpg", u"http://site.test/media/x.jpg"},
                                           TUrlCase{u"ftp://a.test/x.jpg", u""},
                                           TUrlCase{u"gopher://a.test/x.jpg", u""}));

// The scheme rule holds for the joined result too, so a relative address cannot get past it by way
// of an ftp or empty site.
TEST(DownloadUrl, ASiteThatIsNoWebAddressGivesNothing) {
  EXPECT_EQ(BuildDownloadUrl(u"/media/x.jpg", u"ftp://site.test"), u"");
  EXPECT_EQ(BuildDownloadUrl(u"/media/x.jpg", u""), u"");
}

TEST(UploadUrl, JoinsARelativeAddressWithASlashAndRefusesOtherSchemes) {
  EXPECT_EQ(BuildUploadUrl(u"up/load", u"http://site.test"), u"http://site.test/up/load");
  EXPECT_EQ(BuildUploadUrl(u"https://up.test/u?k=1", u"http://site.test"), u"https://up.test/u?k=1");
  EXPECT_EQ(BuildUploadUrl(u"ftp://up.test/u", u"http://site.test"), u"");
}

struct TTargetCase {
  const char* what;
  const WCHAR* folder;
  const WCHAR* name;
  const WCHAR* extension;
  // Empty when the caller names no file; the target is then composed from folder, name and
  // extension.
  const WCHAR* callerPath;
  const WCHAR* want;
};

class DownloadTargetTest : public ::testing::TestWithParam<TTargetCase> {};

TEST_P(DownloadTargetTest, ComposesOrTakesTheCallersPath) {
  const TTargetCase& c = GetParam();
  EXPECT_EQ(BuildDownloadTarget(c.folder, c.name, c.extension, c.callerPath), c.want) << c.what;
}

// A composed name keeps only what follows the last backslash and loses its extension before the
// new one is added: ..\..\evil\x.jpg becomes x.jpg inside the folder. A forward slash turns into a
// dash, and a name with nothing but dots becomes Temp. The caller's path is taken whole, in its
// own letter case, if its extension equals the wanted one regardless of case, so film.WMV passes
// for .wmv; film.mp3 and film fall back to the composed path.
INSTANTIATE_TEST_SUITE_P(
    Cases, DownloadTargetTest,
    ::testing::Values(
        TTargetCase{"separator added", u"C:\\dl", u"beach.jpg", u".jpg", u"", u"C:\\dl\\beach.jpg"},
        TTargetCase{"separator kept", u"C:\\dl\\", u"beach", u".jpg", u"", u"C:\\dl\\beach.jpg"},
        TTargetCase{"name loses its extension", u"C:\\dl", u"clip.avi", u".wmv", u"", u"C:\\dl\\clip.wmv"},
        TTargetCase{"name loses its folders", u"C:\\dl", u"..\\..\\evil\\x.jpg", u".jpg", u"", u"C:\\dl\\x.jpg"},
        TTargetCase{"name with a slash", u"C:\\dl", u"a/b", u".jpg", u"", u"C:\\dl\\a-b.jpg"},
        TTargetCase{"name of dots only", u"C:\\dl", u"..", u".jpg", u"", u"C:\\dl\\Temp.jpg"},
        TTargetCase{"caller path with the same extension", u"C:\\dl", u"clip", u".wmv", u"D:\\own\\film.WMV",
                    u"D:\\own\\film.WMV"},
        TTargetCase{"caller path with another extension", u"C:\\dl", u"clip", u".wmv", u"D:\\own\\film.mp3",
                    u"C:\\dl\\clip.wmv"},
        TTargetCase{"caller path with no media extension", u"C:\\dl", u"clip", u".wmv", u"D:\\own\\film",
                    u"C:\\dl\\clip.wmv"}));

class DownloadFolderTest : public ::testing::Test {
 protected:
  // Built anew for each test, so a folder or file made by one test is not there for the next. The
  // tests create entries below DriveC() and then ask for them by their C: path.
  testsupport::TempRoot m_root;
};

TEST_F(DownloadFolderTest, AcceptsDriveRootsAndExistingFolders) {
  std::filesystem::create_directories(m_root.DriveC() + "/dl");
  EXPECT_TRUE(IsDownloadFolder(u"C:"));
  EXPECT_TRUE(IsDownloadFolder(u"C:\\"));
  EXPECT_TRUE(IsDownloadFolder(u"C:\\dl"));
  EXPECT_TRUE(IsDownloadFolder(u"C:\\dl\\"));
}

TEST_F(DownloadFolderTest, RefusesMissingFoldersFilesAndShortPaths) {
  std::filesystem::create_directories(m_root.DriveC() + "/dl");
  // The unnamed stream is destroyed at the end of this statement, so the file is written and
  // closed before it is tested.
  std::ofstream(m_root.DriveC() + "/file") << "x";
  EXPECT_FALSE(IsDownloadFolder(u"C:\\missing"));
  EXPECT_FALSE(IsDownloadFolder(u"C:\\file"));
  // Has the same form as the accepted C:, so a drive letter and a colon are not enough by
  // themselves.
  EXPECT_FALSE(IsDownloadFolder(u"Q:"));
  EXPECT_FALSE(IsDownloadFolder(u"dl"));
  EXPECT_FALSE(IsDownloadFolder(u""));
}

// The folder keeps its trailing separator, so folder and name put together give the whole path
// again.
TEST(TargetPath, SplitsAtTheLastSeparator) {
  CString folder;
  CString name;
  SplitTargetPath(u"C:\\dl\\sub\\a.jpg", folder, name);
  EXPECT_EQ(folder, u"C:\\dl\\sub\\");
  EXPECT_EQ(name, u"a.jpg");
}

}  // namespace
