// The collected albums and their files in the engage request: each file's tags, name and type, pixel or media
// facts, size, thumbnail address, date, and the host's display name and comment.
#include <cstring>
#include <memory>
#include <string>
#include <utility>

#include "platform/kernel/Clock.h"
#include "qsa/core/RkQsa.h"
#include "qsa/core/RkQsaAlbumInterfaces.h"
#include "qsa/core/RkQsaEngageXml.h"
#include "qsa/transport/XmlHelper.h"

namespace {

// WriteFile uses this limit for both name and tempName, so it relies on the two fields being of
// the same length.
constexpr size_t kNameFieldChars = sizeof(_TCBFileInfo::name) / sizeof(WCHAR);
// The host's display name buffer, in bytes, and the size passed with it.
constexpr DWORD kDisplayNameBytes = 16384;
// 16382 bytes are 8191 of the buffer's 8192 characters, so the last one keeps its zero as long as
// the host stays within the size it is given.
constexpr DWORD kDisplayNameSize = 16382;
// The size passed with a comment text.
constexpr DWORD kCommentSize = 256;

// The format must hold exactly one floating-point specifier, because Format takes its arguments
// unchecked. Both %f and %lf print six decimals, so 1.5 becomes "1.500000".
CString Formatted(LPCWSTR format, double value) {
  CString text;
  text.Format(format, value);
  return text;
}

// "rrggbb" of a 0x00BBGGRR colour.
CString ColorText(DWORD color) {
  CString text;
  // The lowest byte is red and comes out first, and the top byte is dropped: 0x00FF8000 has red
  // 00, green 80 and blue ff and gives "0080ff".
  text.Format(u"%02lx%02lx%02lx", color & 0xFF, (color >> 8) & 0xFF, (color >> 16) & 0xFF);
  return text;
}

// The local time of the date as "YYYYMMDDhhmmss"; empty before 1900 or when it cannot be converted.
CString DateText(const FILETIME& date) {
  FILETIME local = {};
  SYSTEMTIME time = {};
  // The order of the tests matters: the second conversion reads what the first one wrote, and the
  // year is looked at only when both succeeded. A FILETIME of zero counts from 1601 and so ends
  // here with an empty text.
  if (!FileTimeToLocalFileTime(&date, &local) || !FileTimeToSystemTime(&local, &time) || time.wYear < 1900) {
    return CString();
  }
  CString text;
  // Each part is padded with zeros so that the text has a fixed width: 5 March 2007, 09:04:30
  // gives "20070305090430".
  text.Format(u"%04d%02d%02d%02d%02d%02d", time.wYear, time.wMonth, time.wDay, time.wHour, time.wMinute,
              time.wSecond);
  return text;
}

// Writes at most one of the two elements. Pixel facts win when they are marked present and at
// least one side is not zero. Media facts need the extra flag and a file without pixel info, so a
// file marked as having pixel info with both sides 0 gets neither element.
void WritePixelsOrMedia(IXMLDOMElement* element, const _TCBFileInfo& file, bool extra) {
  const LONG width = file.pixelInfo.biWidth;
  const LONG height = file.pixelInfo.biHeight;
  if (file.hasPixelInfo != 0 && (width != 0 || height != 0)) {
    CComPtr<IXMLDOMElement> pixel = EngageAddElement(element, u"pixel");
    XmlSetAttribute(pixel, u"width", EngageNumber(width));
    XmlSetAttribute(pixel, u"height", EngageNumber(height));
    return;
  }
  if (!extra || file.hasPixelInfo != 0 || file.hasMediaInfo == 0) return;
  const _TCBMediaInfo media = file.mediaInfo;
  CComPtr<IXMLDOMElement> info = EngageAddElement(element, u"media_info");
  const std::pair<LPCWSTR, DWORD> numbers[] = {{u"width", media.width},         {u"height", media.height},
                                               {u"time", media.time},           {u"channel", media.channel},
                                               {u"samplerate", media.sampleRate}, {u"bitrate", media.bitrate},
                                               {u"framerate", media.frameRate}, {u"videobitrate", media.videoBitrate}};
  for (const auto& [name, value] : numbers) XmlSetAttribute(info, name, EngageNumber(static_cast<LONG>(value)));
  XmlSetAttribute(info, u"aspectratio", Formatted(u"%lf", media.aspectRatio));
}

// An effect's colour and measures are written only when its bit is set in the mask; without the
// bit the record's values for it are ignored. A mask of 0 adds no element at all.
void WriteEffects(IXMLDOMElement* font, const _TCBCommentInfo& comment) {
  const DWORD flags = comment.effects;
  if (flags == 0) return;
  CComPtr<IXMLDOMElement> effects = EngageAddElement(font, u"effects");
  if ((flags & QSA_EFFECT_SHADOW) != 0) {
    CComPtr<IXMLDOMElement> shadow = EngageAddElement(effects, u"shadow");
    XmlSetAttribute(shadow, u"color", ColorText(comment.shadowColor));
    XmlSetAttribute(shadow, u"horizontal", EngageNumber(comment.shadowHorizontal));
    XmlSetAttribute(shadow, u"vertical", EngageNumber(comment.shadowVertical));
  }
  if ((flags & QSA_EFFECT_OUTLINE) != 0) {
    CComPtr<IXMLDOMElement> outline = EngageAddElement(effects, u"outline");
    XmlSetAttribute(outline, u"color", ColorText(comment.outlineColor));
    XmlSetAttribute(outline, u"filled", comment.outlineFilled != 0 ? u"true" : u"false");
    XmlSetAttribute(outline, u"width", EngageNumber(comment.outlineWidth));
  }
  if ((flags & QSA_EFFECT_LOOK3D) != 0) {
    CComPtr<IXMLDOMElement> look = EngageAddElement(effects, u"look3d");
    XmlSetAttribute(look, u"color", ColorText(comment.look3dColor));
    XmlSetAttribute(look, u"height", EngageNumber(comment.look3dHeight));
    XmlSetAttribute(look, u"width", EngageNumber(comment.look3dWidth));
  }
}

// Play time and position go on the comment element itself, everything else on its font child. The
// effects appear twice there: as the raw mask in eight hex digits, so 5 gives "00000005", and then
// spelled out as child elements by WriteEffects.
void WriteCommentLook(IXMLDOMElement* element, const _TCBCommentInfo& comment) {
  XmlSetAttribute(element, u"playtime", EngageNumber(static_cast<LONG>(comment.playtime)));
  XmlSetAttribute(element, u"pos_x", Formatted(u"%f", comment.posX));
  XmlSetAttribute(element, u"pos_y", Formatted(u"%f", comment.posY));
  CComPtr<IXMLDOMElement> font = EngageAddElement(element, u"font");
  XmlSetAttribute(font, u"name", FieldText(comment.fontName, sizeof comment.fontName / sizeof(WCHAR)));
  XmlSetAttribute(font, u"color", ColorText(comment.fontColor));
  XmlSetAttribute(font, u"height", EngageNumber(comment.fontHeight));
  XmlSetAttribute(font, u"style", FieldText(comment.style, sizeof comment.style / sizeof(WCHAR)));
  CString effects;
  effects.Format(u"%08lx", static_cast<DWORD>(comment.effects));
  XmlSetAttribute(font, u"effects", effects);
  WriteEffects(font, comment);
}

// The host's display name and comment of the file, asked of its album interface anew.
void WriteHostTexts(IXMLDOMDocument* document, IXMLDOMElement* element, IUnknown* host, const _TCBFileInfo& file) {
  CComQIPtr<IRkQsaCB_Album> album(host);
  // A host without the album interface is no error; the file element simply goes without these two
  // texts.
  if (!album) return;
  std::u16string name(kDisplayNameBytes / sizeof(WCHAR), u'\0');
  if (SUCCEEDED(AskFileInformation(album, file, FP_NAME, name.data(), kDisplayNameSize))) {
    EngageAddTextIfAny(document, element, u"name", CString(name.c_str()));
  }
  auto comment = std::make_unique<_TCBCommentInfo>();
  // The record is zeroed before its size is set, so that fields the host leaves alone read as
  // empty or 0 later on.
  std::memset(static_cast<void*>(comment.get()), 0, sizeof(_TCBCommentInfo));
  comment->size = kCommentInfoSize;
  // The text is asked for first and on its own, straight into the record's comment field. Without
  // a text there is no comment element that could carry the look, so the second question is not
  // asked.
  if (FAILED(AskFileInformation(album, file, FP_COMMENT, comment->comment, kCommentSize))) return;
  const CString text = FieldText(comment->comment, sizeof comment->comment / sizeof(WCHAR));
  if (text.IsEmpty()) return;
  CComPtr<IXMLDOMElement> commentElement = EngageAddText(document, element, u"comment", text);
  // This time the host gets the whole record, whose size field was set above. The comment text is
  // already in the document, so whatever this call does to that field has no effect; a failure
  // leaves a comment without its look.
  if (SUCCEEDED(AskFileInformation(album, file, FP_COMMENTINFO, comment.get(), kCommentInfoSize))) {
    WriteCommentLook(commentElement, *comment);
  }
}

}  // namespace

