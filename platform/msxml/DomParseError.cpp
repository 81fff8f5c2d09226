#include "platform/com/ComObject.h"
#include "platform/msxml/DomParseErrorObject.h"

namespace {

class DomParseErrorObject final
    : public ComObject<DomParseErrorObject, Answers<IDispatch, IXMLDOMParseError>,
                       DispatchWithoutTypeInfo<IXMLDOMParseError>> {
 public:
  DomParseErrorObject(bool failed, ParseFailure failure, std::u16string url)
      : m_failed(failed), m_failure(std::move(failure)), m_url(std::move(url)) {}

  HRESULT STDMETHODCALLTYPE get_errorCode(LONG* code) override { return Number(m_failure.code, code); }
  HRESULT STDMETHODCALLTYPE get_url(BSTR* url) override { return Text(m_url, url); }
  HRESULT STDMETHODCALLTYPE get_reason(BSTR* reason) override { return Text(m_failure.reason, reason); }
  HRESULT STDMETHODCALLTYPE get_srcText(BSTR* text) override { return Text(m_failure.srcText, text); }
  HRESULT STDMETHODCALLTYPE get_line(LONG* line) override { return Number(m_failure.line, line); }
  HRESULT STDMETHODCALLTYPE get_linepos(LONG* position) override { return Number(m_failure.linepos, position); }
  HRESULT STDMETHODCALLTYPE get_filepos(LONG* position) override { return Number(m_failure.filepos, position); }

 private:
  HRESULT Number(LONG value, LONG* out) const {
    if (out == nullptr) return E_INVALIDARG;
    *out = m_failed ? value : 0;
    return m_failed ? S_OK : S_FALSE;
  }
  HRESULT Text(const std::u16string& value, BSTR* out) const {
    if (out == nullptr) return E_INVALIDARG;
    *out = nullptr;
    if (!m_failed) return S_FALSE;
    *out = BstrFromView(value);
    return *out == nullptr ? E_OUTOFMEMORY : S_OK;
  }

  bool m_failed;
  ParseFailure m_failure;
  std::u16string m_url;
};

}  // namespace

HRESULT MakeParseError(bool failed, const ParseFailure& failure, const std::u16string& url, IXMLDOMParseError** error) {
  if (error == nullptr) return E_INVALIDARG;
  *error = new DomParseErrorObject(failed, failure, url);
  return S_OK;
}
