/*
 * Checks the download helpers without a server: parsing of length, range, date and validator
 * headers, the extension filter, the registry lookup by content type, the resume record and the
 * local file wrapper. The parsers are plain functions driven by literals and tables. The record
 * and file tests share a fixture with a temporary drive, where code under test uses C:\d paths and
 * the test looks at the same files through Linux paths.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/registry/Registry.h"
#include "platform/types/WideString.h"
#include "qsa/base/Registry.h"
#include "qsa/transport/DownloadHeaders.h"
#include "qsa/transport/DownloadNames.h"
#include "qsa/transport/DownloadResumeRecord.h"
#include "qsa/transport/LocalFile.h"
#include "qsa/transport/RkHttpFile.h"
#include "support/TempRoot.h"

namespace {

// Copies by stored length rather than up to a terminator, so a zero character inside the text
// would take part in the comparison.
std::u16string Text(const CString& text) { return std::u16string(text.GetString(), text.GetLength()); }

// One parser input with its expected outcome; length counts only when parsed is TRUE. The range
// table reuses it, with length holding the first byte position.
struct LengthRow {
  const WCHAR* text;
  BOOL parsed;
  INT64 length;
};

const LengthRow kLengthRows[] = {
    {u"0", TRUE, 0},
    {u"123", TRUE, 123},
    {u" 42 ", TRUE, 42},
    {u"5000000000", TRUE, 5000000000LL},
    {u"9223372036854775807", TRUE, 9223372036854775807LL},
    {u"9223372036854775808", FALSE, 0},
    {u"-5", FALSE, 0},
    {u"+5", FALSE, 0},
    {u"12a", FALSE, 0},
    {u"1 2", FALSE, 0},
    {u"0x10", FALSE, 0},
    {u"", FALSE, 0},
};

TEST(HttpFileDownloadContentLength, OnlyPlainDigitsThatFitAreALength) {
  for (const LengthRow& row : kLengthRows) {
    // No row expects -1, so finding it afterwards proves that a refused text leaves the caller's
    // variable untouched.
    INT64 length = -1;
    EXPECT_EQ(ParseContentLength(row.text, length), row.parsed) << Utf16ToUtf8(row.text);
    EXPECT_EQ(length, row.parsed ? row.length : -1) << Utf16ToUtf8(row.text);
  }
}

// A range needs a unit of bytes in either case, ordered positions and a total that is a number or
// *. For example 10-5 runs backwards, and 100-199/150 ends beyond its own total, so both are
// refused.
const LengthRow kRangeRows[] = {
    {u"bytes 100-199/200", TRUE, 100},
    {u"bytes 0-0/1", TRUE, 0},
    {u"BYTES 7-9/*", TRUE, 7},
    {u"bytes 5000000000-5000000001/5000000002", TRUE, 5000000000LL},
    {u"bytes */200", FALSE, 0},
    {u"bytes 10-5/200", FALSE, 0},
    {u"bytes 100-199/150", FALSE, 0},
    {u"bytes -100-199/200", FALSE, 0},
    {u"bytes 100-199", FALSE, 0},
    {u"items 100-199/200", FALSE, 0},
    {u"bytes 100-199/200x", FALSE, 0},
};

TEST(HttpFileDownloadContentRange, StartIsReadOnlyFromAWellFormedRange) {
  for (const LengthRow& row : kRangeRows) {
    INT64 first = -1;
    EXPECT_EQ(ParseContentRangeStart(row.text, first), row.parsed) << Utf16ToUtf8(row.text);
    EXPECT_EQ(first, row.parsed ? row.length : -1) << Utf16ToUtf8(row.text);
  }
}

TEST(HttpFileDownloadValidator, EtagWinsOverTheDateAndNeitherGivesNone) {
  CStringArray lines;
  lines.Add(u"HTTP/1.1 200 OK");
  // The date is added first, so the later switch to the ETag shows that the kind of header
  // decides, not its place in the list. The lower-case name must match too, and the quotes stay
  // part of the validator.
  lines.Add(u"Last-Modified: Tue, 15 Nov 1994 08:12:31 GMT");
  EXPECT_EQ(Text(GetVersionValidator(lines)), u"Tue, 15 Nov 1994 08:12:31 GMT");
  lines.Add(u"etag: \"abc\"");
  EXPECT_EQ(Text(GetVersionValidator(lines)), u"\"abc\"");
  EXPECT_TRUE(GetVersionValidator(CStringArray()).IsEmpty());
}