// m_AlbumFiles, m_AlbumNames and m_AlbumIds run in parallel and must have an entry for the same
// index. The abort request is looked at before each album, not before each file; on an abort the
// albums written so far stay in the request and no error is raised.
void CRkQsa::WriteAlbums(IXMLDOMDocument* document, IXMLDOMElement* request) {
  for (size_t i = 0; i < m_AlbumFiles.size() && !CB_IsAbortRequested(); ++i) {
    CComPtr<IXMLDOMElement> album = EngageAddElement(request, u"album");
    XmlSetAttribute(album, u"name", m_AlbumNames[i]);
    if (!m_AlbumIds[i].IsEmpty()) XmlSetAttribute(album, u"id", m_AlbumIds[i]);
    // The host's album number need not equal i, so it is read from the album's first file. Each
    // list must therefore hold at least one file, as front() is undefined on an empty vector.
    const DWORD hostIndex = m_AlbumFiles[i].front()->album;
    EngageWriteTags(document, album, m_pCallback, hostIndex, 0, true);
    for (const auto& file : m_AlbumFiles[i]) WriteFile(document, album, *file);
  }
}

void CRkQsa::WriteFile(IXMLDOMDocument* document, IXMLDOMElement* albumElement, const _TCBFileInfo& file) {
  const CString typeText = EngageTypeText(file.type);
  // Checked before the element is made, so that a file whose type has no text leaves no partial
  // element in the album.
  if (typeText.IsEmpty()) ThrowError(nullptr, __LINE__, E_FAIL);
  CComPtr<IXMLDOMElement> element = EngageAddElement(albumElement, u"file");
  // This call can set a type attribute on the same element, taken from the tag kind. The file's
  // own type is set two lines below and replaces it, so the order of these lines decides which one
  // the service sees.
  EngageWriteTags(document, element, m_pCallback, file.album, file.file, false);
  XmlSetAttribute(element, u"name", FieldText(file.name, kNameFieldChars));
  XmlSetAttribute(element, u"type", typeText);
  WritePixelsOrMedia(element, file, (m_Flags & QSA_RUNFLAG_FILEINFO_EXTRA) != 0);
  if (file.hasSize != 0) {
    CString size;
    // A 64-bit format is needed here, since a file size can exceed the 2 GB range of a LONG.
    size.Format(u"%I64d", static_cast<INT64>(file.fileSize));
    EngageAddText(document, element, u"size", size);
  }
  const CString tempName = FieldText(file.tempName, kNameFieldChars);
  if (!tempName.IsEmpty()) EngageAddText(document, element, u"thumbnail", MakeFileUrl(tempName));
  const FILETIME date = file.date;
  if (file.hasDate != 0) EngageAddTextIfAny(document, element, u"date", DateText(date));
  WriteHostTexts(document, element, m_pCallback, file);
}
