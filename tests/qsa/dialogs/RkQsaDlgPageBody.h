// The text of the page an album page dialog shows, as tests read it (an error page's address and error text).
#pragma once

#include <string>

#include "platform/types/WideString.h"
#include "qsa/dialogs/RkQsaDlg.h"

namespace qsadlgtest {

// The inner HTML of the shown page's body; empty without a page.
inline std::string BodyOf(CRkQsaDlg& dialog) {
  CComPtr<IDispatch> dispatch;
  CComPtr<IHTMLDocument2> document;
  CComPtr<IHTMLElement> body;
  CComBSTR inner;
  if (dialog.GetBrowser() == nullptr || FAILED(dialog.GetBrowser()->get_Document(&dispatch)) || !dispatch ||
      FAILED(dispatch->QueryInterface(IID_IHTMLDocument2, reinterpret_cast<void**>(&document))) ||
      FAILED(document->get_body(&body)) || !body || FAILED(body->get_innerHTML(&inner)) || !inner) {
    return {};
  }
  return Utf16ToUtf8(std::u16string(inner.m_str));
}

}  // namespace qsadlgtest
