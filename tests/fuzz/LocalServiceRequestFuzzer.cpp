// Request documents as the local album service reads them off the wire: either a request tree with a positive
// id, a version and the `request` element, or one of the document errors; ids inside read as numbers or refused.
#include <cstdint>

#include "FuzzInput.h"
#include "localservice/ServiceFault.h"
#include "localservice/XmlRequest.h"

namespace {

void ReadIds(const localservice::XmlElement& element, int depth) {
  FUZZ_CHECK(depth <= localservice::kMaxRequestDepth + 1);
  try {
    localservice::ParseId(element.Attribute("id"));
  } catch (const localservice::ServiceFault& fault) {
    FUZZ_CHECK(fault.Id() == localservice::kParameterError);
  }
  for (const localservice::XmlElement& child : element.children) ReadIds(child, depth + 1);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  try {
    const localservice::XmlRequest request = localservice::ParseXmlRequest(fuzz::Bytes(data, size));
    FUZZ_CHECK(request.id > 0);
    FUZZ_CHECK(request.request.name == "request");
    ReadIds(request.request, 1);
  } catch (const localservice::ServiceFault& fault) {
    FUZZ_CHECK(fault.Id() == localservice::kUnreadableDocument || fault.Id() == localservice::kBadDocumentStructure);
  }
  return 0;
}
