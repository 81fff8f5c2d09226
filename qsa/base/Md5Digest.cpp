#include "qsa/base/Md5Digest.h"

#include <cstring>
#include <vector>

#include "platform/system/Crypto.h"

BOOL Md5Digest(LPCSTR text, BYTE digest[kMd5DigestBytes]) {
  if (text == nullptr || *text == '\0' || digest == nullptr) return FALSE;
  const std::vector<BYTE> result = platform::MessageDigest::Of(platform::DigestAlgorithm::Md5, text, std::strlen(text));
  if (result.size() != kMd5DigestBytes) return FALSE;
  std::memcpy(digest, result.data(), kMd5DigestBytes);
  return TRUE;
}

BOOL Md5DigestToHex(const BYTE digest[kMd5DigestBytes], LPSTR out, int outSize) {
  static const char kDigits[] = "0123456789abcdef";
  if (digest == nullptr || out == nullptr || outSize < kMd5HexBufferChars) return FALSE;
  for (int i = 0; i < kMd5DigestBytes; ++i) {
    out[2 * i] = kDigits[digest[i] >> 4];
    out[2 * i + 1] = kDigits[digest[i] & 0x0F];
  }
  out[2 * kMd5DigestBytes] = '\0';
  return TRUE;
}
