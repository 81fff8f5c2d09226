// Picture files of an album folder: qsa-host's reader of JPEG frame headers.
#include <cstdint>
#include <vector>

#include "FuzzInput.h"
#include "host/HostAlbums.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::vector<unsigned char> bytes(data, data + size);
  const auto pixels = qsahost::JpegSizeOf(bytes);
  if (pixels) {
    // Sizes are two bytes of a frame header that lies inside the input.
    FUZZ_CHECK(pixels->first >= 0 && pixels->first <= 0xFFFF && pixels->second >= 0 && pixels->second <= 0xFFFF);
    FUZZ_CHECK(size >= 11);
  }
  return 0;
}
