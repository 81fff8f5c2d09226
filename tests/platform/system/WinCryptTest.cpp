// MD5 hash objects of the default provider: the published digests, data in pieces, the size query, and the
// errors of stale handles, wrong arguments and a short buffer.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/system/WinCrypt.h"
#include "platform/types/ErrorCodes.h"
#include "platform/types/LastError.h"

namespace {

constexpr DWORD kMd5Bytes = 16;

std::string Hex(const BYTE* bytes, DWORD size) {
  static const char kDigits[] = "0123456789abcdef";
  std::string text;
  for (DWORD i = 0; i < size; ++i) {
    text += kDigits[bytes[i] >> 4];
    text += kDigits[bytes[i] & 0x0F];
  }
  return text;
}

void ExpectFailure(BOOL result, DWORD error) {
  EXPECT_FALSE(result);
  EXPECT_EQ(GetLastError(), error);
}

class WinCryptTest : public testing::Test {
 protected:
  WinCryptTest() {
    EXPECT_TRUE(CryptAcquireContextW(&provider_, nullptr, nullptr, PROV_RSA_FULL, CRYPT_VERIFYCONTEXT));
    EXPECT_TRUE(CryptCreateHash(provider_, CALG_MD5, 0, 0, &hash_));
  }
  ~WinCryptTest() override {
    if (hash_ != 0) CryptDestroyHash(hash_);
    if (provider_ != 0) CryptReleaseContext(provider_, 0);
  }

  // The value of the hash as hexadecimal digits; empty when it cannot be read.
  std::string Value() const {
    BYTE value[kMd5Bytes] = {};
    DWORD length = kMd5Bytes;
    if (!CryptGetHashParam(hash_, HP_HASHVAL, value, &length, 0)) return {};
    return Hex(value, length);
  }
  BOOL Hash(const std::string& text) const {
    return CryptHashData(hash_, reinterpret_cast<const BYTE*>(text.data()), static_cast<DWORD>(text.size()), 0);
  }

