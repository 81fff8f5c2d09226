// Upload bodies as the local album service reads them: the first line of the input is the boundary, the rest the
// body, fed in pieces whose sizes come from the body itself; the bytes handed out never exceed what came in and
// parts start only with a name.
#include <cstdint>

#include "FuzzInput.h"
#include "localservice/MultipartReader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view boundary;
  const std::string_view body = fuzz::SplitFirst(fuzz::Bytes(data, size), '\n', &boundary);
  if (boundary.empty() || boundary.size() > localservice::MultipartReader::kMaxBoundary) return 0;
  size_t handedOut = 0;
  bool inPart = false;
  localservice::MultipartReader reader(
      std::string(boundary),
      [&](const std::string&, const std::string&) {
        inPart = true;
        return true;
      },
      [&](const char*, size_t length) {
        FUZZ_CHECK(inPart);
        handedOut += length;
        return true;
      });
  for (size_t at = 0; at < body.size();) {
    const size_t piece = 1 + static_cast<unsigned char>(body[at]) % 64;
    const std::string_view chunk = body.substr(at, piece);
    if (!reader.Feed(chunk.data(), chunk.size())) break;
    at += chunk.size();
  }
  FUZZ_CHECK(handedOut <= body.size());
  return 0;
}
