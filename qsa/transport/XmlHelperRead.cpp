#include "qsa/transport/XmlHelperRead.h"

#include "qsa/transport/XmlHelperError.h"

namespace {

// The typed value of the node as text (steps shared by every reader); trimmed when asked.
HRESULT NodeValueText(IXMLDOMNode* node, bool trim, CString& text) {
  CComVariant value;
  HRESULT hr = node->get_nodeTypedValue(&value);
  if (FAILED(hr)) return hr;
  if (value.vt != VT_BSTR && FAILED(value.ChangeType(VT_BSTR))) return E_FAIL;
  CString read(BstrView(value.bstrVal));
  if (trim) read.Trim();
  text = read;
  return S_OK;
}

HRESULT SelectText(IXMLDOMNode* node, LPCWSTR xpath, CString& text) {
  CComPtr<IXMLDOMNode> selected;
  const HRESULT hr = node->selectSingleNode(CComBSTR(xpath), &selected);
  if (FAILED(hr)) return hr;
  if (!selected) return E_FAIL;
  return NodeValueText(selected, true, text);
}

}  // namespace

HRESULT XmlSelectSingleNodeText(IXMLDOMNode* node, LPCWSTR xpath, CString& text) {
  if (node == nullptr) return E_POINTER;
  CComQIPtr<IXMLDOMDocument2> document(node);
  if (document) {
    const HRESULT hr = document->setProperty(CComBSTR(u"SelectionLanguage"), CComVariant(u"XPath"));
    if (FAILED(hr)) return hr;
  }
  return SelectText(node, xpath, text);
}

CString XmlGetXPathText(IXMLDOMNode* node, LPCWSTR xpath, LPCWSTR defaultText) {
  CString text;
  if (FAILED(XmlSelectSingleNodeText(node, xpath, text))) return CString(defaultText);
  return text;
}

CString XmlGetXPathTextRequired(IXMLDOMNode* node, LPCWSTR xpath) {
  CString text;
  XML_CHECK(XmlSelectSingleNodeText(node, xpath, text));
  return text;
}

CString XmlSelectNodeText(IXMLDOMNode* node, LPCWSTR xpath, LPCWSTR defaultText) {
  CString text;
  if (node == nullptr || FAILED(SelectText(node, xpath, text))) return CString(defaultText);
  return text;
}

CString XmlGetNodeText(IXMLDOMNode* node, LPCWSTR defaultText) {
  CString text;
  if (node == nullptr || FAILED(NodeValueText(node, false, text))) return CString(defaultText);
  return text;
}

int XmlCountResponseFolders(IXMLDOMDocument* document) {
  if (document == nullptr) return 0;
  CComPtr<IXMLDOMNodeList> folders;
  LONG count = 0;
  if (FAILED(document->selectNodes(CComBSTR(u"zem/response/folder"), &folders)) || !folders ||
      FAILED(folders->get_length(&count))) {
    return 0;
  }
  return static_cast<int>(count);
}

HRESULT XmlFindServiceNode(IXMLDOMDocument* document, LPCWSTR attributeTest, IXMLDOMNode** node) {
  if (document == nullptr || attributeTest == nullptr || node == nullptr) return E_FAIL;
  *node = nullptr;
  CComPtr<IXMLDOMElement> root;
  if (FAILED(document->get_documentElement(&root)) || !root) return E_FAIL;
  CString query;
  query.Format(u"descendant::%s[@%s]", u"service", attributeTest);
  return root->selectSingleNode(CComBSTR(std::u16string_view(query.GetString(), query.GetLength())), node);
}
