// IXMLDOMParseError with its Windows slot order: the report of a document's last load. Every getter answers S_FALSE
// (with 0 or an empty text) when the load succeeded.
#pragma once

#include "platform/com/Bstr.h"
#include "platform/com/Dispatch.h"
#include "platform/msxml/MsxmlGuids.h"

struct IXMLDOMParseError : public IDispatch {
  virtual HRESULT STDMETHODCALLTYPE get_errorCode(LONG* code) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_url(BSTR* url) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_reason(BSTR* reason) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_srcText(BSTR* text) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_line(LONG* line) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_linepos(LONG* position) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_filepos(LONG* position) = 0;
};
