// Shared pieces of the XML function tests: COM on the test thread, an application with the settings store and the
// logger below a temporary ORVEK_ROOT, a message-box recorder, a recorder as the desktop's opener, documents made
// from text, and a scripted XML HTTP request.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "platform/com/ComObject.h"
#include "platform/msxml/Msxml.h"
#include "qsa/base/RkQsaException.h"
#include "qsa/base/SettingsTestSupport.h"
#include "qsa/transport/XmlHelper.h"
#include "support/TempRoot.h"
#include "support/TestPrograms.h"

namespace xmltest {

inline std::u16string Text(const CString& text) { return std::u16string(text.GetString(), text.GetLength()); }
inline std::u16string Text(BSTR text) { return std::u16string(BstrView(text)); }

class XmlTest : public ::testing::Test {
 protected:
  XmlTest()
      : m_programs(m_root.Path() + "/bin"), m_path(m_programs.Folder(), testsupport::ScopedSearchPath::Mode::Prepend) {
    m_programs.WriteRecorder("xdg-open");
    CoInitialize(nullptr);
    m_app.StartFileLog();
    TakeLines();
  }
  ~XmlTest() override {
    m_app.StopFileLog();
    CoUninitialize();
  }

  // Puts the settings into the override section of a settings file ("key=value" lines of section main).
  void SetMainSettings(const std::string& lines) {
    std::string text = "[orvekqsa-overrides]\n";
    for (size_t start = 0; start < lines.size();) {
      size_t end = lines.find('\n', start);
      if (end == std::string::npos) end = lines.size();
      text += "main*" + lines.substr(start, end - start) + "\n";
      start = end + 1;
    }
    m_app.AddIniFile(settingstest::WriteIniFile("xml.ini", text), FALSE, FALSE);
  }
  std::vector<std::u16string> TakeLines() { return settingstest::TakeRingLines(m_app); }
  // The texts of the level's lines (behind prefix and tabs) taken from the ring buffer.
  std::vector<std::u16string> TakeTexts(std::u16string_view levelName) {
    return settingstest::TextsAtLevel(TakeLines(), levelName);
  }
  std::optional<std::vector<std::string>> Opened() { return m_programs.Recorded("xdg-open", 30000); }
  std::optional<std::vector<std::string>> OpenedNow() { return m_programs.Recorded("xdg-open", 0); }

  static CComPtr<IXMLDOMDocument> NewDocument() {
    CComPtr<IXMLDOMDocument> document;
    EXPECT_EQ(document.CoCreateInstance(u"Msxml2.DOMDocument.6.0"), S_OK);
    XmlPrepareDocument(document, nullptr);
    return document;
  }
  static CComPtr<IXMLDOMDocument> Parse(std::u16string_view xml) {
    CComPtr<IXMLDOMDocument> document = NewDocument();
    VARIANT_BOOL loaded = VARIANT_FALSE;
    EXPECT_EQ(document->loadXML(CComBSTR(xml), &loaded), S_OK);
    EXPECT_EQ(loaded, VARIANT_TRUE) << Utf16ToUtf8(Text(XmlParseErrorText(document)));
    return document;
  }
  static std::u16string Xml(IXMLDOMNode* node) {
    CComBSTR xml;
    EXPECT_EQ(node->get_xml(&xml), S_OK);
    return Text(xml);
  }

  testsupport::TempRoot m_root;
  testsupport::TestPrograms m_programs;
  testsupport::ScopedSearchPath m_path;
  settingstest::BoxRecorder m_boxes;
  settingstest::SettingsApp m_app;
};

// The HRESULT of the CRkQsaException the call raises (S_OK when it raises none); the exception must carry message
// 71's text.
template <class Call>
HRESULT RaisedResult(Call call) {
  try {
    call();
  } catch (CRkQsaException* raised) {
    const HRESULT hr = raised->m_hr;
    CString expected;
    expected.LoadString(IDS_XML_FUNCTION_ERROR);
    EXPECT_EQ(Text(raised->m_strMessage), Text(expected));
    EXPECT_EQ(Text(raised->m_strSourceFile), u"xmlhelper.cpp");
    raised->Delete();
    return hr;
  }
  return S_OK;
}

// An XML HTTP request whose answer the test scripts; only the answer getters are used.
class ScriptedRequest final
    : public ComObject<ScriptedRequest, Answers<IDispatch, IXMLHTTPRequest>, DispatchWithoutTypeInfo<IXMLHTTPRequest>> {
 public:
  HRESULT responseXmlResult = S_OK;
  CComPtr<IXMLDOMDocument> responseXml;
  HRESULT responseTextResult = S_OK;
  std::u16string responseText;
  // The raw body; none makes the getter fail.
  std::optional<std::string> responseBody;
  LONG status = 200;
  std::u16string statusText = u"OK";
  std::u16string headers = u"Content-Type: text/xml\r\n";

  HRESULT STDMETHODCALLTYPE open(BSTR, BSTR, VARIANT, VARIANT, VARIANT) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE setRequestHeader(BSTR, BSTR) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE getResponseHeader(BSTR, BSTR*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE getAllResponseHeaders(BSTR* text) override { return Give(headers, text); }
  HRESULT STDMETHODCALLTYPE send(VARIANT) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE abort() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE get_status(LONG* value) override {
    *value = status;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_statusText(BSTR* text) override { return Give(statusText, text); }
  HRESULT STDMETHODCALLTYPE get_responseXML(IDispatch** document) override {
    *document = nullptr;
    if (FAILED(responseXmlResult)) return responseXmlResult;
    if (responseXml) responseXml->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(document));
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_responseText(BSTR* text) override {
    if (FAILED(responseTextResult)) return responseTextResult;
    return Give(responseText, text);
  }
  HRESULT STDMETHODCALLTYPE get_responseBody(VARIANT* body) override {
    VariantInit(body);
    if (!responseBody) return E_FAIL;
    SAFEARRAY* array = SafeArrayCreateVector(VT_UI1, 0, static_cast<ULONG>(responseBody->size()));
    void* data = nullptr;
    SafeArrayAccessData(array, &data);
    std::copy(responseBody->begin(), responseBody->end(), static_cast<char*>(data));
    SafeArrayUnaccessData(array);
    body->vt = VT_ARRAY | VT_UI1;
    body->parray = array;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_responseStream(VARIANT*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE get_readyState(LONG* state) override {
    *state = 4;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE put_onreadystatechange(IDispatch*) override { return E_NOTIMPL; }

 private:
  static HRESULT Give(const std::u16string& value, BSTR* text) {
    *text = BstrFromView(value);
    return S_OK;
  }
};

}  // namespace xmltest
