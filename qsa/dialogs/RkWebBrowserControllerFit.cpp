// Sizing the positioned popup to the content of its page.
#include "qsa/dialogs/PageContentSize.h"
#include "qsa/dialogs/PageWindowSize.h"
#include "qsa/dialogs/RkWebBrowserController.h"
#include "qsa_helper/RkHtmlParser.h"

namespace {

// The elements a popup page wraps its content in, in the order they are looked for.
constexpr LPCWSTR kContentElementIds[] = {u"main_inner", u"nfc_screenbox"};

CString InnerHtml(IHTMLElement* element) {
  CComBSTR html;
  if (element == nullptr || FAILED(element->get_innerHTML(&html)) || html.m_str == nullptr) return CString();
  return CString(html.m_str);
}

// The size the page's style rule for the element states, from the element's own markup or else the body's.
void ReadContentSize(IHTMLDocument2* document, IHTMLElement* element, const CString& id, LONGLONG* width,
                     LONGLONG* height) {
  CString text = InnerHtml(element);
  if (text.IsEmpty()) {
    CComPtr<IHTMLElement> body;
    if (SUCCEEDED(document->get_body(&body))) text = InnerHtml(body);
  }
  text.Trim();
  ReadStyleRuleSize(text, id, width, height);
}

}  // namespace

void RkWebBrowserController::FitToContent() {
  CComPtr<IDispatch> dispatch;
  CComPtr<IHTMLDocument2> document;
  if (!GetBrowserDocument(m_pBrowser, &dispatch) || FAILED(dispatch.QueryInterface(&document))) return;
  CRkHtmlParser parser;
  parser.m_spDocument = document;
  for (LPCWSTR id : kContentElementIds) {
    CComPtr<IHTMLElement> element;
    if (!parser.FindElement(id, &element)) continue;
    LONGLONG width = 0;
    LONGLONG height = 0;
    ReadContentSize(document, element, id, &width, &height);
    ResizeWindowToPage(m_pDialog->GetSafeHwnd(), width, height);
    return;
  }
}
