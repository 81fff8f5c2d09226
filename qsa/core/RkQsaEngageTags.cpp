// The tags of an album or file in the engage request: its kind, date, author with qualifications and phrases, as
// the host's tag interface tells them.
#include <cstring>
#include <memory>

#include "qsa/base/StringSplit.h"
#include "qsa/core/RkQsaAlbumInterfaces.h"
#include "qsa/core/RkQsaEngageXml.h"
#include "qsa/transport/XmlHelper.h"

namespace {

// Both DVD kinds take their album tags and shared phrases from the tag list instead of from a
// single file's tags.
bool IsDvd(DWORD tagType) { return tagType == QSA_TAGTYPE_DVD || tagType == QSA_TAGTYPE_DVD_FAMREC; }

// A kind not listed here reads as "mixed". That would include 0, but EngageWriteTags leaves the
// attribute out for 0 and does not ask.
LPCWSTR TagTypeText(DWORD tagType) {
  switch (tagType) {
    case QSA_TAGTYPE_IMAGE: return u"image";
    case QSA_TAGTYPE_VIDEO: return u"video";
    case QSA_TAGTYPE_AUDIO: return u"audio";
    case QSA_TAGTYPE_DVD: return u"dvd";
    case QSA_TAGTYPE_DVD_FAMREC: return u"dvd_famrec";
    default: return u"mixed";
  }
}

LPCWSTR QualificationTypeText(DWORD kind) {
  static constexpr LPCWSTR kTexts[] = {u"school", u"university", u"college", u"faculty", u"vocational_school"};
  // Kinds count from 1, so 1 gives "school" and 5 gives "vocational_school". For 0 or anything
  // above 5 the result is null, and the caller writes no type.
  return kind >= 1 && kind <= 5 ? kTexts[kind - 1] : nullptr;
}

// The record is zeroed so that fields the host does not fill read as empty, and its size field is
// set before the host sees it.
std::unique_ptr<_TCBFileTags> NewTagsRecord() {
  auto record = std::make_unique<_TCBFileTags>();
  std::memset(static_cast<void*>(record.get()), 0, sizeof(_TCBFileTags));
  record->size = kFileTagsSize;
  return record;
}

void WriteQualification(IXMLDOMDocument* document, IXMLDOMElement* list, const _TCBQualification& entry) {
  CComPtr<IXMLDOMElement> element = EngageAddElement(list, u"qualification");
  const LPCWSTR type = QualificationTypeText(entry.kind);
  if (type != nullptr) XmlSetAttribute(element, u"type", type);
  EngageAddTextIfAny(document, element, u"name", FieldText(entry.name, sizeof entry.name / sizeof(WCHAR)));
  EngageAddTextIfAny(document, element, u"city", FieldText(entry.city, sizeof entry.city / sizeof(WCHAR)));
  const CString start = FieldText(entry.start, sizeof entry.start / sizeof(WCHAR));
  const CString end = FieldText(entry.end, sizeof entry.end / sizeof(WCHAR));
  // The date element is made only when there is a start or an end to put on it; one of them is
  // enough.
  if (start.IsEmpty() && end.IsEmpty()) return;
  CComPtr<IXMLDOMElement> date = EngageAddElement(element, u"date");
  if (!start.IsEmpty()) XmlSetAttribute(date, u"start", start);
  if (!end.IsEmpty()) XmlSetAttribute(date, u"end", end);
}

void WriteAuthor(IXMLDOMDocument* document, IXMLDOMElement* tags, const _TCBPersonInfo& person) {
  CComPtr<IXMLDOMElement> author = EngageAddElement(tags, u"author");
  EngageAddTextIfAny(document, author, u"name", FieldText(person.name, sizeof person.name / sizeof(WCHAR)));
  EngageAddTextIfAny(document, author, u"birthday", FieldText(person.birthday, sizeof person.birthday / sizeof(WCHAR)));
  EngageAddTextIfAny(document, author, u"birthplace",
                     FieldText(person.birthplace, sizeof person.birthplace / sizeof(WCHAR)));
  const DWORD listed = person.qualificationCount;
  if (listed == 0) return;
  CComPtr<IXMLDOMElement> list = EngageAddElement(author, u"qualifications");
  // The count is cut to the size of the fixed array, so a larger number from the host cannot lead
  // the loop past its end.
  const DWORD used = listed < kQualificationSlots ? listed : kQualificationSlots;
  for (DWORD i = 0; i < used; ++i) WriteQualification(document, list, person.qualifications[i]);
}

// The phrases text: the record's own, or for a DVD the tag list's, followed by a file's own.
bool PhrasesText(IRkQsaCB_FileTags* host, const _TCBFileTags& record, DWORD tagType, bool forAlbum, CString& text) {
  if (!IsDvd(tagType)) {
    text = FieldText(record.phrases.phrases, sizeof record.phrases.phrases / sizeof(WCHAR));
    return true;
  }
  auto list = NewTagsRecord();
  if (FAILED(host->QSA_GetTagList(QSA_TAGLIST_RECORD, list.get(), kFileTagsSize))) return false;
  // The comma keeps the list's last phrase apart from the file's first: "a,b" and "c" give
  // "a,b,c". For an album the text ends with the comma, which does no harm because WritePhrases
  // skips empty pieces.
  text = FieldText(list->phrases.phrases, sizeof list->phrases.phrases / sizeof(WCHAR)) + u",";
  if (!forAlbum) text += FieldText(record.phrases.phrases, sizeof record.phrases.phrases / sizeof(WCHAR));
  return true;
}

void WritePhrases(IXMLDOMDocument* document, IXMLDOMElement* tags, const CString& text) {
  CStringArray phrases;
  SplitString(phrases, text, TRUE, u",;");
  CComPtr<IXMLDOMElement> list;
  for (INT_PTR i = 0; i < phrases.GetSize(); ++i) {
    if (phrases[i].IsEmpty()) continue;
    // The list element is made at the first phrase that is not empty, so a text such as ",;" adds
    // nothing, while "a;;b" gives one list with the tags a and b.
    if (!list) list = EngageAddElement(tags, u"phrases");
    EngageAddText(document, list, u"tag", phrases[i]);
  }
}

}  // namespace

