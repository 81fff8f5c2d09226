// A thread with COM started and helpers to make, load and read documents of the 6.0 class.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "platform/msxml/Msxml.h"

class MsxmlTest : public testing::Test {
 protected:
  MsxmlTest() { CoInitialize(nullptr); }
  ~MsxmlTest() override { CoUninitialize(); }

  static CComPtr<IXMLDOMDocument2> NewDocument(const char16_t* progId = u"Msxml2.DOMDocument.6.0") {
    CComPtr<IXMLDOMDocument2> document;
    EXPECT_EQ(document.CoCreateInstance(progId), S_OK);
    return document;
  }
  // A document made the way the component prepares its documents.
  static CComPtr<IXMLDOMDocument2> PreparedDocument() {
    CComPtr<IXMLDOMDocument2> document = NewDocument();
    EXPECT_EQ(document->setProperty(CComBSTR(u"ProhibitDTD"), CComVariant(false)), S_OK);
    EXPECT_EQ(document->put_async(VARIANT_FALSE), S_OK);
    EXPECT_EQ(document->put_validateOnParse(VARIANT_FALSE), S_OK);
    EXPECT_EQ(document->put_resolveExternals(VARIANT_FALSE), S_OK);
    EXPECT_EQ(document->put_preserveWhiteSpace(VARIANT_TRUE), S_OK);
    return document;
  }
  static bool LoadXml(IXMLDOMDocument* document, std::u16string_view text) {
    VARIANT_BOOL ok = VARIANT_FALSE;
    CComBSTR xml(text);
    const HRESULT hr = document->loadXML(xml, &ok);
    EXPECT_EQ(hr, ok == VARIANT_TRUE ? S_OK : S_FALSE);
    return ok == VARIANT_TRUE;
  }
  // Loads raw bytes from a memory stream, as the component loads answers.
  static bool LoadBytes(IXMLDOMDocument* document, std::string_view bytes) {
    CComPtr<IStream> stream;
    EXPECT_EQ(CreateStreamOnHGlobal(nullptr, TRUE, &stream), S_OK);
    ULONG written = 0;
    EXPECT_EQ(stream->Write(bytes.data(), static_cast<ULONG>(bytes.size()), &written), S_OK);
    LARGE_INTEGER start{};
    EXPECT_EQ(stream->Seek(start, STREAM_SEEK_SET, nullptr), S_OK);
    VARIANT_BOOL ok = VARIANT_FALSE;
    const HRESULT hr = document->load(CComVariant(static_cast<IUnknown*>(stream.p)), &ok);
    EXPECT_EQ(hr, ok == VARIANT_TRUE ? S_OK : S_FALSE);
    return ok == VARIANT_TRUE;
  }
  static std::u16string Xml(IXMLDOMNode* node) {
    CComBSTR xml;
    EXPECT_EQ(node->get_xml(&xml), S_OK);
    return std::u16string(BstrView(xml));
  }
  static std::u16string Text(IXMLDOMNode* node) {
    CComBSTR text;
    EXPECT_EQ(node->get_text(&text), S_OK);
    return std::u16string(BstrView(text));
  }
  static CComPtr<IXMLDOMNode> Select(IXMLDOMNode* node, const char16_t* query) {
    CComPtr<IXMLDOMNode> found;
    node->selectSingleNode(CComBSTR(query), &found);
    return found;
  }
  static CComPtr<IXMLDOMParseError> ParseError(IXMLDOMDocument* document) {
    CComPtr<IXMLDOMParseError> error;
    EXPECT_EQ(document->get_parseError(&error), S_OK);
    return error;
  }
  static LONG ErrorCode(IXMLDOMDocument* document) {
    LONG code = 0;
    ParseError(document)->get_errorCode(&code);
    return code;
  }
};
