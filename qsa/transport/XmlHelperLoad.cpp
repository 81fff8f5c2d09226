#include "qsa/transport/XmlHelperLoad.h"

#include "platform/com/Stream.h"
#include "platform/mfc/CString.h"
#include "qsa/transport/XmlHelperError.h"

namespace {

void SetProperty(int line, IXMLDOMDocument2* document, LPCWSTR name, const CComVariant& value) {
  ThrowXmlIfFailed(line, document->setProperty(CComBSTR(name), value));
}

void LoadText(IXMLDOMDocument* document, const CString& text) {
  VARIANT_BOOL loaded = VARIANT_FALSE;
  XML_CHECK(document->loadXML(CComBSTR(std::u16string_view(text.GetString(), text.GetLength())), &loaded));
  if (loaded != VARIANT_TRUE) XML_THROW(E_FAIL);
}

void TakeRoot(IXMLDOMDocument* document, IXMLDOMElement** root) {
  if (root != nullptr) XML_CHECK(document->get_documentElement(root));
}

}  // namespace

void XmlPrepareDocument(IXMLDOMDocument* document, LPCWSTR selectionNamespaces) {
  if (document == nullptr) XML_THROW(E_POINTER);
  CComQIPtr<IXMLDOMDocument2> document2(document);
  if (!document2) return;
  SetProperty(__LINE__, document2, u"NewParser", CComVariant(true));
  SetProperty(__LINE__, document2, u"ProhibitDTD", CComVariant(false));
  XML_CHECK(document2->put_async(VARIANT_FALSE));
  XML_CHECK(document2->put_validateOnParse(VARIANT_FALSE));
  XML_CHECK(document2->put_resolveExternals(VARIANT_FALSE));
  XML_CHECK(document2->put_preserveWhiteSpace(VARIANT_TRUE));
  if (selectionNamespaces == nullptr) return;
  SetProperty(__LINE__, document2, u"SelectionLanguage", CComVariant(u"XPath"));
  SetProperty(__LINE__, document2, u"SelectionNamespaces", CComVariant(selectionNamespaces));
}

void XmlNewDocument(IXMLDOMDocument* document, LPCWSTR rootName, IXMLDOMElement** root, LPCWSTR encoding) {
  if (document == nullptr || rootName == nullptr) XML_THROW(E_POINTER);
  CString text;
  text.Format(u"<?xml version='1.0' encoding='%s'?><%s/>", encoding != nullptr ? encoding : u"UTF-8", rootName);
  LoadText(document, text);
  TakeRoot(document, root);
}

void XmlNewDocumentWithDoctype(IXMLDOMDocument* document, LPCWSTR rootName, IXMLDOMElement** root, LPCWSTR encoding,
                               LPCWSTR doctype) {
  if (document == nullptr || rootName == nullptr) XML_THROW(E_POINTER);
  if (doctype == nullptr) XML_THROW(E_FAIL);
  CString text;
  text.Format(u"<?xml version='1.0' encoding='%s'?><!DOCTYPE %s><%s/>", encoding != nullptr ? encoding : u"UTF-8",
              doctype, rootName);
  LoadText(document, text);
  TakeRoot(document, root);
}

void XmlLoadFromMemory(IXMLDOMDocument* document, const BYTE* bytes, UINT32 size) {
  if (document == nullptr || (bytes == nullptr && size != 0)) XML_THROW(E_POINTER);
  CComPtr<IStream> stream;
  XML_CHECK(CreateStreamOnHGlobal(nullptr, TRUE, &stream));
  if (!stream) XML_THROW(E_POINTER);
  ULONG written = 0;
  XML_CHECK(stream->Write(bytes, size, &written));
  if (written < size) XML_THROW(E_OUTOFMEMORY);
  LARGE_INTEGER start{};
  XML_CHECK(stream->Seek(start, STREAM_SEEK_SET, nullptr));
  VARIANT_BOOL loaded = VARIANT_FALSE;
  XML_CHECK(document->load(CComVariant(static_cast<IUnknown*>(stream.p)), &loaded));
  if (loaded != VARIANT_TRUE) XML_THROW(E_FAIL);
}