// Adds a tags child to the album or file element, but puts the type attribute on that element
// itself. WriteFile relies on this and sets its own type afterwards. A host without the tag
// interface adds nothing.
void EngageWriteTags(IXMLDOMDocument* document, IXMLDOMElement* element, IUnknown* host, DWORD album, DWORD file,
                     bool forAlbum) {
  CComQIPtr<IRkQsaCB_FileTags> tags(host);
  if (!tags) return;
  CComPtr<IXMLDOMElement> tagsElement = EngageAddElement(element, u"tags");
  const DWORD tagType = AskTagType(tags, album, file);
  if (tagType != 0) XmlSetAttribute(element, u"type", TagTypeText(tagType));
  auto record = NewTagsRecord();
  // A DVD album's tags come from the tag list; all other cases, a file on a DVD included, ask for
  // the tags by album and file number.
  const HRESULT hr = forAlbum && IsDvd(tagType)
                         ? tags->QSA_GetTagList(QSA_TAGLIST_RECORD, record.get(), kFileTagsSize)
                         : tags->QSA_GetFileTags(album, file, QSA_TAGS_RECORD, record.get(), kFileTagsSize);
  // The tags element is already in the document at this point, so a failed call leaves it there
  // empty, and the type attribute stays as well.
  if (FAILED(hr)) return;
  EngageAddTextIfAny(document, tagsElement, u"date", FieldText(record->date, sizeof record->date / sizeof(WCHAR)));
  WriteAuthor(document, tagsElement, record->person);
  CString phrases;
  // Phrases come last and on their own terms: if a DVD's tag list cannot be read, they are left
  // out while the date and author written above remain.
  if (PhrasesText(tags, *record, tagType, forAlbum, phrases)) WritePhrases(document, tagsElement, phrases);
}
