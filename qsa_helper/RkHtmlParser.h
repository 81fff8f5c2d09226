// Finding an element by its id in the document of the browser control, and the two helpers around it: fetching a
// browser's document and having the document load its page again.
#pragma once

#include "platform/browser/WebBrowserInterfaces.h"
#include "platform/com/ComPtr.h"
#include "platform/types/BaseTypes.h"

class CRkHtmlParser {
 public:
  CRkHtmlParser() = default;
  virtual ~CRkHtmlParser() = default;
  CRkHtmlParser(const CRkHtmlParser&) = delete;
  CRkHtmlParser& operator=(const CRkHtmlParser&) = delete;

  // The first element of the document, in document order, whose id equals the id without regard to the case of
  // ASCII letters; the caller receives the reference. FALSE without a document, for an empty id or a null out.
  BOOL FindElement(LPCWSTR id, IHTMLElement** element);

  // The document searched; its holder puts a counted reference here.
  CComPtr<IHTMLDocument2> m_spDocument;
};

// The browser's current document with a reference for the caller; FALSE for null arguments or no document.
BOOL GetBrowserDocument(IWebBrowser2* browser, IDispatch** document);
// Runs the document's IDM_REFRESH command when its command target supports it; TRUE when the command ran.
BOOL RefreshHtmlDocument(IWebBrowser2* browser);
