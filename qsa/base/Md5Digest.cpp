#include "qsa/base/Md5Digest.h"

#include <cstring>
#include <limits>

#include "platform/system/WinCrypt.h"

namespace {

// An MD5 hash object of the default provider, both released when it goes.
class Md5Hash {
 public:
  Md5Hash() {
    if (CryptAcquireContextW(&m_provider, nullptr, nullptr, PROV_RSA_FULL, CRYPT_VERIFYCONTEXT) &&
        !CryptCreateHash(m_provider, CALG_MD5, 0, 0, &m_hash)) {
      m_hash = 0;
    }
  }
  ~Md5Hash() {
    if (m_hash != 0) CryptDestroyHash(m_hash);
    if (m_provider != 0) CryptReleaseContext(m_provider, 0);
  }
  Md5Hash(const Md5Hash&) = delete;
  Md5Hash& operator=(const Md5Hash&) = delete;

  // The digest of the bytes into value; false, value unchanged, when the provider failed.
  bool Digest(const char* bytes, size_t size, BYTE value[kMd5DigestBytes]) const {
    BYTE result[kMd5DigestBytes];
    DWORD length = kMd5DigestBytes;
    if (m_hash == 0 || size > std::numeric_limits<DWORD>::max() ||
        !CryptHashData(m_hash, reinterpret_cast<const BYTE*>(bytes), static_cast<DWORD>(size), 0) ||
        !CryptGetHashParam(m_hash, HP_HASHVAL, result, &length, 0) || length != kMd5DigestBytes) {
      return false;
    }
    std::memcpy(value, result, kMd5DigestBytes);
    return true;
  }

 private:
  HCRYPTPROV m_provider = 0;
  HCRYPTHASH m_hash = 0;
};

}  // namespace

BOOL Md5Digest(LPCSTR text, BYTE digest[kMd5DigestBytes]) {
  if (text == nullptr || *text == '\0' || digest == nullptr) return FALSE;
  return Md5Hash().Digest(text, std::strlen(text), digest) ? TRUE : FALSE;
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
