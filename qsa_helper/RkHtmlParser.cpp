#include "qsa_helper/RkHtmlParser.h"

#include "platform/com/Bstr.h"
#include "platform/com/Variant.h"

namespace {

char16_t FoldAscii(char16_t c) { return c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - u'a' + u'A') : c; }

bool SameIdIgnoringAsciiCase(BSTR text, LPCWSTR id) {
  const std::u16string_view own = BstrView(text);
  const std::u16string_view wanted(id);
  if (own.size() != wanted.size()) return false;
  for (size_t i = 0; i < own.size(); ++i) {
    if (FoldAscii(own[i]) != FoldAscii(wanted[i])) return false;
  }
  return true;
}

// The element at the position, asked with the position as both the name and the index; null on failure.
CComPtr<IHTMLElement> ElementAt(IHTMLElementCollection* all, LONG position) {
  VARIANT name;
  VariantInit(&name);
  name.vt = VT_I4;
  name.lVal = position;
  CComPtr<IDispatch> item;
  CComPtr<IHTMLElement> element;
  if (SUCCEEDED(all->item(name, name, &item)) && item) {
    item->QueryInterface(IID_IHTMLElement, reinterpret_cast<void**>(&element));
  }
  return element;
}

}  // namespace

BOOL CRkHtmlParser::FindElement(LPCWSTR id, IHTMLElement** element) {
  if (!m_spDocument || id == nullptr || *id == u'\0' || element == nullptr) return FALSE;
  CComPtr<IHTMLElementCollection> all;
  LONG length = 0;
  if (FAILED(m_spDocument->get_all(&all)) || !all || FAILED(all->get_length(&length))) return FALSE;
  for (LONG position = 0; position < length; ++position) {
    CComPtr<IHTMLElement> candidate = ElementAt(all, position);
    if (!candidate) return FALSE;
    CComBSTR own;
    if (SUCCEEDED(candidate->get_id(&own)) && SameIdIgnoringAsciiCase(own, id)) {
      *element = candidate.Detach();
      return TRUE;
    }
  }
  return FALSE;
}

BOOL GetBrowserDocument(IWebBrowser2* browser, IDispatch** document) {
  if (browser == nullptr || document == nullptr) return FALSE;
  CComPtr<IDispatch> current;
  if (FAILED(browser->get_Document(&current)) || !current) return FALSE;
  *document = current.Detach();
  return TRUE;
}

BOOL RefreshHtmlDocument(IWebBrowser2* browser) {
  CComPtr<IDispatch> document;
  if (!GetBrowserDocument(browser, &document)) return FALSE;
  CComPtr<IOleCommandTarget> target;
  if (FAILED(document->QueryInterface(IID_IOleCommandTarget, reinterpret_cast<void**>(&target))) || !target) {
    return FALSE;
  }
  OLECMD command{IDM_REFRESH, 0};
  if (FAILED(target->QueryStatus(&CGID_MSHTML, 1, &command, nullptr)) || (command.cmdf & OLECMDF_SUPPORTED) == 0) {
    return FALSE;
  }
  return SUCCEEDED(target->Exec(&CGID_MSHTML, IDM_REFRESH, OLECMDEXECOPT_DODEFAULT, nullptr, nullptr)) ? TRUE : FALSE;
}
