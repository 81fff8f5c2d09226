// The next-generation cryptography calls against published test vectors, and their refusals.
#include "platform/system/CryptoNg.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::string Hex(const BYTE* data, size_t size) {
  static const char kDigits[] = "0123456789abcdef";
  std::string text;
  for (size_t i = 0; i < size; ++i) {
    text += kDigits[data[i] >> 4];
    text += kDigits[data[i] & 0x0F];
  }
  return text;
}

PUCHAR Bytes(const char* text) { return reinterpret_cast<PUCHAR>(const_cast<char*>(text)); }

// An algorithm provider closed when the test is done.
class Provider {
 public:
  Provider(LPCWSTR id, ULONG flags) { m_status = BCryptOpenAlgorithmProvider(&m_handle, id, nullptr, flags); }
  ~Provider() {
    if (m_handle != nullptr) BCryptCloseAlgorithmProvider(m_handle, 0);
  }
  NTSTATUS Status() const { return m_status; }
  BCRYPT_ALG_HANDLE Get() const { return m_handle; }

 private:
  BCRYPT_ALG_HANDLE m_handle = nullptr;
  NTSTATUS m_status;
};

NTSTATUS SetEcb(BCRYPT_ALG_HANDLE aes) {
  static const WCHAR kEcb[] = BCRYPT_CHAIN_MODE_ECB;
  return BCryptSetProperty(aes, BCRYPT_CHAINING_MODE, reinterpret_cast<PUCHAR>(const_cast<WCHAR*>(kEcb)), sizeof kEcb,
                           0);
}

TEST(CryptoNg, Pbkdf2HmacSha1MatchesTheRfc6070Vectors) {
  const Provider hmac(BCRYPT_SHA1_ALGORITHM, BCRYPT_ALG_HANDLE_HMAC_FLAG);
  ASSERT_EQ(hmac.Status(), STATUS_SUCCESS);
  struct Case {
    ULONGLONG iterations;
    const char* expected;
  };
  for (const Case& c : {Case{1, "0c60c80f961f0e71f3a9b524af6012062fe037a6"},
                        Case{2, "ea6c014dc72d6f8ccd1ed92ace1d41f0d8de8957"},
                        Case{4096, "4b007901b765489abead49d926f721d065a429c1"}}) {
    BYTE key[20] = {};
    ASSERT_EQ(BCryptDeriveKeyPBKDF2(hmac.Get(), Bytes("password"), 8, Bytes("salt"), 4, c.iterations, key, sizeof key,
                                    0),
              STATUS_SUCCESS);
    EXPECT_EQ(Hex(key, sizeof key), c.expected) << c.iterations;
  }
  BYTE key[20];
  EXPECT_EQ(BCryptDeriveKeyPBKDF2(hmac.Get(), Bytes("p"), 1, Bytes("s"), 1, 0, key, sizeof key, 0),
            STATUS_INVALID_PARAMETER);
  const Provider sha1(BCRYPT_SHA1_ALGORITHM, 0);
  EXPECT_EQ(BCryptDeriveKeyPBKDF2(sha1.Get(), Bytes("p"), 1, Bytes("s"), 1, 1, key, sizeof key, 0),
            STATUS_INVALID_HANDLE);
}

