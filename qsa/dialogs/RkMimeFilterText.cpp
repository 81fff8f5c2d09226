/*
 * Takes the bytes of a caught answer through Unicode text and back, so that the repairs work on
 * characters and not on bytes. DetectMimeTextEncoding chooses one of three routes from the
 * byte-order mark, the XML declaration and a strict trial decoding; RepairMimeText then decodes
 * into a CString, runs Repair on it and encodes the result the same way. Nothing is kept between
 * calls, and the caller's bytes are only read.
 */
#include "qsa/dialogs/RkMimeFilterText.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "platform/mfc/CString.h"
#include "platform/types/CodePage.h"
#include "qsa/base/XmlTextRepair.h"

namespace {

constexpr unsigned char kUtf8Mark[] = {0xEF, 0xBB, 0xBF};
// How far into the answer the XML declaration is looked for.
constexpr size_t kDeclarationScanBytes = 1024;

bool StartsWith(const BYTE* data, size_t length, const unsigned char* mark, size_t markLength) {
  // The length is tested first, so that an answer shorter than the mark is not read past its end.
  return length >= markLength && std::memcmp(data, mark, markLength) == 0;
}

char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// The encoding named by a leading XML declaration, in lower case; empty when there is none or it names none.
std::string DeclaredEncoding(const BYTE* data, size_t length) {
  const std::string_view head(reinterpret_cast<const char*>(data), std::min(length, kDeclarationScanBytes));
  if (head.substr(0, 5) != "<?xml") return {};
  // Cut at the end of the declaration, so that the word "encoding" further down in the document is
  // not taken for its attribute. When the scanned bytes hold no end, find gives npos and the whole
  // head is searched. With version="1.0" encoding='ISO-8859-1' the result is iso-8859-1.
  const std::string_view declaration = head.substr(0, head.find("?>"));
  const size_t key = declaration.find("encoding");
  if (key == std::string_view::npos) return {};
  size_t at = declaration.find('=', key);
  if (at == std::string_view::npos) return {};
  at = declaration.find_first_not_of(" \t\r\n", at + 1);
  if (at == std::string_view::npos || (declaration[at] != '"' && declaration[at] != '\'')) return {};
  // The name must close with the same quote character that opened it; a name left open counts as
  // none.
  const size_t end = declaration.find(declaration[at], at + 1);
  if (end == std::string_view::npos) return {};
  std::string name(declaration.substr(at + 1, end - at - 1));
  std::transform(name.begin(), name.end(), name.begin(), Lower);
  return name;
}

bool IsWellFormedUtf8(const BYTE* data, size_t length) {
  // MultiByteToWideChar fails on a length of zero, so without this line an empty answer would
  // count as malformed.
  if (length == 0) return true;
  return MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, reinterpret_cast<const char*>(data),
                             static_cast<int>(length), nullptr, 0) > 0;
}

CString Decode(UINT codePage, const BYTE* data, size_t length) {
  const auto* bytes = reinterpret_cast<const char*>(data);
  // The first call only measures and the second fills a buffer of that size. With flags of 0
  // malformed bytes do not make the call fail, unlike the strict check in IsWellFormedUtf8.
  const int needed = MultiByteToWideChar(codePage, 0, bytes, static_cast<int>(length), nullptr, 0);
  if (needed <= 0) return CString();
  CString text;
  const int written = MultiByteToWideChar(codePage, 0, bytes, static_cast<int>(length),
                                          text.GetBufferSetLength(needed), needed);
  text.ReleaseBuffer(std::max(written, 0));
  return text;
}

std::string Encode(UINT codePage, const CString& text) {
  // The last two arguments have to stay null: WideCharToMultiByte rejects a default character for
  // CP_UTF8. Empty text measures as 0 and gives an empty string.
  const int needed =
      WideCharToMultiByte(codePage, 0, text.GetString(), text.GetLength(), nullptr, 0, nullptr, nullptr);
  std::string bytes(static_cast<size_t>(std::max(needed, 0)), '\0');
  if (needed > 0) {
    WideCharToMultiByte(codePage, 0, text.GetString(), text.GetLength(), bytes.data(), needed, nullptr, nullptr);
  }
  return bytes;
}

CString DecodeUtf16(const BYTE* data, size_t length) {
  // Needs the two mark bytes, which DetectMimeTextEncoding has checked before this route is taken.
  // FE FF 00 41 and FF FE 41 00 both give the unit 0x0041; an odd last byte is left out by the
  // division.
  const bool bigEndian = data[0] == 0xFE;
  const size_t units = (length - 2) / 2;
  std::u16string text(units, u'\0');
  for (size_t i = 0; i < units; ++i) {
    const BYTE first = data[2 + 2 * i];
    const BYTE second = data[3 + 2 * i];
    text[i] = static_cast<char16_t>(bigEndian ? (first << 8) | second : (second << 8) | first);
  }
  return CString(text.c_str(), static_cast<int>(text.size()));
}