  HCRYPTPROV provider_ = 0;
  HCRYPTHASH hash_ = 0;
};

TEST_F(WinCryptTest, PublishedDigests) {
  const struct {
    const char* text;
    const char* digest;
  } rows[] = {{"", "d41d8cd98f00b204e9800998ecf8427e"},
              {"abc", "900150983cd24fb0d6963f7d28e17f72"},
              {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
              {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
               "57edf4a22be3c955ac49da2e2107b67a"}};
  for (const auto& row : rows) {
    HCRYPTHASH hash = 0;
    ASSERT_TRUE(CryptCreateHash(provider_, CALG_MD5, 0, 0, &hash));
    const std::string text(row.text);
    EXPECT_TRUE(CryptHashData(hash, reinterpret_cast<const BYTE*>(text.data()), static_cast<DWORD>(text.size()), 0));
    BYTE value[kMd5Bytes] = {};
    DWORD length = kMd5Bytes;
    EXPECT_TRUE(CryptGetHashParam(hash, HP_HASHVAL, value, &length, 0));
    EXPECT_EQ(length, kMd5Bytes);
    EXPECT_EQ(Hex(value, length), row.digest) << row.text;
    EXPECT_TRUE(CryptDestroyHash(hash));
  }
}

TEST_F(WinCryptTest, DataInPiecesHashesAsOneBlockAndTheValueEndsTheHash) {
  EXPECT_TRUE(Hash("message "));
  EXPECT_TRUE(CryptHashData(hash_, nullptr, 0, 0));
  EXPECT_TRUE(Hash("digest"));
  EXPECT_EQ(Value(), "f96b697d7cb7938d525a2f31aaf161d0");
  EXPECT_EQ(Value(), "f96b697d7cb7938d525a2f31aaf161d0");
  ExpectFailure(Hash("more"), NTE_BAD_HASH_STATE);
}

TEST_F(WinCryptTest, SizeQueryAndShortBufferTellTheSizeWithoutEndingTheHash) {
  DWORD length = 0;
  EXPECT_TRUE(CryptGetHashParam(hash_, HP_HASHVAL, nullptr, &length, 0));
  EXPECT_EQ(length, kMd5Bytes);
  BYTE shortBuffer[kMd5Bytes - 1] = {};
  length = sizeof shortBuffer;
  ExpectFailure(CryptGetHashParam(hash_, HP_HASHVAL, shortBuffer, &length, 0), ERROR_MORE_DATA);
  EXPECT_EQ(length, kMd5Bytes);
  EXPECT_TRUE(Hash("abc"));
  EXPECT_EQ(Value(), "900150983cd24fb0d6963f7d28e17f72");
}

TEST_F(WinCryptTest, WrongArgumentsAreRefused) {
  HCRYPTPROV other = 0;
  ExpectFailure(CryptAcquireContextW(nullptr, nullptr, nullptr, PROV_RSA_FULL, CRYPT_VERIFYCONTEXT),
                ERROR_INVALID_PARAMETER);
  ExpectFailure(CryptAcquireContextW(&other, nullptr, nullptr, 99, CRYPT_VERIFYCONTEXT), NTE_BAD_PROV_TYPE);
  ExpectFailure(CryptAcquireContextW(&other, nullptr, nullptr, PROV_RSA_FULL, 0), NTE_BAD_FLAGS);
  ExpectFailure(CryptAcquireContextW(&other, u"keys", nullptr, PROV_RSA_FULL, CRYPT_VERIFYCONTEXT),
                NTE_BAD_KEYSET_PARAM);
  ExpectFailure(CryptAcquireContextW(&other, nullptr, u"Other Provider", PROV_RSA_FULL, CRYPT_VERIFYCONTEXT),
                NTE_BAD_KEYSET_PARAM);
  EXPECT_EQ(other, 0u);

  HCRYPTHASH hash = 0;
  ExpectFailure(CryptCreateHash(provider_, CALG_MD5, 0, 0, nullptr), ERROR_INVALID_PARAMETER);
  ExpectFailure(CryptCreateHash(provider_, 0x8004, 0, 0, &hash), NTE_BAD_ALGID);
  ExpectFailure(CryptCreateHash(provider_, CALG_MD5, 7, 0, &hash), NTE_BAD_KEY);
  ExpectFailure(CryptCreateHash(provider_, CALG_MD5, 0, 1, &hash), NTE_BAD_FLAGS);
  EXPECT_EQ(hash, 0u);

  ExpectFailure(CryptHashData(hash_, nullptr, 3, 0), ERROR_INVALID_PARAMETER);
  ExpectFailure(CryptHashData(hash_, reinterpret_cast<const BYTE*>("abc"), 3, 1), NTE_BAD_FLAGS);
  BYTE value[kMd5Bytes] = {};
  DWORD length = kMd5Bytes;
  ExpectFailure(CryptGetHashParam(hash_, 0x0004, value, &length, 0), NTE_BAD_TYPE);
  ExpectFailure(CryptGetHashParam(hash_, HP_HASHVAL, value, nullptr, 0), ERROR_INVALID_PARAMETER);
  ExpectFailure(CryptGetHashParam(hash_, HP_HASHVAL, value, &length, 1), NTE_BAD_FLAGS);
  ExpectFailure(CryptReleaseContext(provider_, 1), NTE_BAD_FLAGS);
  // None of the refusals touched the hash or the provider.
  EXPECT_TRUE(Hash("abc"));
  EXPECT_EQ(Value(), "900150983cd24fb0d6963f7d28e17f72");
  EXPECT_TRUE(CryptCreateHash(provider_, CALG_MD5, 0, 0, &hash));
  EXPECT_TRUE(CryptDestroyHash(hash));
}

TEST_F(WinCryptTest, StaleAndForeignHandlesAreRefused) {
  HCRYPTHASH second = 0;
  ASSERT_TRUE(CryptCreateHash(provider_, CALG_MD5, 0, 0, &second));
  ASSERT_TRUE(CryptDestroyHash(second));
  ExpectFailure(CryptDestroyHash(second), NTE_BAD_HASH);
  ExpectFailure(CryptHashData(second, reinterpret_cast<const BYTE*>("abc"), 3, 0), NTE_BAD_HASH);
  BYTE value[kMd5Bytes] = {};
  DWORD length = kMd5Bytes;
  ExpectFailure(CryptGetHashParam(second, HP_HASHVAL, value, &length, 0), NTE_BAD_HASH);
  // A provider is no hash, a hash no provider.
  ExpectFailure(CryptHashData(provider_, reinterpret_cast<const BYTE*>("abc"), 3, 0), NTE_BAD_HASH);
  ExpectFailure(CryptCreateHash(hash_, CALG_MD5, 0, 0, &second), NTE_BAD_UID);
  ExpectFailure(CryptReleaseContext(hash_, 0), NTE_BAD_UID);

  // A released provider makes no more hashes; the hash it made goes on.
  ASSERT_TRUE(CryptReleaseContext(provider_, 0));
  ExpectFailure(CryptReleaseContext(provider_, 0), NTE_BAD_UID);
  ExpectFailure(CryptCreateHash(provider_, CALG_MD5, 0, 0, &second), NTE_BAD_UID);
  provider_ = 0;
  EXPECT_TRUE(Hash("abc"));
  EXPECT_EQ(Value(), "900150983cd24fb0d6963f7d28e17f72");
}

}  // namespace
