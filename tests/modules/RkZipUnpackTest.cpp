// The library's unpack operation: archives of the zip program and of Python unpacked whole; hostile, damaged,
// oversized and stopped archives refused with nothing written, inside the folder or outside it.
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "ZipModuleFixture.h"
#include "platform/types/ErrorCodes.h"
#include "support/ChildProcess.h"

namespace {

using testsupport::FolderTree;
using testsupport::WriteTextFile;
using testsupport::ZipEntrySpec;
using Tree = std::map<std::string, std::string>;
using Kind = ZipEntrySpec::Kind;

// Reads in binary so that archive bytes arrive unchanged. A file that cannot be opened gives an
// empty string, not an error.
std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The temporary stream is closed at the end of the statement, so the bytes are in the file before
// the caller goes on to unpack it.
void WriteAll(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

class RkZipUnpackTest : public ZipModuleTest {
 protected:
  // The folder unpacked into, with one file of its own; the scratch folder around it holds the archives.
  void SetUp() override {
    ZipModuleTest::SetUp();
    WriteTextFile(m_scratch / "target/own.txt", "mine");
  }
  std::string Target() const { return m_scratch / "target"; }
  // Checks two places. The target must hold just its own file, and the scratch folder around it
  // may hold only the target, the source files and archives, so that an escaped.txt beside the
  // target or a leftover working file fails the test.
  void ExpectNothingWritten(const std::string& what) {
    EXPECT_EQ(FolderTree(Target()), (Tree{{"own.txt", "mine"}})) << what;
    for (const auto& [name, bytes] : FolderTree(m_scratch.Path())) {
      EXPECT_TRUE(name.starts_with("target") || name.starts_with("source") || name.ends_with(".zip"))
          << what << ": " << name;
    }
  }
};

TEST_F(RkZipUnpackTest, UnpacksAnArchiveOfTheZipProgram) {
  WriteTextFile(m_scratch / "source/readme.txt", "read me");
  // 300,003 bytes with a different ending, so that a lost or cut tail changes the comparison. The
  // empty file next to it covers the other extreme.
  WriteTextFile(m_scratch / "source/sub/deep/data.bin", std::string(300000, 'x') + "end");
  WriteTextFile(m_scratch / "source/sub/empty.txt", "");
  ASSERT_EQ(testsupport::RunShell("cd '" + (m_scratch / "source") + "' && zip -q -r ../made.zip ."), 0);
  ASSERT_EQ(Unzip(m_scratch / "made.zip", Target()), S_OK);
  const Tree tree = FolderTree(Target());
  EXPECT_EQ(tree.at("readme.txt"), "read me");
  EXPECT_EQ(tree.at("sub/deep/data.bin"), std::string(300000, 'x') + "end");
  EXPECT_EQ(tree.at("sub/empty.txt"), "");
  EXPECT_EQ(tree.at("own.txt"), "mine");
  // FolderTree lists folders as entries of their own, so sub/ and sub/deep/ count beside the four
  // files.
  EXPECT_EQ(tree.size(), 6u) << "three files, two folders and the folder's own file, nothing staged left";
  EXPECT_EQ(m_callback.modes, (std::vector<DWORD>{kRkZipModeUnpack, 0}));
  EXPECT_EQ(m_callback.modeDuringFiles, kRkZipModeUnpack);
  ASSERT_FALSE(m_callback.progress.empty());
  EXPECT_EQ(m_callback.progress.back(), 100);
  // Equal neighbours are allowed; a value lower than the one before it is not.
  EXPECT_TRUE(std::is_sorted(m_callback.progress.begin(), m_callback.progress.end()));
  bool reportedDeep = false;
  for (const auto& [entry, written] : m_callback.files) {
    // The entry is reported under its archive name with forward slashes, while the written file is
    // reported as a full Windows path.
    if (entry == u"sub/deep/data.bin") {
      reportedDeep = true;
      EXPECT_EQ(written, Windows(Target()) + u"\\sub\\deep\\data.bin");
    }
  }
  EXPECT_TRUE(reportedDeep);
}

TEST_F(RkZipUnpackTest, ReplacesFilesOfTheSameNameAndKeepsTheRest) {
  // Only a.txt is also in the archive; b.txt must survive in the same folder, so the folder is
  // merged and not replaced.
  WriteTextFile(Target() + "/sub/a.txt", "old a");
  WriteTextFile(Target() + "/sub/b.txt", "old b");
  // The last entry separates its folder with a backslash and is expected as sub/c.txt, so both
  // separators count as one.
  ASSERT_TRUE(testsupport::WriteZip(m_scratch / "new.zip", {{Kind::File, "sub/a.txt", "new a"},
                                                             {Kind::Folder, "empty/", ""},
                                                             {Kind::File, "sub\\c.txt", "new c"}}));
  ASSERT_EQ(Unzip(m_scratch / "new.zip", Target()), S_OK);
  EXPECT_EQ(FolderTree(Target()), (Tree{{"own.txt", "mine"},
                                        {"empty/", ""},
                                        {"sub/", ""},
                                        {"sub/a.txt", "new a"},
                                        {"sub/b.txt", "old b"},
                                        {"sub/c.txt", "new c"}}));
}

TEST_F(RkZipUnpackTest, EntryNamesThatLeaveTheFolderAreRefused) {
  const std::string outside = m_scratch / "escaped.txt";
  // Absolute paths, climbing paths and drive letters are tried with either separator. Some names
  // would resolve inside the folder, such as sub/../escaped.txt, which comes to escaped.txt in the
  // target; they are refused all the same, so a name is judged by its parts and not by where it
  // ends up.
  for (const std::string& name : std::vector<std::string>{
           "/tmp/escaped.txt", outside, "../escaped.txt", "sub/../../escaped.txt", "..\\escaped.txt",
        "sub\\..\\..\\escaped.txt", "\\escaped.txt", "C:escaped.txt", "C:/escaped.txt", "C:\\escaped.txt",
        "sub/../escaped.txt", "./escaped.txt", "sub//escaped.txt", "..", "sub/.."}) {
    // The refused name sits between two ordinary entries: first.txt must not stay behind although
    // it comes earlier in the archive.
    ASSERT_TRUE(testsupport::WriteZip(m_scratch / "hostile.zip", {{Kind::File, "first.txt", "harmless"},
                                                                   {Kind::File, name, "escaped"},
                                                                   {Kind::File, "last.txt", "harmless"}}));
    EXPECT_EQ(Unzip(m_scratch / "hostile.zip", Target()), E_FAIL) << name;
    ExpectNothingWritten(name);
    // No file is reported either, not even first.txt. The list is not cleared between rounds, so a
    // report from an earlier name would show up here too.
    EXPECT_TRUE(m_callback.files.empty()) << name;
  }
}

TEST_F(RkZipUnpackTest, LinkEntriesAreRefused) {
  // The third target lies inside the folder, which shows that a link is refused for being a link,
  // wherever it points. The second entry would be written through the link if the link were
  // created first.
  for (const std::string target : {"/etc", "../..", "own.txt"}) {
    ASSERT_TRUE(testsupport::WriteZip(m_scratch / "link.zip", {{Kind::Link, "link", target},
                                                                {Kind::File, "link/passwd", "overwritten"}}));
    EXPECT_EQ(Unzip(m_scratch / "link.zip", Target()), E_FAIL) << target;
    ExpectNothingWritten(target);
  }
}

TEST_F(RkZipUnpackTest, LinkEntriesOfTheZipProgramAreRefused) {
  WriteTextFile(m_scratch / "source/plain.txt", "plain");
  // With --symlinks the zip program stores the link itself; without it, the contents of the file
  // it points to would be packed and there would be no link entry to refuse.
  ASSERT_EQ(testsupport::RunShell("cd '" + (m_scratch / "source") + "' && ln -s /etc/hostname host && " +
                                  "zip -q --symlinks ../links.zip plain.txt host"),
            0);
  EXPECT_EQ(Unzip(m_scratch / "links.zip", Target()), E_FAIL);
  ExpectNothingWritten("zip --symlinks");
}

TEST_F(RkZipUnpackTest, ALinkInTheTargetFolderIsNotFollowed) {
  std::filesystem::create_directory(m_scratch / "elsewhere");
  // Here the archive is harmless and the link is already on disk, so checking entry names alone
  // would not notice that sub/file.txt ends up in another folder.
  std::filesystem::create_directory_symlink(m_scratch / "elsewhere", Target() + "/sub");
  ASSERT_TRUE(testsupport::WriteZip(m_scratch / "through.zip", {{Kind::File, "sub/file.txt", "through the link"}}));
  EXPECT_EQ(Unzip(m_scratch / "through.zip", Target()), E_FAIL);
  EXPECT_TRUE(FolderTree(m_scratch / "elsewhere").empty());
  // The two are own.txt and the link, which must be left in place and not replaced by a real
  // folder.
  EXPECT_EQ(FolderTree(Target()).size(), 2u);
}

TEST_F(RkZipUnpackTest, TruncatedOrDamagedArchivesLeaveNothing) {
  ASSERT_TRUE(testsupport::WriteZip(m_scratch / "good.zip", {{Kind::File, "one.txt", std::string(5000, 'a')},
                                                              {Kind::File, "two.txt", std::string(7000, 'b')}}));
  const std::string good = ReadAll(m_scratch / "good.zip");
  std::vector<std::pair<std::string, std::string>> cases;
  // The cuts fall in different parts of the archive: nothing at all, inside the first local
  // header, halfway, before the end record is complete, and just one byte short.
  for (const size_t length : {size_t{0}, size_t{10}, good.size() / 2, good.size() - 30, good.size() - 1}) {
    cases.emplace_back("cut to " + std::to_string(length), good.substr(0, length));
  }
  std::string flipped = good;
  // The first match of the name is in the second entry's local header, as the central directory
  // comes after all the data. Adding the name's 7 characters and 10 more bytes moves the position
  // on into that entry's data.
  const size_t secondData = good.find("two.txt") + 7 + 10;
  // XOR with a value other than zero is certain to change the byte, whatever it was.
  flipped[secondData] = static_cast<char>(flipped[secondData] ^ 0x55);
  cases.emplace_back("second entry's data changed", flipped);
  cases.emplace_back("not an archive", "just some text that is not a ZIP archive at all");
  for (const auto& [what, bytes] : cases) {
    WriteAll(m_scratch / "bad.zip", bytes);
    EXPECT_EQ(Unzip(m_scratch / "bad.zip", Target()), E_FAIL) << what;
    ExpectNothingWritten(what);
  }
}

// Sets the declared uncompressed size of the archive's first entry, in its local and its central header.
std::string WithDeclaredSize(std::string archive, uint32_t size) {
  // Writes the size as four bytes, lowest first, as ZIP headers store numbers: 1000, or 0x3E8,
  // becomes E8 03 00 00.
  const auto put = [&](size_t at) {
    for (int i = 0; i < 4; ++i) archive[at + i] = static_cast<char>(size >> (8 * i));
  };
  // The first local header starts at byte 0 and holds the uncompressed size at offset 22. A
  // central header holds it at offset 24 from its signature, hence the search. Both copies are
  // changed so that they still agree with each other.
  put(22);
  put(archive.find(std::string("PK\x01\x02", 4)) + 24);
  return archive;
}

TEST_F(RkZipUnpackTest, EntriesLargerThanTheirCapOrTheirDeclaredSizeAreRefused) {
  ASSERT_TRUE(testsupport::WriteZip(m_scratch / "small.zip", {{Kind::File, "data.bin", std::string(100000, 'z')}}));
  const std::string small = ReadAll(m_scratch / "small.zip");
  // Declares 1,073,741,825 bytes, one more than 1 GiB, while the archive itself stays small.
  WriteAll(m_scratch / "huge.zip", WithDeclaredSize(small, (1u << 30) + 1));
  EXPECT_EQ(Unzip(m_scratch / "huge.zip", Target()), E_FAIL);
  ExpectNothingWritten("declared over the cap");
  // The opposite case: 1000 bytes are declared and 100,000 come out. The declared size alone would
  // pass the cap, so the refusal must come from comparing it with the real data.
  WriteAll(m_scratch / "understated.zip", WithDeclaredSize(small, 1000));
  EXPECT_EQ(Unzip(m_scratch / "understated.zip", Target()), E_FAIL);
  ExpectNothingWritten("more data than declared");
}

TEST_F(RkZipUnpackTest, MoreEntriesThanTheCapAreRefused) {
  const char script[] = R"(
import sys, zipfile
with zipfile.ZipFile(sys.argv[1], 'w') as archive:
    for i in range(int(sys.argv[2])):
        archive.writestr('f%d' % i, b'')
)";
  // 65,537 is one more than 65,536. The entries are empty, so their number is the only thing out
  // of the ordinary.
  ASSERT_EQ(testsupport::RunChild({"python3", "-c", script, m_scratch / "many.zip", "65537"}), 0);
  EXPECT_EQ(Unzip(m_scratch / "many.zip", Target()), E_FAIL);
  ExpectNothingWritten("65537 entries");
}

TEST_F(RkZipUnpackTest, DuplicateEntryNamesAreRefused) {
  ASSERT_TRUE(testsupport::WriteZip(m_scratch / "twice.zip", {{Kind::File, "same.txt", "first"},
                                                               {Kind::File, "same.txt", "second"}}));
  // Neither the first nor the second content may win; the archive is refused as a whole.
  EXPECT_EQ(Unzip(m_scratch / "twice.zip", Target()), E_FAIL);
  ExpectNothingWritten("one name twice");
}

TEST_F(RkZipUnpackTest, StoppingFromProgressLeavesNothing) {
  ASSERT_TRUE(testsupport::WriteZip(m_scratch / "big.zip", {{Kind::File, "one.bin", std::string(600000, 'a')},
                                                             {Kind::File, "two.bin", std::string(600000, 'b')}}));
  // A stop at the very first call is included, as well as later ones when some data may already
  // have been handled.
  for (const size_t stopAt : {1u, 2u, 3u}) {
    // The calls are counted by the length of the recorded progress, so each round needs an empty
    // recording for stopAtCall to count from 1 again.
    m_callback = RecordingCallback();
    m_callback.stopAtCall = stopAt;
    EXPECT_EQ(Unzip(m_scratch / "big.zip", Target()), E_FAIL) << stopAt;
    EXPECT_EQ(m_callback.progress.size(), stopAt) << "no progress after the stop";
    // ResetMode still follows a stopped operation, which is what the closing 0 stands for.
    EXPECT_EQ(m_callback.modes, (std::vector<DWORD>{kRkZipModeUnpack, 0}));
    ExpectNothingWritten("stopped at " + std::to_string(stopAt));
  }
}

TEST_F(RkZipUnpackTest, MissingArchiveOrFolderFails) {
  EXPECT_EQ(Unzip(m_scratch / "missing.zip", Target()), E_FAIL);
  ASSERT_TRUE(testsupport::WriteZip(m_scratch / "ok.zip", {{Kind::File, "a.txt", "a"}}));
  // The target folder is not created on demand.
  EXPECT_EQ(Unzip(m_scratch / "ok.zip", m_scratch / "no-such-folder"), E_FAIL);
  // A null path is a bad argument, while a path to a file that does not exist is an ordinary
  // failure.
  EXPECT_EQ(m_zip->Unzip(nullptr, u"C:\\", &m_callback), E_INVALIDARG);
  EXPECT_EQ(m_zip->Reserved(), E_NOTIMPL);
  ExpectNothingWritten("missing");
}

TEST_F(RkZipUnpackTest, WorksWithoutACallback) {
  ASSERT_TRUE(testsupport::WriteZip(m_scratch / "ok.zip", {{Kind::File, "a.txt", "a"}}));
  // Calls the library directly, because the fixture's helper passes its own callback each time.
  // The converted strings are temporaries that live until the end of the full expression, so their
  // pointers hold for the length of the call.
  ASSERT_EQ(m_zip->Unzip(Windows(m_scratch / "ok.zip").c_str(), (Windows(Target()) + u"\\").c_str(), nullptr), S_OK);
  EXPECT_EQ(FolderTree(Target()).at("a.txt"), "a");
}

TEST_F(RkZipUnpackTest, NamesOutsideAsciiKeepTheirCharacters) {
  // Cyrillic, Chinese characters and an accented Latin letter, in a folder name as well as in file
  // names.
  ASSERT_TRUE(testsupport::WriteZip(m_scratch / "names.zip", {{Kind::File, "Журнал/日誌.txt", "log"},
                                                               {Kind::File, "café.txt", "coffee"}}));
  ASSERT_EQ(Unzip(m_scratch / "names.zip", Target()), S_OK);
  const Tree tree = FolderTree(Target());
  EXPECT_EQ(tree.at("Журнал/日誌.txt"), "log");
  EXPECT_EQ(tree.at("café.txt"), "coffee");
  bool reported = false;
  for (const auto& [entry, written] : m_callback.files) {
    // The name must come through in both reported forms, with a slash in the entry and a backslash
    // in the written path.
    if (entry == u"Журнал/日誌.txt") reported = written == Windows(Target()) + u"\\Журнал\\日誌.txt";
  }
  EXPECT_TRUE(reported);
}

// Needs no loaded library and so does not use the fixture. The third column of the nm output is
// the symbol name, one to a line; comparing the whole text means that one further exported symbol
// fails the test.
TEST(RkZipLibrary, ExportsItsFactoryAlone) {
  const testsupport::ScratchFolder scratch;
  ASSERT_EQ(testsupport::RunShell(std::string("nm -D --defined-only '") + ORVEK_ZIP_MODULE + "' | awk '{print $3}' > '" +
                                  (scratch / "exports") + "'"),
            0);
  EXPECT_EQ(ReadAll(scratch / "exports"), "CreateZipInstance\n");
}

}  // namespace
