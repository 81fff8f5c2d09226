// Base64 both ways: any bytes encode into exactly the documented room and decode back to themselves; any text
// decodes into the room GetDecodedLength names, and a smaller maximum is refused without a write.
#include <cstdint>
#include <cstring>
#include <memory>

#include "FuzzInput.h"
#include "qsa/base/Base64Coder.h"

namespace {

void RoundTrip(const BYTE* data, int length) {
  const int room = 4 * ((length + 2) / 3) + 2 * (length / CBase64Coder::kBytesPerLine) + 1;
  // Buffers of exactly their size, so a write past the end is caught.
  const auto encoded = std::make_unique<char[]>(static_cast<size_t>(room));
  const int written = CBase64Coder::Encode(data, encoded.get(), length);
  FUZZ_CHECK(written >= 1 && written <= room && encoded[static_cast<size_t>(written) - 1] == '\0');
  FUZZ_CHECK(static_cast<int>(std::strlen(encoded.get())) == written - 1);
  FUZZ_CHECK(CBase64Coder::GetDecodedLength(encoded.get()) == length);
  const auto decoded = std::make_unique<BYTE[]>(static_cast<size_t>(length) + 1);
  FUZZ_CHECK(CBase64Coder::Decode(encoded.get(), decoded.get(), length) == length);
  FUZZ_CHECK(std::memcmp(decoded.get(), data, static_cast<size_t>(length)) == 0);
}

void DecodeText(const char* text) {
  const int length = CBase64Coder::GetDecodedLength(text);
  FUZZ_CHECK(length >= 0);
  const auto out = std::make_unique<BYTE[]>(static_cast<size_t>(length) + 1);
  FUZZ_CHECK(CBase64Coder::Decode(text, out.get(), length) == length);
  if (length > 0) FUZZ_CHECK(CBase64Coder::Decode(text, out.get(), length - 1) == CBase64Coder::kDecodeOverflow);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  RoundTrip(data, static_cast<int>(size));
  const std::string text(fuzz::Bytes(data, size));
  DecodeText(text.c_str());
  return 0;
}
