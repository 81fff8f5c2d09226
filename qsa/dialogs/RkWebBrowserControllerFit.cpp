// Sizing the positioned popup to its page, and keeping a window on the screen.
#include "platform/ui/SystemParameters.h"
#include "platform/ui/WindowLong.h"
#include "platform/ui/WindowPlacement.h"
#include "platform/ui/WindowState.h"
#include "platform/ui/WindowStyles.h"
#include "platform/ui/WindowTree.h"
#include "qsa/dialogs/PageContentSize.h"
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

// Where a window of the extent starts when centred on the reference and kept between the bounds.
LONG PlaceBetween(LONG referenceStart, LONG referenceEnd, LONG extent, LONG boundsStart, LONG boundsEnd) {
  LONG start = (referenceStart + referenceEnd) / 2 - extent / 2;
  if (start + extent > boundsEnd) start = boundsEnd - extent;
  if (start < boundsStart) start = boundsStart;
  return start;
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
    if (!IsUsablePageSize(width, height)) return;
    m_pDialog->SetWindowPos(nullptr, 0, 0, static_cast<int>(width) + kPageWidthMargin,
                            static_cast<int>(height) + kPageHeightMargin,
                            SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOCOPYBITS | SWP_NOOWNERZORDER);
    KeepWindowOnScreen(m_pDialog->GetSafeHwnd());
    return;
  }
}

void KeepWindowOnScreen(HWND window) {
  RECT rect{};
  if (!::GetWindowRect(window, &rect)) return;
  const LONG width = rect.right - rect.left;
  const LONG height = rect.bottom - rect.top;
  RECT reference{};
  RECT bounds{};
  const LONG style = GetWindowLongW(window, GWL_STYLE);
  if ((style & WS_CHILD) != 0) {
    const HWND parent = ::GetParent(window);
    if (parent == nullptr) return;
    ::GetClientRect(parent, &bounds);
    reference = bounds;
  } else {
    if (!SystemParametersInfoW(SPI_GETWORKAREA, 0, &bounds, 0)) return;
    const HWND owner = ::GetWindow(window, GW_OWNER);
    const bool ownerShown = owner != nullptr && ::IsWindowVisible(owner) &&
                            (GetWindowLongW(owner, GWL_STYLE) & WS_MINIMIZE) == 0;
    if (!ownerShown || !::GetWindowRect(owner, &reference)) reference = bounds;
  }
  const LONG x = PlaceBetween(reference.left, reference.right, width, bounds.left, bounds.right);
  const LONG y = PlaceBetween(reference.top, reference.bottom, height, bounds.top, bounds.bottom);
  ::SetWindowPos(window, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}
