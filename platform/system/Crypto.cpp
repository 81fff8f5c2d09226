#include "platform/system/Crypto.h"

#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/params.h>
#include <openssl/rand.h>

#include <climits>

namespace platform {

namespace {

const char* DigestName(DigestAlgorithm algorithm) {
  switch (algorithm) {
    case DigestAlgorithm::Md5:
      return "MD5";
    case DigestAlgorithm::Sha1:
      return "SHA1";
    case DigestAlgorithm::Sha256:
      return "SHA256";
  }
  return "SHA256";
}

const EVP_MD* DigestOf(DigestAlgorithm algorithm) {
  switch (algorithm) {
    case DigestAlgorithm::Md5:
      return EVP_md5();
    case DigestAlgorithm::Sha1:
      return EVP_sha1();
    case DigestAlgorithm::Sha256:
      return EVP_sha256();
  }
  return EVP_sha256();
}

// A key of length 0 still needs an address: a null key asks the library to reuse a key that was never set.
const unsigned char kNoKey = 0;

}  // namespace

size_t DigestSize(DigestAlgorithm algorithm) { return static_cast<size_t>(EVP_MD_get_size(DigestOf(algorithm))); }

struct MessageDigest::State {
  const EVP_MD* md;
  std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx{EVP_MD_CTX_new(), &EVP_MD_CTX_free};
  // The digest under way cannot be finished correctly: the library failed on it.
  bool spoiled = false;

  void Start() { spoiled = ctx == nullptr || EVP_DigestInit_ex(ctx.get(), md, nullptr) != 1; }
};

MessageDigest::MessageDigest(DigestAlgorithm algorithm) : m_state(new State{DigestOf(algorithm)}) { m_state->Start(); }

MessageDigest::~MessageDigest() = default;

bool MessageDigest::Update(const void* data, size_t size) {
  if (!m_state->spoiled && size > 0) m_state->spoiled = EVP_DigestUpdate(m_state->ctx.get(), data, size) != 1;
  return !m_state->spoiled;
}

std::vector<BYTE> MessageDigest::Final() {
  std::vector<BYTE> digest(EVP_MAX_MD_SIZE);
  unsigned int length = 0;
  const bool ok = !m_state->spoiled && EVP_DigestFinal_ex(m_state->ctx.get(), digest.data(), &length) == 1;
  digest.resize(ok ? length : 0);
  m_state->Start();
  return digest;
}

std::vector<BYTE> MessageDigest::Of(DigestAlgorithm algorithm, const void* data, size_t size) {
  MessageDigest digest(algorithm);
  if (!digest.Update(data, size)) return {};
  return digest.Final();
}

struct Hmac::State {
  std::unique_ptr<EVP_MAC, decltype(&EVP_MAC_free)> mac{EVP_MAC_fetch(nullptr, "HMAC", nullptr), &EVP_MAC_free};
  std::unique_ptr<EVP_MAC_CTX, decltype(&EVP_MAC_CTX_free)> ctx{nullptr, &EVP_MAC_CTX_free};
  // The code under way cannot be finished correctly: the library failed on it (or on the key).
  bool spoiled = false;

