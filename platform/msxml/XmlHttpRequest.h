// IXMLHTTPRequest with its Windows slot order: the XML HTTP request object, implemented over the layer's WinINet
// engine (XmlHttpRequestObject.h) and registered under its ProgIDs.
#pragma once

#include "platform/com/Bstr.h"
#include "platform/com/Dispatch.h"
#include "platform/com/Variant.h"
#include "platform/msxml/MsxmlGuids.h"

struct IXMLHTTPRequest : public IDispatch {
  virtual HRESULT STDMETHODCALLTYPE open(BSTR method, BSTR url, VARIANT async, VARIANT user, VARIANT password) = 0;
  virtual HRESULT STDMETHODCALLTYPE setRequestHeader(BSTR header, BSTR value) = 0;
  virtual HRESULT STDMETHODCALLTYPE getResponseHeader(BSTR header, BSTR* value) = 0;
  virtual HRESULT STDMETHODCALLTYPE getAllResponseHeaders(BSTR* headers) = 0;
  virtual HRESULT STDMETHODCALLTYPE send(VARIANT body) = 0;
  virtual HRESULT STDMETHODCALLTYPE abort() = 0;
  virtual HRESULT STDMETHODCALLTYPE get_status(LONG* status) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_statusText(BSTR* text) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_responseXML(IDispatch** document) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_responseText(BSTR* text) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_responseBody(VARIANT* body) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_responseStream(VARIANT* body) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_readyState(LONG* state) = 0;
  virtual HRESULT STDMETHODCALLTYPE put_onreadystatechange(IDispatch* handler) = 0;
};
