// The XML HTTP request object: one HTTP or HTTPS exchange at a time over the layer's WinINet calls, run by send
// itself or, when opened asynchronously, on a worker thread of its own while the caller polls readyState; the
// answer is kept whole (up to kMaxXmlHttpResponseBytes) for its text, bytes, stream and DOM forms.
#pragma once

#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/com/ComObject.h"
#include "platform/com/ComPtr.h"
#include "platform/msxml/XmlHttpExchange.h"
#include "platform/msxml/XmlHttpRequest.h"

// The most bytes of a stream body send reads; a longer stream fails the send.
inline constexpr size_t kMaxXmlHttpStreamBodyBytes = 256u * 1024u * 1024u;

class XmlHttpRequestObject final : public ComObject<XmlHttpRequestObject, Answers<IDispatch, IXMLHTTPRequest>,
                                                    DispatchWithoutTypeInfo<IXMLHTTPRequest>> {
 public:
  XmlHttpRequestObject() = default;

  // Only http and https URLs are taken. With async true, send starts the exchange on a worker and returns at once;
  // readyState then moves from 2 to 4, read from any thread.
  HRESULT STDMETHODCALLTYPE open(BSTR method, BSTR url, VARIANT async, VARIANT user, VARIANT password) override;
  HRESULT STDMETHODCALLTYPE setRequestHeader(BSTR header, BSTR value) override;
  HRESULT STDMETHODCALLTYPE getResponseHeader(BSTR header, BSTR* value) override;
  HRESULT STDMETHODCALLTYPE getAllResponseHeaders(BSTR* headers) override;
  // The body may be a BSTR (sent as UTF-8), a byte array, a DOM document (its xml in UTF-8) or a stream, read from
  // its position to its end and sent with a Content-Length.
  HRESULT STDMETHODCALLTYPE send(VARIANT body) override;
  // Stops a running exchange (its worker is joined) and returns to state 0; the handler hears nothing of it.
  HRESULT STDMETHODCALLTYPE abort() override;
  // The answer's parts: E_UNEXPECTED before send, E_PENDING while the exchange runs, the exchange's failure once an
  // asynchronous one has failed.
  HRESULT STDMETHODCALLTYPE get_status(LONG* status) override;
  HRESULT STDMETHODCALLTYPE get_statusText(BSTR* text) override;
  HRESULT STDMETHODCALLTYPE get_responseXML(IDispatch** document) override;
  HRESULT STDMETHODCALLTYPE get_responseText(BSTR* text) override;
  HRESULT STDMETHODCALLTYPE get_responseBody(VARIANT* body) override;
  HRESULT STDMETHODCALLTYPE get_responseStream(VARIANT* body) override;
  HRESULT STDMETHODCALLTYPE get_readyState(LONG* state) override;
  // The handler runs on the thread that uses the object, never on the worker: it hears the worker's progress when
  // that thread next reads readyState, each new state once.
  HRESULT STDMETHODCALLTYPE put_onreadystatechange(IDispatch* handler) override;

 private:
  // A running exchange is stopped and its worker joined first.
  ~XmlHttpRequestObject() override;
  // Moves to state 0 or 1 and tells the handler.
  void Enter(LONG state);
  // Tells the handler of state unless it heard it last.
  void Notify(LONG state);
  LONG State() const;
  // The finished answer, or null with *hr saying why there is none.
  const XmlHttpAnswer* Finished(HRESULT* hr) const;
  // Cancels the exchange, joins its worker and drops it.
  void Stop();

  // 0 or 1; from send on, the exchange's progress is the state.
  LONG m_state = 0;
  LONG m_heard = 0;
  bool m_async = false;
  XmlHttpOutgoing m_outgoing;
  std::shared_ptr<XmlHttpExchange> m_exchange;
  // Runs an asynchronous exchange, holding it; joined before the exchange is dropped.
  std::thread m_worker;
  CComPtr<IDispatch> m_handler;
};

// A new XML HTTP request object asked for iid.
HRESULT CreateXmlHttpRequest(REFIID iid, void** object);
