#include "qsa/base/LogFileCipher.h"

#include <endian.h>

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace {

// PBKDF2 rounds of the encrypted log layout.
constexpr ULONGLONG kDerivationRounds = 1000;
constexpr size_t kSha1Bytes = 20;
// The most bytes handed to the hash in one call, which counts in 32 bits.
constexpr size_t kHashPieceBytes = size_t{1} << 30;

// data ^= stream, eight bytes at a time where it can.
void XorInto(BYTE* __restrict data, const BYTE* __restrict stream, size_t size) {
  size_t i = 0;
  for (; i + sizeof(uint64_t) <= size; i += sizeof(uint64_t)) {
    uint64_t word;
    uint64_t key;
    std::memcpy(&word, data + i, sizeof word);
    std::memcpy(&key, stream + i, sizeof key);
    word ^= key;
    std::memcpy(data + i, &word, sizeof word);
  }
  for (; i < size; ++i) data[i] ^= stream[i];
}

void ClearBytes(void* data, size_t size) {
  volatile BYTE* bytes = static_cast<volatile BYTE*>(data);
  while (size-- > 0) *bytes++ = 0;
}

}  // namespace

CLogFileCipher::CLogFileCipher(const BYTE* password, size_t passwordSize, const BYTE salt[kSaltBytes]) {
  m_valid = passwordSize <= kMaxPasswordBytes && (password != nullptr || passwordSize == 0) && salt != nullptr &&
            Derive(password, passwordSize, salt);
}

CLogFileCipher::~CLogFileCipher() {
  if (m_code != nullptr) BCryptDestroyHash(m_code);
  if (m_key != nullptr) BCryptDestroyKey(m_key);
  if (m_hmac != nullptr) BCryptCloseAlgorithmProvider(m_hmac, 0);
  if (m_aes != nullptr) BCryptCloseAlgorithmProvider(m_aes, 0);
  ClearBytes(m_material, sizeof m_material);
  ClearBytes(m_stream.data(), m_stream.size());
}

bool CLogFileCipher::MakeSalt(BYTE salt[kSaltBytes]) {
  return BCRYPT_SUCCESS(BCryptGenRandom(nullptr, salt, kSaltBytes, BCRYPT_USE_SYSTEM_PREFERRED_RNG));
}

bool CLogFileCipher::Derive(const BYTE* password, size_t passwordSize, const BYTE* salt) {
  static const WCHAR kEcb[] = BCRYPT_CHAIN_MODE_ECB;
  BYTE passwordCopy[kMaxPasswordBytes] = {};
  std::copy_n(password, passwordSize, passwordCopy);
  const bool ok =
      BCRYPT_SUCCESS(BCryptOpenAlgorithmProvider(&m_hmac, BCRYPT_SHA1_ALGORITHM, nullptr, BCRYPT_ALG_HANDLE_HMAC_FLAG)) &&
      BCRYPT_SUCCESS(BCryptDeriveKeyPBKDF2(m_hmac, passwordCopy, static_cast<ULONG>(passwordSize),
                                           const_cast<BYTE*>(salt), kSaltBytes, kDerivationRounds, m_material,
                                           kMaterialBytes, 0)) &&
      BCRYPT_SUCCESS(BCryptOpenAlgorithmProvider(&m_aes, BCRYPT_AES_ALGORITHM, nullptr, 0)) &&
      BCRYPT_SUCCESS(BCryptSetProperty(m_aes, BCRYPT_CHAINING_MODE,
                                       reinterpret_cast<PUCHAR>(const_cast<WCHAR*>(kEcb)), sizeof kEcb, 0)) &&
      BCRYPT_SUCCESS(BCryptGenerateSymmetricKey(m_aes, &m_key, nullptr, 0, m_material, kKeyBytes, 0)) &&
      BCRYPT_SUCCESS(BCryptCreateHash(m_hmac, &m_code, nullptr, 0, m_material + kKeyBytes, kKeyBytes, 0));
  ClearBytes(passwordCopy, sizeof passwordCopy);
  return ok;
}

// The next counter blocks, each the block number (from 1) as a little-endian number in its first eight bytes and
// zeros after it, encrypted into the stream.
bool CLogFileCipher::RefillStream(size_t wanted) {
  const size_t blocks = std::min(kBatchBlocks, (wanted + kBlockBytes - 1) / kBlockBytes);
  m_stream.resize(blocks * kBlockBytes);
  for (size_t block = 0; block < blocks; ++block) {
    const uint64_t counter = htole64(++m_counter);
    BYTE* at = m_stream.data() + block * kBlockBytes;
    std::memcpy(at, &counter, sizeof counter);
    std::memset(at + sizeof counter, 0, kBlockBytes - sizeof counter);
  }
  m_streamUsed = 0;
  ULONG written = 0;
  const ULONG size = static_cast<ULONG>(m_stream.size());
  return BCRYPT_SUCCESS(
             BCryptEncrypt(m_key, m_stream.data(), size, nullptr, nullptr, 0, m_stream.data(), size, &written, 0)) &&
         written == size;
}

bool CLogFileCipher::Crypt(BYTE* data, size_t size) {
  if (!m_valid) return false;
  while (size > 0) {
    if (m_streamUsed == m_stream.size() && !RefillStream(size)) return false;
    const size_t piece = std::min(size, m_stream.size() - m_streamUsed);
    XorInto(data, m_stream.data() + m_streamUsed, piece);
    data += piece;
    size -= piece;
    m_streamUsed += piece;
  }
  return true;
}

bool CLogFileCipher::Authenticate(const BYTE* data, size_t size) {
  while (m_valid && size > 0) {
    const ULONG piece = static_cast<ULONG>(std::min(size, kHashPieceBytes));
    if (!BCRYPT_SUCCESS(BCryptHashData(m_code, const_cast<BYTE*>(data), piece, 0))) return false;
    data += piece;
    size -= piece;
  }
  return m_valid;
}

bool CLogFileCipher::FinishCode(BYTE code[kCodeBytes]) {
  BYTE full[kSha1Bytes] = {};
  if (!m_valid || !BCRYPT_SUCCESS(BCryptFinishHash(m_code, full, sizeof full, 0))) return false;
  std::copy_n(full, kCodeBytes, code);
  return true;
}