TEST(HttpFileDownloadLastModified, HttpDateBecomesSecondsSince1970) {
  EXPECT_EQ(ParseLastModifiedTime(u"Tue, 15 Nov 1994 08:12:31 GMT"), 784887151);
  // Zero stands for no usable date, so callers get no separate error.
  EXPECT_EQ(ParseLastModifiedTime(u"not a date"), 0);
  EXPECT_EQ(ParseLastModifiedTime(u""), 0);
}

TEST(HttpFileDownloadExtensions, OnlyMediaAndDocumentKindsAreAllowed) {
  for (const WCHAR* allowed : {u".jpg", u".JPEG", u".Png", u".mp4", u".pdf", u".html", u".zip"}) {
    EXPECT_TRUE(IsContentTypeExtension(allowed)) << Utf16ToUtf8(allowed);
  }
  // The whole text must be one allowed extension with its leading dot: a bare jpg, a double
  // extension and a path that merely ends in .jpg are all refused.
  for (const WCHAR* refused : {u".exe", u".so", u".sh", u".bat", u".dll", u"jpg", u"", u".jpg.exe", u"..\\x.jpg"}) {
    EXPECT_FALSE(IsContentTypeExtension(refused)) << Utf16ToUtf8(refused);
  }
}

// Gives each test its own temporary drive with a folder d. m_root is constructed before the
// constructor body runs, so the drive path can be used there.
class HttpFileDownloadFiles : public ::testing::Test {
 protected:
  HttpFileDownloadFiles() { std::filesystem::create_directories(m_root.DriveC() + "/d"); }
  std::string Linux(const std::string& name) const { return m_root.DriveC() + "/d/" + name; }
  void Write(const std::string& name, const std::string& bytes) const {
    std::ofstream(Linux(name), std::ios::binary | std::ios::trunc) << bytes;
  }

  testsupport::TempRoot m_root;
};

TEST_F(HttpFileDownloadFiles, ContentTypeExtensionComesFromTheRegistryAsItStands) {
  CRegistry registry(HKEY_CLASSES_ROOT);
  ASSERT_TRUE(registry.WriteString(u"MIME\\Database\\Content Type\\image/png", u"Extension", u".png"));
  const DWORD number = 7;
  // Stores a number under the value name where text is expected; the lookup must answer with an
  // empty string.
  ASSERT_TRUE(registry.WriteDword(u"MIME\\Database\\Content Type\\image/odd", u"Extension", &number));
  EXPECT_EQ(Text(CRkHttpFile::GetExtensionForContentType(u"image/png")), u".png");
  // The content type is used as the key name unchanged, so parameters after a semicolon are not
  // stripped and no key is found.
  EXPECT_TRUE(CRkHttpFile::GetExtensionForContentType(u"image/png; q=1").IsEmpty());
  EXPECT_TRUE(CRkHttpFile::GetExtensionForContentType(u"image/odd").IsEmpty());
  EXPECT_TRUE(CRkHttpFile::GetExtensionForContentType(u"image/none").IsEmpty());
  EXPECT_TRUE(CRkHttpFile::GetExtensionForContentType(u"").IsEmpty());
}

