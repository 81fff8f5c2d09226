// The media-type conversions of both numberings, extensions and the service's size texts.
#include <gtest/gtest.h>

#include "platform/types/WideString.h"
#include "qsa/album/MediaTypes.h"

namespace {

// Media types are converted here between codes, names, extensions and paths, and size texts are
// turned into bytes. Two numberings exist side by side and must not be mixed: 2 is audio for a
// media item but video for an album. Text turns a CString into a standard string so that the
// checks compare contents. The functions under test are called with literals and keep nothing
// between calls that these tests rely on.
std::u16string Text(const CString& text) { return std::u16string(text.GetString(), text.GetLength()); }

TAlbumInfo AlbumOf(std::initializer_list<DWORD> types) {
  // The braces zero the whole record, so slots behind the given codes read as unused. The loop
  // does not check the length; a list must fit into mediaTypes.
  TAlbumInfo album{};
  size_t at = 0;
  for (DWORD code : types) album.mediaTypes[at++] = code;
  return album;
}

TEST(MediaTypesTest, MediaNumbering) {
  // Codes 4 and 7 both give video, so names do not lead back to every code: video gives 4 below.
  // Codes without a name, such as 0 and 3, give an empty text.
  const std::pair<DWORD, const char16_t*> rows[] = {{1, u"image"}, {2, u"audio"}, {3, u""},      {4, u"video"},
                                                    {5, u"rkcdr"}, {6, u"flash"}, {7, u"video"}, {0, u""}};
  for (const auto& [code, name] : rows) EXPECT_EQ(Text(GetMediaTypeName(code)), name) << code;
  // Names are matched with their letter case, so Image gives 0, the same as an unknown or empty
  // name.
  const std::pair<const char16_t*, DWORD> codes[] = {{u"image", 1}, {u"video", 4}, {u"audio", 2}, {u"rkcdr", 5},
                                                     {u"flash", 6}, {u"Image", 0}, {u"", 0},      {u"mixed", 0}};
  for (const auto& [name, code] : codes) EXPECT_EQ(GetMediaTypeCode(name), code) << Utf16ToUtf8(name);
}

TEST(MediaTypesTest, AlbumNumbering) {
  const std::pair<DWORD, const char16_t*> rows[] = {{1, u"image"}, {2, u"video"}, {3, u"audio"}, {4, u"rkcdr"},
                                                    {5, u"flash"}, {6, u"video"}, {7, u""}};
  for (const auto& [code, name] : rows) EXPECT_EQ(Text(GetAlbumMediaTypeName(code)), name) << code;
  // The two directions are not inverse here: code 1 gives image, but the name image gives 0, which
  // is also the answer for a name that is not matched.
  const std::pair<const char16_t*, DWORD> codes[] = {{u"image", 0}, {u"video", 2}, {u"audio", 3},
                                                     {u"rkcdr", 4}, {u"flash", 5}, {u"Video", 0}};
  for (const auto& [name, code] : codes) EXPECT_EQ(GetAlbumMediaTypeCode(name), code) << Utf16ToUtf8(name);
}

// Exactly one type gives that type's name, and both two types and none give mixed. A single
// unknown code such as 9 counts as one type and gives an empty text.
TEST(MediaTypesTest, AlbumTypeText) {
  EXPECT_EQ(Text(GetAlbumMediaTypeText(AlbumOf({3, 0}))), u"audio");
  EXPECT_EQ(Text(GetAlbumMediaTypeText(AlbumOf({1, 3}))), u"mixed");
  EXPECT_EQ(Text(GetAlbumMediaTypeText(AlbumOf({}))), u"mixed");
  EXPECT_EQ(Text(GetAlbumMediaTypeText(AlbumOf({9}))), u"");
}

TEST(MediaTypesTest, Extensions) {
  EXPECT_EQ(Text(GetMediaTypeFromPath(u"C:\\bilder\\urlaub.JPG")), u"image");
  EXPECT_EQ(Text(GetMediaTypeFromPath(u"clip.mp4")), u"video");
  // The dot belongs to the folder, so the file itself has no extension.
  EXPECT_EQ(Text(GetMediaTypeFromPath(u"C:\\ordner.jpg\\notiz")), u"");
  EXPECT_EQ(Text(GetMediaTypeExtension(u"video")), u".wmv");
  // Letter case does not matter here, unlike in GetMediaTypeCode.
  EXPECT_EQ(Text(GetMediaTypeExtension(u"RKCDR")), u".img");
  EXPECT_EQ(Text(GetMediaTypeExtension(u"")), u"");
  // The extension comes back as the path spells it, not in lower case.
  EXPECT_EQ(Text(GetKnownMediaExtension(u"C:\\a\\lied.MP3")), u".MP3");
  EXPECT_EQ(Text(GetKnownMediaExtension(u"C:\\a\\lied.ogg")), u"");
  EXPECT_EQ(Text(GetKnownMediaExtension(u"")), u"");
  EXPECT_EQ(Text(GetFileTitle(u"C:\\a\\b.c\\lied.mp3")), u"lied");
  EXPECT_EQ(Text(GetFileTitle(u"")), u"");
}

struct SizeCase {
  const char16_t* text;
  // Units count in steps of 1024: 1,25 MB is 1.25 * 1048576 = 1310720. The row with 3 go is
  // 3221225472, above the signed 32-bit maximum, so the result needs 64 bits. Without a unit the
  // number is bytes and loses its fraction, so 1,2 gives 1.
  INT64 bytes;
};

class FileSizeTest : public ::testing::TestWithParam<SizeCase> {};

TEST_P(FileSizeTest, ReadsTheServiceSizeText) { EXPECT_EQ(ParseFileSize(GetParam().text), GetParam().bytes); }

// Either separator is the decimal separator; a dot in second place groups thousands only in front of a comma.
INSTANTIATE_TEST_SUITE_P(Texts, FileSizeTest,
                         ::testing::Values(SizeCase{u"1,25 MB", 1310720}, SizeCase{u"12.50 MB", 13107200},
                                           SizeCase{u"12,5 MB", 13107200}, SizeCase{u"1.5 MB", 1572864},
                                           SizeCase{u"1.234,50 KB", 1264128}, SizeCase{u"2048", 2048},
                                           SizeCase{u"", 0}, SizeCase{u"1,2", 1}, SizeCase{u"3 go", 3221225472},
                                           SizeCase{u"groß", 0}));

}  // namespace
