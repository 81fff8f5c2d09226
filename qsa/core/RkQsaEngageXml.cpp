// The element, text and number pieces of the engage request.
#include "qsa/core/RkQsaEngageXml.h"

#include "qsa/transport/XmlHelper.h"

CComPtr<IXMLDOMElement> EngageAddElement(IXMLDOMElement* parent, LPCWSTR name) {
  CComPtr<IXMLDOMElement> element;
  XmlAddElementNoIndent(parent, name, &element, true);
  return element;
}

CComPtr<IXMLDOMElement> EngageAddText(IXMLDOMDocument* document, IXMLDOMElement* parent, LPCWSTR name,
                                      const CString& text) {
  CComPtr<IXMLDOMElement> element = EngageAddElement(parent, name);
  // The element already hangs under parent when the text goes in, so children keep the order in
  // which these helpers are called.
  XmlAppendText(document, text, element);
  return element;
}

void EngageAddTextIfAny(IXMLDOMDocument* document, IXMLDOMElement* parent, LPCWSTR name, const CString& text) {
  if (!text.IsEmpty()) EngageAddText(document, parent, name, text);
}

CString EngageNumber(LONG value) {
  CString text;
  // The sign is kept: -5 becomes "-5".
  text.Format(u"%ld", value);
  return text;
}

CString EngageTypeText(DWORD fileType) {
  static constexpr LPCWSTR kTypeTexts[] = {u"jpg", u"mp3", u"wma", u"wmv", u"vip", u"vip_audio",
                                           u"dvd_menu", u"flv", u"video", u"audio", u"mp4"};
  // The table is indexed by the distance from QSA_FILETYPE_JPG, so its order must follow the type
  // codes: that code gives index 0, "jpg". The check comes first because the unsigned subtraction
  // would wrap for a smaller code.
  if (fileType < QSA_FILETYPE_JPG || fileType > QSA_FILETYPE_MP4) return CString();
  return CString(kTypeTexts[fileType - QSA_FILETYPE_JPG]);
}
