// The names and sizes the central object tells a host of the answers its browser window catches, read from the
// answer's address: a name is one base-name component, a size is never negative, and a services page name that is
// taken stays inside its folder.
#include <cstdint>

#include "FuzzInput.h"
#include "qsa/core/RkQsa.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::u16string text = fuzz::TerminatedText(fuzz::Bytes(data, size));
  const CString address(text.c_str());
  const CString name = CRkQsa::UrlFileName(address);
  FUZZ_CHECK(name.Find(u'\\') < 0 && name.Find(u'/') < 0);
  FUZZ_CHECK(name != u"." && name != u"..");
  FUZZ_CHECK(CRkQsa::UrlSizeParameter(address) >= 0);
  if (CRkQsa::IsServicesPageName(address)) {
    FUZZ_CHECK(address.Find(u"..") < 0 && address.Find(u'\\') < 0 && address.Find(u'/') < 0 && address.Find(u':') < 0);
  }
  return 0;
}