TEST(CryptoNg, Aes256EcbMatchesTheFips197Vector) {
  const Provider aes(BCRYPT_AES_ALGORITHM, 0);
  ASSERT_EQ(SetEcb(aes.Get()), STATUS_SUCCESS);
  BYTE secret[32];
  for (int i = 0; i < 32; ++i) secret[i] = static_cast<BYTE>(i);
  BCRYPT_KEY_HANDLE key = nullptr;
  ASSERT_EQ(BCryptGenerateSymmetricKey(aes.Get(), &key, nullptr, 0, secret, sizeof secret, 0), STATUS_SUCCESS);
  BYTE blocks[32];
  for (int i = 0; i < 16; ++i) blocks[i] = blocks[16 + i] = static_cast<BYTE>(0x11 * i);
  ULONG written = 0;
  ASSERT_EQ(BCryptEncrypt(key, blocks, sizeof blocks, nullptr, nullptr, 0, blocks, sizeof blocks, &written, 0),
            STATUS_SUCCESS);
  EXPECT_EQ(written, 32u);
  EXPECT_EQ(Hex(blocks, 16), "8ea2b7ca516745bfeafc49904b496089");
  EXPECT_EQ(Hex(blocks + 16, 16), "8ea2b7ca516745bfeafc49904b496089");
  EXPECT_EQ(BCryptEncrypt(key, blocks, 15, nullptr, nullptr, 0, blocks, sizeof blocks, &written, 0),
            STATUS_INVALID_BUFFER_SIZE);
  EXPECT_EQ(BCryptEncrypt(key, blocks, 32, nullptr, nullptr, 0, blocks, 16, &written, 0), STATUS_BUFFER_TOO_SMALL);
  EXPECT_EQ(BCryptDestroyKey(key), STATUS_SUCCESS);
  EXPECT_EQ(BCryptEncrypt(key, blocks, 16, nullptr, nullptr, 0, blocks, 16, &written, 0), STATUS_INVALID_HANDLE);
  EXPECT_EQ(BCryptDestroyKey(key), STATUS_INVALID_HANDLE);
}

TEST(CryptoNg, AesKeysNeedTheEcbModeAndAnAesSize) {
  const Provider aes(BCRYPT_AES_ALGORITHM, 0);
  BYTE secret[33] = {};
  BCRYPT_KEY_HANDLE key = nullptr;
  EXPECT_EQ(BCryptGenerateSymmetricKey(aes.Get(), &key, nullptr, 0, secret, 32, 0), STATUS_NOT_SUPPORTED);
  const WCHAR cbc[] = u"ChainingModeCBC";
  EXPECT_EQ(BCryptSetProperty(aes.Get(), BCRYPT_CHAINING_MODE, reinterpret_cast<PUCHAR>(const_cast<WCHAR*>(cbc)),
                              sizeof cbc, 0),
            STATUS_NOT_SUPPORTED);
  ASSERT_EQ(SetEcb(aes.Get()), STATUS_SUCCESS);
  EXPECT_EQ(BCryptGenerateSymmetricKey(aes.Get(), &key, nullptr, 0, secret, 33, 0), STATUS_INVALID_PARAMETER);
  EXPECT_EQ(key, nullptr);
  for (const ULONG size : {16u, 24u, 32u}) {
    ASSERT_EQ(BCryptGenerateSymmetricKey(aes.Get(), &key, nullptr, 0, secret, size, 0), STATUS_SUCCESS) << size;
    EXPECT_EQ(BCryptDestroyKey(key), STATUS_SUCCESS);
  }
}

