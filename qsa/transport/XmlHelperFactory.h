// Creation of the XML objects from ';'-separated ProgID lists taken from the settings: the first ProgID that
// creates an object wins; when none does, the user is told that the XML service is missing and its download page
// opens in the default browser.
#pragma once

#include "platform/mfc/CString.h"
#include "platform/msxml/Msxml.h"
#include "platform/types/BaseTypes.h"

// Settings of section `main` that name the ProgID lists, and their defaults.
extern const WCHAR kXmlDomDocumentKey[];
extern const WCHAR kXmlDomDocumentDefault[];
extern const WCHAR kXmlHttpKey[];
extern const WCHAR kXmlHttpDefault[];
// The setting with the address of the XML service's download page, and its default.
extern const WCHAR kXmlDownloadUrlKey[];
extern const WCHAR kXmlDownloadUrlDefault[];
// The message shown when no ProgID of a list creates an object.
constexpr UINT IDS_XML_MISSING = 76;

// The value of key in section `main` of the application's settings store (no write-back, index 0); the default
// when there is no application.
CString ReadXmlSetting(LPCWSTR key, LPCWSTR defaultText);

// The object of the first ProgID of the list that creates one answering iid, into *object (null on failure); the
// result is the last failing HRESULT, or E_FAIL when the list holds no ProgID (E_POINTER, nothing shown, for a null
// object). A failure shows message 76 and opens the download page (http or https only). typeName names the
// interface in the log.
HRESULT CoCreateCOMObjectByIid(REFIID iid, LPCWSTR typeName, LPCWSTR progIdList, void** object);

template <class T>
struct XmlObjectTypeName;
template <>
struct XmlObjectTypeName<IXMLDOMDocument> {
  static constexpr const WCHAR* value = u"IXMLDOMDocument";
};
template <>
struct XmlObjectTypeName<IXMLHTTPRequest> {
  static constexpr const WCHAR* value = u"IXMLHTTPRequest";
};

// Releases what the pointer held, then creates the object as CoCreateCOMObjectByIid does.
template <class T>
HRESULT CoCreateCOMObject(CComPtr<T>& object, LPCWSTR progIdList) {
  object.Release();
  return CoCreateCOMObjectByIid(IidOf<T>(), XmlObjectTypeName<T>::value, progIdList,
                                reinterpret_cast<void**>(&object.p));
}

// A new DOM document from the ProgID list of setting `xmlname_domdoc`.
HRESULT CreateXmlDomDocument(CComPtr<IXMLDOMDocument>& document);
