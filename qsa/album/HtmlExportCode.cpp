#include "qsa/album/HtmlExportCode.h"

#include <vector>

#include "qsa/base/AnsiBuffer.h"
#include "qsa/base/Base64Coder.h"

HRESULT DecodeHtmlExportCode(const CString& code, CString& text) {
  if (code.IsEmpty()) return E_FAIL;
  CAnsiBuffer ansi;
  ansi.Assign(code.GetString());
  if (ansi.Get() == nullptr) return E_FAIL;
  const int length = CBase64Coder::GetDecodedLength(ansi);
  if (length < 0) return E_FAIL;
  // One zero byte more than the code decodes to, so the bytes read as a terminated text.
  std::vector<BYTE> bytes(static_cast<size_t>(length) + 1, 0);
  if (CBase64Coder::Decode(ansi, bytes.data(), length) < 0) return E_FAIL;
  text = CString(reinterpret_cast<const char*>(bytes.data()));
  return S_OK;
}
