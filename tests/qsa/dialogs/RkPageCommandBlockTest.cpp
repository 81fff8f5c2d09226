// The command blocks of album pages: finding and decoding the block, its caps, and reading the commands with their
// fallbacks and defaults.
#include <string>

#include "qsa/dialogs/RkPageCommandBlock.h"
#include "qsa/transport/XmlHelperTestSupport.h"

namespace {

using xmltest::Text;

// Writes two digits per byte, high half first, so "<a/>" becomes 3c612f3e. Both digit cases are
// produced because the decoder has to accept both.
std::u16string Hex(std::string_view bytes, bool upper = false) {
  static constexpr char16_t kLower[] = u"0123456789abcdef";
  static constexpr char16_t kUpper[] = u"0123456789ABCDEF";
  const char16_t* digits = upper ? kUpper : kLower;
  std::u16string text;
  for (const char c : bytes) {
    // A plain char may be signed. Without the cast, a byte above 7F would shift to a negative
    // value and index before the digit table.
    const auto byte = static_cast<unsigned char>(c);
    text += digits[byte >> 4];
    text += digits[byte & 15];
  }
  return text;
}

std::string Bytes(const std::vector<BYTE>& bytes) { return std::string(bytes.begin(), bytes.end()); }

// One row for the decoder: body goes in, found is the expected return value and bytes the expected
// output. The two are separate because an empty block is still found: it returns true with no
// bytes.
struct DecodeCase {
  const char* name;
  std::u16string body;
  bool found;
  std::string bytes;
};

class PageCommandDecodeTest : public xmltest::XmlTest, public ::testing::WithParamInterface<DecodeCase> {};

TEST_P(PageCommandDecodeTest, DecodesTheFirstBlockBehindTheMarker) {
  const DecodeCase& row = GetParam();
  // The vector starts with three bytes so that the rows expecting an empty result prove that old
  // content is cleared, even when no marker is found.
  std::vector<BYTE> bytes{1, 2, 3};
  EXPECT_EQ(DecodePageCommandBlock(row.body, bytes), row.found);
  EXPECT_EQ(Bytes(bytes), row.bytes);
}

INSTANTIATE_TEST_SUITE_P(
    Table, PageCommandDecodeTest,
    ::testing::Values(
        DecodeCase{"MarkerMissing", u"<p>6869</p>", false, ""},
        DecodeCase{"MarkerCutShort", u"<!-- ORVEK-QSAEMBED-V1 6869#-->", false, ""},
        DecodeCase{"LowerCase", u"<p>x</p><!-- ORVEK-QSAEMBED-V1#" + Hex("<a/>") + u"#-->", true, "<a/>"},
        DecodeCase{"UpperCase", u"<!-- ORVEK-QSAEMBED-V1#" + Hex("<a/>", true) + u"#-->", true, "<a/>"},
        DecodeCase{"SpacesAndBreaksInsidePairs", u"<!-- ORVEK-QSAEMBED-V1#\n6 8\r\n6\t9 #-->", true, "hi"},
        DecodeCase{"NonHexSkipped", u"<!-- ORVEK-QSAEMBED-V1#6xg8-6z9#", true, "hi"},
        DecodeCase{"OddDigitCountDropsTheLast", u"<!-- ORVEK-QSAEMBED-V1#68696#-->", true, "hi"},
        DecodeCase{"EndsAtTheEndOfTheText", u"<!-- ORVEK-QSAEMBED-V1#6869", true, "hi"},
        DecodeCase{"EmptyBlock", u"<!-- ORVEK-QSAEMBED-V1##-->", true, ""},
        DecodeCase{"FirstBlockOnly", u"<!-- ORVEK-QSAEMBED-V1#41#--><!-- ORVEK-QSAEMBED-V1#42#-->", true, "A"},
        DecodeCase{"NonAsciiSkipped", u"<!-- ORVEK-QSAEMBED-V1#6\u00e48\u20ac69#", true, "hi"}),
    [](const ::testing::TestParamInfo<DecodeCase>& info) { return std::string(info.param.name); });

class PageCommandBlockTest : public xmltest::XmlTest {};

TEST_F(PageCommandBlockTest, ABlockAtTheByteCapDecodesAndOneByteMoreRaises) {
  // The cap counts decoded bytes, not characters, so a block exactly at the cap needs twice as
  // many digits. The extra "aa" further down is one byte more.
  const std::u16string full(kMaxPageCommandBytes * 2, u'a');
  std::vector<BYTE> bytes;
  EXPECT_TRUE(DecodePageCommandBlock(u"<!-- ORVEK-QSAEMBED-V1#" + full + u"#", bytes));
  EXPECT_EQ(bytes.size(), kMaxPageCommandBytes);

  try {
    // The vector still holds the full block of the first call here, so the check after the catch
    // shows that a refused block leaves no bytes behind, neither old nor partly decoded ones.
    DecodePageCommandBlock(u"<!-- ORVEK-QSAEMBED-V1#" + full + u"aa#", bytes);
    FAIL() << "no error for an oversized block";
  } catch (CRkQsaException* error) {
    const HRESULT hr = error->m_hr;
    EXPECT_EQ(hr, E_INVALIDARG);
    EXPECT_FALSE(error->m_strMessage.IsEmpty());
    // The exception is thrown as a pointer, so whoever catches it has to release it with Delete.
    error->Delete();
  }
  EXPECT_TRUE(bytes.empty());
}

// The first action carries competing values. Its own name, album and format win over those of its
// media child, while retry and aspectratio, given only in the child, are taken from there. Blanks
// around ' upload ' and ' 800 ' are trimmed.
TEST_F(PageCommandBlockTest, CommandsKeepDocumentOrderWithFallbacksAndDefaults) {
  CComPtr<IXMLDOMDocument> document = Parse(
      u"<?xml version='1.0' encoding='UTF-8' standalone='yes'?><zemclientaction>"
      u"<action value=' upload ' name='a.jpg' album='7'>"
      u"<media name='m.jpg' album='8' retry='5'><restrict what='format' value='JPG'/>"
      u"<restrict what='aspectratio' value='1.78'/></media>"
      u"<restrict what='format' value='mp3'/><restrict what='maxwidth' value=' 800 '/>"
      u"<method>POST</method><upload_url>http://u/</upload_url><data>d</data></action>"
      u"<action value='upload_media'><media name='m.jpg' album='8'/></action>"
      u"<action value='upload' retry=''/>"
      u"<action value='refurl' url='http://x/' target='_top' id='1' width='2' height='3' status='4'/>"
      u"</zemclientaction>");
  const std::vector<_TActionStruct> commands = ReadPageCommands(document);
  // Stops the test here if the count is wrong, since the checks below index up to commands[3].
  ASSERT_EQ(commands.size(), 4u);

  const _TActionStruct& upload = commands[0];
  EXPECT_EQ(Text(upload.m_action), u"upload");
  EXPECT_EQ(Text(upload.m_name), u"a.jpg");
  EXPECT_EQ(Text(upload.m_album), u"7");
  // The action has no retry attribute, so the 5 of the media element is used and not the default
  // of 3.
  EXPECT_EQ(Text(upload.m_retry), u"5");
  EXPECT_EQ(Text(upload.m_restrict_format), u"mp3");
  EXPECT_EQ(Text(upload.m_restrict_maxwidth), u"800");
  EXPECT_EQ(Text(upload.m_restrict_aspectratio), u"1.78");
  // A restriction named nowhere in the command reads as an empty string.
  EXPECT_EQ(Text(upload.m_restrict_purpose), u"");
  EXPECT_EQ(Text(upload.m_method), u"POST");
  EXPECT_EQ(Text(upload.m_request_url), u"http://u/");
  EXPECT_EQ(Text(upload.m_data), u"d");

  EXPECT_EQ(Text(commands[1].m_name), u"m.jpg");
  EXPECT_EQ(Text(commands[1].m_album), u"8");
  // Neither the action nor its media gives a retry count, so the default of 3 applies.
  EXPECT_EQ(Text(commands[1].m_retry), u"3");
  // An attribute that is present but empty counts as given: retry='' stays empty and does not turn
  // into 3.
  EXPECT_EQ(Text(commands[2].m_retry), u"");

  const _TActionStruct& refurl = commands[3];
  EXPECT_EQ(Text(refurl.m_url), u"http://x/");
  EXPECT_EQ(Text(refurl.m_target), u"_top");
  EXPECT_EQ(Text(refurl.m_id), u"1");
  EXPECT_EQ(Text(refurl.m_width), u"2");
  EXPECT_EQ(Text(refurl.m_height), u"3");
  EXPECT_EQ(Text(refurl.m_status), u"4");
}

// The root's name decides, so the well-formed action under another root is ignored. Both cases
// give an empty list and raise nothing, which lets a caller pass on a null document.
TEST_F(PageCommandBlockTest, OtherRootsAndNullDocumentsGiveNoCommands) {
  EXPECT_TRUE(ReadPageCommands(Parse(u"<other><action value='close'/></other>")).empty());
  EXPECT_TRUE(ReadPageCommands(nullptr).empty());
}

TEST_F(PageCommandBlockTest, MoreCommandsThanTheCapRaiseBeforeAnyIsRead) {
  // The closing tag is left off so that the same prefix serves both documents: one exactly at the
  // cap, one with a single action more.
  std::u16string atCap = u"<zemclientaction>";
  for (size_t i = 0; i < kMaxPageCommands; ++i) atCap += u"<action value='wait'/>";
  EXPECT_EQ(ReadPageCommands(Parse(atCap + u"</zemclientaction>")).size(), kMaxPageCommands);
  try {
    // One command too many fails the whole page with E_INVALIDARG; the list is not cut down to the
    // cap.
    ReadPageCommands(Parse(atCap + u"<action value='close'/></zemclientaction>"));
    FAIL() << "no error for too many commands";
  } catch (CRkQsaException* error) {
    const HRESULT hr = error->m_hr;
    EXPECT_EQ(hr, E_INVALIDARG);
    error->Delete();
  }
}

// Runs the whole path from page text to decoded bytes, XML document and commands, which the other
// tests cover in separate pieces.
TEST_F(PageCommandBlockTest, TheStartPageBlockDecodesIntoItsCommands) {
  std::vector<BYTE> bytes;
  const std::u16string body = u"<!-- ORVEK-QSAEMBED-V1#" +
                              Hex("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
                                  "<zemclientaction><action value=\"resize\" width=\"590\" height=\"390\"/>"
                                  "<action value=\"close\"/></zemclientaction>") +
                              u"#-->";
  ASSERT_TRUE(DecodePageCommandBlock(body, bytes));
  CComPtr<IXMLDOMDocument> document = NewDocument();
  // The decoded bytes have no terminator, so the length is passed along with them.
  XmlLoadFromMemory(document, bytes.data(), static_cast<UINT32>(bytes.size()));
  const std::vector<_TActionStruct> commands = ReadPageCommands(document);
  ASSERT_EQ(commands.size(), 2u);
  EXPECT_EQ(Text(commands[0].m_width), u"590");
  EXPECT_EQ(Text(commands[1].m_action), u"close");
}

}  // namespace