TEST_F(HttpFileDownloadFiles, RecordKeepsAddressAndValidatorBesideTheFile) {
  CDownloadResumeRecord written(u"C:\\d\\f.bin");
  EXPECT_EQ(Text(written.GetPath()), u"C:\\d\\f.bin.orvek-partial");
  ASSERT_TRUE(written.Save(u"http://h/f.bin?\u00e4=1", u"\"v1\""));
  EXPECT_TRUE(std::filesystem::exists(Linux("f.bin.orvek-partial")));
  // A second object reads the record back, so the values must come from the file and not from the
  // memory of the writer.
  CDownloadResumeRecord read(u"C:\\d\\f.bin");
  ASSERT_TRUE(read.Load());
  EXPECT_EQ(Text(read.GetAddress()), u"http://h/f.bin?\u00e4=1");
  EXPECT_EQ(Text(read.GetValidator()), u"\"v1\"");
  EXPECT_TRUE(read.Matches(u"http://h/f.bin?\u00e4=1", u"\"v1\""));
  EXPECT_FALSE(read.Matches(u"http://h/f.bin?\u00e4=1", u"\"v2\""));
  // Addresses are compared with case, as f.bin and F.bin may be different files on a server.
  EXPECT_FALSE(read.Matches(u"http://h/F.bin?\u00e4=1", u"\"v1\""));
  read.Remove();
  EXPECT_FALSE(std::filesystem::exists(Linux("f.bin.orvek-partial")));
  EXPECT_FALSE(read.Load());
  EXPECT_FALSE(read.Matches(u"http://h/f.bin?\u00e4=1", u"\"v1\""));
}

TEST_F(HttpFileDownloadFiles, RecordRefusesLineBreaksAndReadsNoForeignFile) {
  // The record is line based, so a line break inside a value would shift the fields read after it.
  // Save refuses such values and an empty address, and leaves no file behind.
  CDownloadResumeRecord record(u"C:\\d\\f.bin");
  EXPECT_FALSE(record.Save(u"http://h/a\nhttp://h/b", u"v"));
  EXPECT_FALSE(record.Save(u"http://h/a", u"v\r\nX: y"));
  EXPECT_FALSE(record.Save(u"", u"v"));
  EXPECT_FALSE(std::filesystem::exists(Linux("f.bin.orvek-partial")));
  // Each text breaks one rule of the format: no leading format line, no final line end, an extra
  // line, an empty address, a byte that is not valid UTF-8, and a size beyond
  // kMaxResumeRecordBytes.
  const std::string foreign[] = {
      "http://h/a\nv\n",
      "orvek-partial 1\nhttp://h/a\nv",
      "orvek-partial 1\nhttp://h/a\nv\nextra\n",
      "orvek-partial 1\n\nv\n",
      "orvek-partial 1\nhttp://h/\xff\nv\n",
      "orvek-partial 1\nhttp://h/a\n" + std::string(kMaxResumeRecordBytes, 'v') + "\n",
  };
  for (const std::string& text : foreign) {
    Write("f.bin.orvek-partial", text);
    EXPECT_FALSE(record.Load()) << text.substr(0, 60);
  }
}

TEST_F(HttpFileDownloadFiles, OpenFileLengthIsTheSizeAndThePositionGoesBackToTheStart) {
  Write("f.bin", std::string(1234, 'a'));
  CRkLocalFile file;
  ASSERT_TRUE(file.OpenForWriting(u"C:\\d\\f.bin", OPEN_ALWAYS));
  EXPECT_EQ(GetOpenFileLength(file), 1234);
  // Had the length query left the position at the end, these two bytes would be appended, giving
  // 1236 bytes. Written at the start they replace the first two, and 1232 of the old ones remain.
  ASSERT_TRUE(file.WriteAll("bb", 2));
  file.Close();
  std::ifstream in(Linux("f.bin"), std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(bytes, "bb" + std::string(1232, 'a'));
}

TEST_F(HttpFileDownloadFiles, EmptyFileHasNoLengthAndCanBeAppendedToOnlyAtItsEnd) {
  CRkLocalFile file;
  ASSERT_TRUE(file.OpenForWriting(u"C:\\d\\e.bin", OPEN_ALWAYS));
  EXPECT_EQ(GetOpenFileLength(file), 0);
  ASSERT_TRUE(file.WriteAll("12345", 5));
  EXPECT_TRUE(file.PositionAtEnd(5));
  // The file holds five bytes, so an expected length of three is a mismatch and must fail; this is
  // how a file changed in size is noticed before appending.
  EXPECT_FALSE(file.PositionAtEnd(3));
  ASSERT_TRUE(file.Truncate());
  EXPECT_EQ(GetOpenFileLength(file), 0);
  // The object still has e.bin open here; after the failed open it must hold no file at all.
  EXPECT_FALSE(file.OpenForReading(u"C:\\d\\missing.bin"));
  EXPECT_FALSE(file.IsOpen());
}

}  // namespace
