// Album page bodies as the page dialog reads them: the command block found and decoded, its bytes loaded as an XML
// document and the commands read; the caps hold for every input.
#include <cstdint>

#include "FuzzDocument.h"
#include "FuzzInput.h"
#include "qsa/base/RkQsaException.h"
#include "qsa/dialogs/RkPageCommandBlock.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  CoInitialize(nullptr);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::u16string body = fuzz::WideText(fuzz::Bytes(data, size));
  try {
    std::vector<BYTE> bytes;
    if (!DecodePageCommandBlock(body, bytes)) return 0;
    if (bytes.size() > kMaxPageCommandBytes) std::abort();
    CComPtr<IXMLDOMDocument2> document = fuzz::PreparedDocument();
    CComPtr<IStream> stream;
    if (CreateStreamOnHGlobal(nullptr, TRUE, &stream) != S_OK) std::abort();
    ULONG written = 0;
    stream->Write(bytes.data(), static_cast<ULONG>(bytes.size()), &written);
    LARGE_INTEGER start{};
    stream->Seek(start, STREAM_SEEK_SET, nullptr);
    VARIANT_BOOL loaded = VARIANT_FALSE;
    document->load(CComVariant(static_cast<IUnknown*>(stream.p)), &loaded);
    if (loaded != VARIANT_TRUE) return 0;
    if (ReadPageCommands(document).size() > kMaxPageCommands) std::abort();
  } catch (CRkQsaException* error) {
    error->Delete();
  }
  return 0;
}