TEST(CryptoNg, Sha1AndHmacSha1MatchTheirVectors) {
  const Provider sha1(BCRYPT_SHA1_ALGORITHM, 0);
  BCRYPT_HASH_HANDLE hash = nullptr;
  ASSERT_EQ(BCryptCreateHash(sha1.Get(), &hash, nullptr, 0, nullptr, 0, 0), STATUS_SUCCESS);
  ASSERT_EQ(BCryptHashData(hash, Bytes("a"), 1, 0), STATUS_SUCCESS);
  ASSERT_EQ(BCryptHashData(hash, Bytes("bc"), 2, 0), STATUS_SUCCESS);
  BYTE value[20];
  ASSERT_EQ(BCryptFinishHash(hash, value, sizeof value, 0), STATUS_SUCCESS);
  EXPECT_EQ(Hex(value, sizeof value), "a9993e364706816aba3e25717850c26c9cd0d89d");
  EXPECT_EQ(BCryptFinishHash(hash, value, sizeof value, 0), STATUS_INVALID_HANDLE);
  EXPECT_EQ(BCryptHashData(hash, Bytes("a"), 1, 0), STATUS_INVALID_HANDLE);
  EXPECT_EQ(BCryptDestroyHash(hash), STATUS_SUCCESS);

  const Provider hmac(BCRYPT_SHA1_ALGORITHM, BCRYPT_ALG_HANDLE_HMAC_FLAG);
  ASSERT_EQ(BCryptCreateHash(hmac.Get(), &hash, nullptr, 0, Bytes("Jefe"), 4, 0), STATUS_SUCCESS);
  ASSERT_EQ(BCryptHashData(hash, Bytes("what do ya want for nothing?"), 28, 0), STATUS_SUCCESS);
  EXPECT_EQ(BCryptFinishHash(hash, value, 16, 0), STATUS_INVALID_PARAMETER);
  ASSERT_EQ(BCryptFinishHash(hash, value, sizeof value, 0), STATUS_SUCCESS);
  EXPECT_EQ(Hex(value, sizeof value), "effcdf6ae5eb2fa2d27416d5f184df9c259a7c79");
  EXPECT_EQ(BCryptDestroyHash(hash), STATUS_SUCCESS);
}

TEST(CryptoNg, RandomBytesFromTheSystemOrAnRngProvider) {
  BYTE first[32] = {};
  BYTE second[32] = {};
  ASSERT_EQ(BCryptGenRandom(nullptr, first, sizeof first, BCRYPT_USE_SYSTEM_PREFERRED_RNG), STATUS_SUCCESS);
  const Provider rng(BCRYPT_RNG_ALGORITHM, 0);
  ASSERT_EQ(BCryptGenRandom(rng.Get(), second, sizeof second, 0), STATUS_SUCCESS);
  EXPECT_NE(Hex(first, sizeof first), Hex(second, sizeof second));
  EXPECT_EQ(BCryptGenRandom(nullptr, first, sizeof first, 0), STATUS_INVALID_PARAMETER);
  const Provider aes(BCRYPT_AES_ALGORITHM, 0);
  EXPECT_EQ(BCryptGenRandom(aes.Get(), first, sizeof first, 0), STATUS_INVALID_HANDLE);
}

TEST(CryptoNg, UnknownAlgorithmsAndHandlesAreRefused) {
  BCRYPT_ALG_HANDLE handle = reinterpret_cast<BCRYPT_ALG_HANDLE>(1);
  EXPECT_EQ(BCryptOpenAlgorithmProvider(&handle, u"MD4", nullptr, 0), STATUS_NOT_FOUND);
  EXPECT_EQ(handle, nullptr);
  EXPECT_EQ(BCryptOpenAlgorithmProvider(&handle, BCRYPT_AES_ALGORITHM, u"Other Provider", 0), STATUS_NOT_FOUND);
  EXPECT_EQ(BCryptOpenAlgorithmProvider(&handle, BCRYPT_AES_ALGORITHM, nullptr, BCRYPT_ALG_HANDLE_HMAC_FLAG),
            STATUS_INVALID_PARAMETER);
  const Provider sha1(BCRYPT_SHA1_ALGORITHM, 0);
  BCRYPT_HASH_HANDLE hash = nullptr;
  EXPECT_EQ(BCryptSetProperty(sha1.Get(), BCRYPT_CHAINING_MODE, Bytes("x"), 1, 0), STATUS_NOT_SUPPORTED);
  EXPECT_EQ(BCryptCloseAlgorithmProvider(reinterpret_cast<BCRYPT_ALG_HANDLE>(0x7FFFFFFF), 0), STATUS_INVALID_HANDLE);
  EXPECT_EQ(BCryptCreateHash(reinterpret_cast<BCRYPT_ALG_HANDLE>(0x7FFFFFFF), &hash, nullptr, 0, nullptr, 0, 0),
            STATUS_INVALID_HANDLE);
}

}  // namespace
