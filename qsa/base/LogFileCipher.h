// The keys of one encrypted log file, derived from the password and the file's salt, with the counter-mode
// encryption of its data and the authentication code over the encrypted bytes. The key material is cleared when the
// object goes.
#pragma once

#include <cstddef>
#include <vector>

#include "platform/system/CryptoNg.h"
#include "platform/types/BaseTypes.h"

class CLogFileCipher {
 public:
  static constexpr size_t kSaltBytes = 16;
  static constexpr size_t kVerifierBytes = 2;
  static constexpr size_t kCodeBytes = 10;
  static constexpr size_t kMaxPasswordBytes = 128;

  // Derives the keys; IsValid tells whether that worked (a password over kMaxPasswordBytes does not).
  CLogFileCipher(const BYTE* password, size_t passwordSize, const BYTE salt[kSaltBytes]);
  ~CLogFileCipher();
  CLogFileCipher(const CLogFileCipher&) = delete;
  CLogFileCipher& operator=(const CLogFileCipher&) = delete;

  // Fills a salt from the system's strong generator.
  static bool MakeSalt(BYTE salt[kSaltBytes]);

  bool IsValid() const { return m_valid; }
  // The password verification value the keys give.
  const BYTE* Verifier() const { return m_material + kVerifierOffset; }
  // Encrypts or decrypts the bytes in place; the counter stream goes on from the previous call.
  bool Crypt(BYTE* data, size_t size);
  // Adds encrypted bytes to the authentication code.
  bool Authenticate(const BYTE* data, size_t size);
  // The first kCodeBytes of the authentication code of everything added.
  bool FinishCode(BYTE code[kCodeBytes]);

 private:
  static constexpr size_t kKeyBytes = 32;
  static constexpr size_t kVerifierOffset = 2 * kKeyBytes;
  static constexpr size_t kMaterialBytes = kVerifierOffset + kVerifierBytes;
  static constexpr size_t kBlockBytes = 16;
  // Counter blocks encrypted at once: the stream is made a batch at a time.
  static constexpr size_t kBatchBlocks = 4096;

  bool Derive(const BYTE* password, size_t passwordSize, const BYTE* salt);
  bool RefillStream(size_t wanted);

  BCRYPT_ALG_HANDLE m_aes = nullptr;
  BCRYPT_ALG_HANDLE m_hmac = nullptr;
  BCRYPT_KEY_HANDLE m_key = nullptr;
  BCRYPT_HASH_HANDLE m_code = nullptr;
  BYTE m_material[kMaterialBytes] = {};
  bool m_valid = false;
  ULONGLONG m_counter = 0;
  std::vector<BYTE> m_stream;  // encrypted counter blocks, used from m_streamUsed on
  size_t m_streamUsed = 0;
};
