// Message digests (MD5, SHA-1, SHA-256), HMAC and PBKDF2 over them, AES single blocks and random bytes from the
// system's generator, for the component's digest texts, signatures, key material and encrypted files. Errors are carried in the results: an empty vector or
// false, never an exception.
#pragma once

#include <cstddef>
#include <memory>
#include <vector>

#include "platform/types/BaseTypes.h"

namespace platform {

enum class DigestAlgorithm { Md5, Sha1, Sha256 };

// The size in bytes of one digest of the algorithm (16, 20 or 32).
size_t DigestSize(DigestAlgorithm algorithm);

// One digest computed over data handed in pieces. After Final the object starts a new digest.
class MessageDigest {
 public:
  explicit MessageDigest(DigestAlgorithm algorithm);
  ~MessageDigest();
  MessageDigest(const MessageDigest&) = delete;
  MessageDigest& operator=(const MessageDigest&) = delete;

  bool Update(const void* data, size_t size);
  // The digest of everything handed in since construction or the previous Final; empty when the library failed.
  std::vector<BYTE> Final();

  // The digest of one block of data; empty when the library failed.
  static std::vector<BYTE> Of(DigestAlgorithm algorithm, const void* data, size_t size);

 private:
  struct State;
  std::unique_ptr<State> m_state;
};

// A keyed digest (RFC 2104) computed over data handed in pieces. After Final the object starts anew with the same key.
class Hmac {
 public:
  Hmac(DigestAlgorithm algorithm, const void* key, size_t keySize);
  ~Hmac();
  Hmac(const Hmac&) = delete;
  Hmac& operator=(const Hmac&) = delete;

  bool Update(const void* data, size_t size);
  // The code of everything handed in since construction or the previous Final; empty when the library failed.
  std::vector<BYTE> Final();

  static std::vector<BYTE> Of(DigestAlgorithm algorithm, const void* key, size_t keySize, const void* data,
                              size_t size);

 private:
  struct State;
  std::unique_ptr<State> m_state;
};

// PBKDF2 (RFC 2898) with HMAC over the algorithm: size bytes of key material into out; false when the library failed.
bool DeriveKeyPbkdf2(DigestAlgorithm algorithm, const void* password, size_t passwordSize, const void* salt,
                     size_t saltSize, unsigned iterations, void* out, size_t size);

// AES (FIPS 197) under one key of 16, 24 or 32 bytes, each 16-byte block encrypted on its own (ECB), for the
// counter modes that callers lay out themselves.
class AesBlockCipher {
 public:
  static constexpr size_t kBlockSize = 16;

  AesBlockCipher(const void* key, size_t keySize);
  ~AesBlockCipher();
  AesBlockCipher(const AesBlockCipher&) = delete;
  AesBlockCipher& operator=(const AesBlockCipher&) = delete;

  // False when the key size is not one of AES's or the library failed on the key.
  bool IsValid() const;
  // Encrypts size bytes, a multiple of the block size, from in to out (which may be in); false when size is not
  // such a multiple or the library failed.
  bool EncryptBlocks(const void* in, void* out, size_t size);

 private:
  struct State;
  std::unique_ptr<State> m_state;
};

// Fills the buffer from the system's cryptographic generator; false (buffer undefined) when it cannot.
bool RandomBytes(void* buffer, size_t size);

}  // namespace platform
