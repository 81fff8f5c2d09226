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

// The element's size from its inline style, else its laid-out size; 0 x 0 when either side is missing.
void ReadElementSize(IHTMLElement* element, LONGLONG* width, LONGLONG* height) {
  LONG styleWidth = 0;
  LONG styleHeight = 0;
  CComPtr<IHTMLStyle> style;
  if (SUCCEEDED(element->get_style(&style)) && style) {
    style->get_pixelWidth(&styleWidth);
    style->get_pixelHeight(&styleHeight);
  }
  if (styleWidth == 0 || styleHeight == 0) {
    element->get_offsetWidth(&styleWidth);
    element->get_offsetHeight(&styleHeight);
  }
  *width = styleWidth;
  *height = styleHeight;
}

// The size the page states for its content element: the element's own size, else the style rule for its id in
// the element's markup or else the body's.
void ReadContentSize(IHTMLDocument2* document, IHTMLElement* element, const CString& id, LONGLONG* width,
                     LONGLONG* height) {
  ReadElementSize(element, width, height);
  if (*width != 0 && *height != 0) return;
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