  // A null key starts anew with the digest and key set before.
  void Start(const char* digestName, const void* key, size_t keySize) {
    OSSL_PARAM params[] = {OSSL_PARAM_construct_utf8_string(OSSL_MAC_PARAM_DIGEST, const_cast<char*>(digestName), 0),
                           OSSL_PARAM_construct_end()};
    spoiled = ctx == nullptr ||
              EVP_MAC_init(ctx.get(), static_cast<const unsigned char*>(key), keySize, key ? params : nullptr) != 1;
  }
};

Hmac::Hmac(DigestAlgorithm algorithm, const void* key, size_t keySize) : m_state(new State) {
  if (m_state->mac != nullptr) m_state->ctx.reset(EVP_MAC_CTX_new(m_state->mac.get()));
  m_state->Start(DigestName(algorithm), keySize > 0 && key != nullptr ? key : &kNoKey, keySize);
}

Hmac::~Hmac() = default;

bool Hmac::Update(const void* data, size_t size) {
  if (!m_state->spoiled && size > 0) {
    m_state->spoiled = EVP_MAC_update(m_state->ctx.get(), static_cast<const unsigned char*>(data), size) != 1;
  }
  return !m_state->spoiled;
}

std::vector<BYTE> Hmac::Final() {
  std::vector<BYTE> code(EVP_MAX_MD_SIZE);
  size_t length = 0;
  const bool ok = !m_state->spoiled && EVP_MAC_final(m_state->ctx.get(), code.data(), &length, code.size()) == 1;
  code.resize(ok ? length : 0);
  m_state->Start(nullptr, nullptr, 0);
  return code;
}

std::vector<BYTE> Hmac::Of(DigestAlgorithm algorithm, const void* key, size_t keySize, const void* data, size_t size) {
  Hmac hmac(algorithm, key, keySize);
  if (!hmac.Update(data, size)) return {};
  return hmac.Final();
}

bool DeriveKeyPbkdf2(DigestAlgorithm algorithm, const void* password, size_t passwordSize, const void* salt,
                     size_t saltSize, unsigned iterations, void* out, size_t size) {
  if (iterations == 0 || iterations > static_cast<unsigned>(INT_MAX) || passwordSize > static_cast<size_t>(INT_MAX) ||
      saltSize > static_cast<size_t>(INT_MAX) || size > static_cast<size_t>(INT_MAX)) {
    return false;
  }
  const char* passwordBytes = passwordSize > 0 ? static_cast<const char*>(password) : "";
  const auto* saltBytes = saltSize > 0 ? static_cast<const unsigned char*>(salt) : &kNoKey;
  return PKCS5_PBKDF2_HMAC(passwordBytes, static_cast<int>(passwordSize), saltBytes, static_cast<int>(saltSize),
                           static_cast<int>(iterations), DigestOf(algorithm), static_cast<int>(size),
                           static_cast<unsigned char*>(out)) == 1;
}

struct AesBlockCipher::State {
  std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> ctx{EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free};
  bool valid = false;
};

namespace {

const EVP_CIPHER* AesEcbOf(size_t keySize) {
  switch (keySize) {
    case 16:
      return EVP_aes_128_ecb();
    case 24:
      return EVP_aes_192_ecb();
    case 32:
      return EVP_aes_256_ecb();
    default:
      return nullptr;
  }
}

}  // namespace

AesBlockCipher::AesBlockCipher(const void* key, size_t keySize) : m_state(new State) {
  const EVP_CIPHER* cipher = AesEcbOf(keySize);
  m_state->valid = cipher != nullptr && key != nullptr && m_state->ctx != nullptr &&
                   EVP_EncryptInit_ex(m_state->ctx.get(), cipher, nullptr, static_cast<const unsigned char*>(key),
                                      nullptr) == 1 &&
                   EVP_CIPHER_CTX_set_padding(m_state->ctx.get(), 0) == 1;
}

AesBlockCipher::~AesBlockCipher() = default;

bool AesBlockCipher::IsValid() const { return m_state->valid; }

bool AesBlockCipher::EncryptBlocks(const void* in, void* out, size_t size) {
  if (!m_state->valid || size % kBlockSize != 0) return false;
  const auto* from = static_cast<const unsigned char*>(in);
  auto* to = static_cast<unsigned char*>(out);
  // The library counts in int; a block-sized piece below INT_MAX keeps every call whole.
  constexpr size_t kPiece = (static_cast<size_t>(INT_MAX) / kBlockSize) * kBlockSize;
  while (size > 0) {
    const size_t piece = size > kPiece ? kPiece : size;
    int written = 0;
    if (EVP_EncryptUpdate(m_state->ctx.get(), to, &written, from, static_cast<int>(piece)) != 1 ||
        written != static_cast<int>(piece)) {
      return false;
    }
    from += piece;
    to += piece;
    size -= piece;
  }
  return true;
}

bool RandomBytes(void* buffer, size_t size) {
  auto* bytes = static_cast<unsigned char*>(buffer);
  while (size > 0) {
    const int piece = size > static_cast<size_t>(INT_MAX) ? INT_MAX : static_cast<int>(size);
    if (RAND_bytes(bytes, piece) != 1) return false;
    bytes += piece;
    size -= static_cast<size_t>(piece);
  }
  return true;
}

}  // namespace platform