std::string EncodeUtf16(const CString& text) {
  std::string bytes = "\xFF\xFE";
  bytes.reserve(2 + 2 * static_cast<size_t>(text.GetLength()));
  for (int i = 0; i < text.GetLength(); ++i) {
    const char16_t unit = text[i];
    bytes += static_cast<char>(unit & 0xFF);
    bytes += static_cast<char>(unit >> 8);
  }
  return bytes;
}

// Every "<br>", "<BR>", "<br/>" and "<BR/>" as "\n", in one pass: a line feed can start no tag, so this is what
// replacing one spelling after the other gives.
void ReplaceLineBreaks(CString& text) {
  // A view into the text's own buffer, so the result is built in a separate string and assigned
  // only after the last read.
  const std::u16string_view source(text.GetString(), static_cast<size_t>(text.GetLength()));
  size_t at = source.find(u'<');
  if (at == std::u16string_view::npos) return;
  std::u16string repaired(source.substr(0, at));
  repaired.reserve(source.size());
  while (at < source.size()) {
    size_t tagLength = 0;
    for (const std::u16string_view tag : {u"<br>", u"<BR>", u"<br/>", u"<BR/>"}) {
      if (source.substr(at, tag.size()) == tag) tagLength = tag.size();
    }
    if (tagLength != 0) {
      repaired += u'\n';
      at += tagLength;
      continue;
    }
    // Searching from at + 1 steps over a "<" that opens some other tag, so each round moves
    // forward. In "a<br>b<i>" the tag at 1 becomes a line feed, "b" is copied from 5, and the rest
    // is copied from 6 unchanged.
    const size_t next = std::min(source.find(u'<', at + 1), source.size());
    repaired.append(source.substr(at, next - at));
    at = next;
  }
  text = CString(repaired.c_str(), static_cast<int>(repaired.size()));
}

void Repair(CString& text) {
  EncodeUmlautsAsEntities(text);
  ReplaceLineBreaks(text);
}

}  // namespace

TMimeTextEncoding DetectMimeTextEncoding(const BYTE* data, size_t length) {
  if (length >= 2 && ((data[0] == 0xFF && data[1] == 0xFE) || (data[0] == 0xFE && data[1] == 0xFF))) {
    return TMimeTextEncoding::kUtf16;
  }
  if (StartsWith(data, length, kUtf8Mark, sizeof(kUtf8Mark))) return TMimeTextEncoding::kUtf8;
  const std::string declared = DeclaredEncoding(data, length);
  // A declaration the bytes break (8-bit text declared as UTF-8) is read as 8-bit text, whose umlauts the repair
  // keeps as entities.
  const bool utf8Declared = declared == "utf-8" || declared == "utf8";
  // Any other declared name skips the check and is read as 8-bit text. An undeclared answer with a
  // lone 0xE4 before an ASCII letter fails the check and goes the same way, while plain ASCII
  // passes as UTF-8.
  if ((utf8Declared || declared.empty()) && IsWellFormedUtf8(data, length)) return TMimeTextEncoding::kUtf8;
  return TMimeTextEncoding::kAnsi;
}

std::string RepairMimeText(const BYTE* data, size_t length) {
  switch (DetectMimeTextEncoding(data, length)) {
    case TMimeTextEncoding::kUtf16: {
      CString text = DecodeUtf16(data, length);
      Repair(text);
      return EncodeUtf16(text);
    }
    case TMimeTextEncoding::kUtf8: {
      const bool marked = StartsWith(data, length, kUtf8Mark, sizeof(kUtf8Mark));
      // The mark is cut off before decoding, so that it does not become a character of the text,
      // and is put back in front of the encoded result.
      const size_t skip = marked ? sizeof(kUtf8Mark) : 0;
      CString text = Decode(CP_UTF8, data + skip, length - skip);
      Repair(text);
      return (marked ? std::string(reinterpret_cast<const char*>(kUtf8Mark), sizeof(kUtf8Mark)) : std::string()) +
             Encode(CP_UTF8, text);
    }
    case TMimeTextEncoding::kAnsi:
      break;
  }
  // Without a zero byte std::find returns the end, and the whole answer is taken.
  const size_t textLength = std::find(data, data + length, BYTE{0}) - data;
  CString text = Decode(CP_ACP, data, textLength);
  Repair(text);
  return Encode(CP_ACP, text);
}
