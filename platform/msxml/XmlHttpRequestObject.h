// The XML HTTP request object: one synchronous HTTP or HTTPS exchange at a time over the layer's WinINet calls,
// with the answer kept whole (up to kMaxXmlHttpResponseBytes) for its text, bytes, stream and DOM forms.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "platform/com/ComObject.h"
#include "platform/com/ComPtr.h"
#include "platform/msxml/XmlHttpRequest.h"

// The most bytes of one response body the object keeps; a longer answer fails the send.
inline constexpr size_t kMaxXmlHttpResponseBytes = 64u * 1024u * 1024u;

class XmlHttpRequestObject final : public ComObject<XmlHttpRequestObject, Answers<IDispatch, IXMLHTTPRequest>,
                                                    DispatchWithoutTypeInfo<IXMLHTTPRequest>> {
 public:
  XmlHttpRequestObject() = default;

  // Only synchronous exchanges: async true is refused with E_NOTIMPL, and only http and https URLs are taken.
  HRESULT STDMETHODCALLTYPE open(BSTR method, BSTR url, VARIANT async, VARIANT user, VARIANT password) override;
  HRESULT STDMETHODCALLTYPE setRequestHeader(BSTR header, BSTR value) override;
  HRESULT STDMETHODCALLTYPE getResponseHeader(BSTR header, BSTR* value) override;
  HRESULT STDMETHODCALLTYPE getAllResponseHeaders(BSTR* headers) override;
  HRESULT STDMETHODCALLTYPE send(VARIANT body) override;
  HRESULT STDMETHODCALLTYPE abort() override;
  HRESULT STDMETHODCALLTYPE get_status(LONG* status) override;
  HRESULT STDMETHODCALLTYPE get_statusText(BSTR* text) override;
  HRESULT STDMETHODCALLTYPE get_responseXML(IDispatch** document) override;
  HRESULT STDMETHODCALLTYPE get_responseText(BSTR* text) override;
  HRESULT STDMETHODCALLTYPE get_responseBody(VARIANT* body) override;
  HRESULT STDMETHODCALLTYPE get_responseStream(VARIANT* body) override;
  HRESULT STDMETHODCALLTYPE get_readyState(LONG* state) override;
  HRESULT STDMETHODCALLTYPE put_onreadystatechange(IDispatch* handler) override;

 private:
  ~XmlHttpRequestObject() override = default;
  // Moves to state and tells the handler, if one is set.
  void Enter(LONG state);
  // The exchange itself: connects, sends bytes and keeps the answer; the Win32 error on failure.
  HRESULT Exchange(const std::string& bytes);

  LONG m_state = 0;
  std::u16string m_method;
  std::u16string m_url;
  std::u16string m_user;
  std::u16string m_password;
  std::vector<std::pair<std::u16string, std::u16string>> m_requestHeaders;
  LONG m_status = 0;
  std::u16string m_statusText;
  // The response header lines without the status line, each ending in CR LF.
  std::u16string m_responseHeaders;
  std::u16string m_contentType;
  std::string m_responseBody;
  CComPtr<IDispatch> m_handler;
};

// A new XML HTTP request object asked for iid.
HRESULT CreateXmlHttpRequest(REFIID iid, void** object);
