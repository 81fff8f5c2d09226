// The album service's engage response as the central object reads it into the first page's address: either a
// service error raised with E_FAIL, or the page address with each "#" replaced by a token of 32 lower-case
// hexadecimal digits.
#include <cstdint>

#include "FuzzDocument.h"
#include "FuzzInput.h"
#include "platform/msxml/Msxml.h"
#include "qsa/base/RkQsaException.h"
#include "qsa/core/RkQsa.h"
#include "qsa/transport/XmlHelperRead.h"

namespace {

bool IsToken(const CString& text, int at) {
  for (int i = at; i < at + 32; ++i) {
    if (i >= text.GetLength()) return false;
    const WCHAR c = text[i];
    if (!((c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f'))) return false;
  }
  return true;
}

// The page address is the given one with every "#" in it replaced by the same token.
void CheckPage(const CString& address, const CString& page) {
  int at = 0;
  for (int i = 0; i < address.GetLength(); ++i) {
    if (address[i] == u'#') {
      FUZZ_CHECK(IsToken(page, at));
      at += 32;
    } else {
      FUZZ_CHECK(at < page.GetLength() && page[at] == address[i]);
      ++at;
    }
  }
  FUZZ_CHECK(at == page.GetLength());
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  CoInitialize(nullptr);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static CRkQsa2* const object = new CRkQsa2(nullptr);
  CComPtr<IXMLDOMDocument2> document = fuzz::PreparedDocument();
  VARIANT_BOOL loaded = VARIANT_FALSE;
  document->loadXML(CComBSTR(fuzz::WideText(fuzz::Bytes(data, size))), &loaded);
  if (loaded != VARIANT_TRUE) return 0;
  CString page;
  try {
    object->QSA_HandleEngageResponse(page, document);
  } catch (CException* error) {
    const auto* raised = dynamic_cast<CRkQsaException*>(error);
    FUZZ_CHECK(raised != nullptr && raised->m_hr == E_FAIL);
    error->Delete();
    return 0;
  }
  CheckPage(XmlGetXPathText(document, u"zem/response/url/@value", u""), page);
  return 0;
}
