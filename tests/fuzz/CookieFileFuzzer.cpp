// Cookie files as they come from a profile folder: any bytes are read or refused without a crash, a file that is
// read holds only cookies a jar can take, and writing those cookies out gives a file that reads back the same.
#include <cstdint>

#include "FuzzInput.h"
#include "platform/inet/CookieFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using platform::inet::CookieJar;
  const std::optional<std::vector<CookieJar::Cookie>> cookies =
      platform::inet::ParseCookieFile(fuzz::Bytes(data, size));
  if (!cookies) return 0;
  for (const CookieJar::Cookie& cookie : *cookies) {
    FUZZ_CHECK(!cookie.name.empty() && !cookie.path.empty() && cookie.path.front() == '/' && cookie.expires);
    FUZZ_CHECK(cookie.name.size() + cookie.value.size() <= CookieJar::kMaxCookieBytes);
  }
  const std::optional<std::vector<CookieJar::Cookie>> again =
      platform::inet::ParseCookieFile(platform::inet::FormatCookieFile(*cookies));
  FUZZ_CHECK(again && again->size() == cookies->size());
  for (size_t i = 0; i < cookies->size(); ++i) {
    const CookieJar::Cookie& a = (*cookies)[i];
    const CookieJar::Cookie& b = (*again)[i];
    FUZZ_CHECK(a.name == b.name && a.value == b.value && a.domain == b.domain && a.path == b.path &&
               a.hostOnly == b.hostOnly && a.secure == b.secure && a.httpOnly == b.httpOnly && a.expires == b.expires);
  }
  CookieJar jar;
  jar.Restore(*cookies);
  jar.PersistentCookies();
  return 0;
}
