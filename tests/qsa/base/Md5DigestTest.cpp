// MD5 digest texts, checked against the openssl program.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>

#include "ProgramPeer.h"
#include "qsa/base/Md5Digest.h"

namespace {

std::string HexOf(const char* text) {
  BYTE digest[kMd5DigestBytes] = {};
  char hex[kMd5HexBufferChars] = {};
  if (!Md5Digest(text, digest) || !Md5DigestToHex(digest, hex, sizeof hex)) return "failed";
  return hex;
}

TEST(Md5Digest, KnownTexts) {
  EXPECT_EQ(HexOf("abc"), "900150983cd24fb0d6963f7d28e17f72");
  EXPECT_EQ(HexOf("a"), "0cc175b9c0f1b6a831c399e269772661");
  EXPECT_EQ(HexOf("The quick brown fox jumps over the lazy dog"), "9e107d9d372bb6826bd81d3542a419d6");
}

TEST(Md5Digest, EmptyOrNullTextIsFalseAndLeavesTheDigest) {
  BYTE digest[kMd5DigestBytes];
  std::memset(digest, 0x5A, sizeof digest);
  EXPECT_FALSE(Md5Digest("", digest));
  EXPECT_FALSE(Md5Digest(nullptr, digest));
  for (const BYTE b : digest) EXPECT_EQ(b, 0x5A);
}

TEST(Md5Digest, MatchesOpensslAcrossBlockBoundaries) {
  std::mt19937 random(5);
  for (const size_t size : {1u, 2u, 3u, 55u, 56u, 57u, 63u, 64u, 65u, 127u, 128u, 1000u, 9999u}) {
    std::string text(size, 'x');
    for (char& c : text) c = static_cast<char>(1 + random() % 255);
    const std::optional<std::string> peer = testpeer::RunProgram("openssl dgst -md5 -r", text);
    ASSERT_TRUE(peer.has_value());
    EXPECT_EQ(HexOf(text.c_str()), peer->substr(0, 32)) << "size " << size;
  }
}

TEST(Md5DigestToHex, NeedsRoomForDigitsAndTerminator) {
  const BYTE digest[kMd5DigestBytes] = {0x00, 0x01, 0x7f, 0x80, 0xff, 0x10, 0xab, 0xcd,
                                        0xef, 0x12, 0x34, 0x56, 0x78, 0x9a, 0xbc, 0xde};
  char out[40];
  std::memset(out, '#', sizeof out);
  EXPECT_FALSE(Md5DigestToHex(digest, out, 32));
  EXPECT_EQ(out[0], '#');
  EXPECT_FALSE(Md5DigestToHex(nullptr, out, 40));
  EXPECT_FALSE(Md5DigestToHex(digest, nullptr, 40));
  ASSERT_TRUE(Md5DigestToHex(digest, out, 33));
  EXPECT_STREQ(out, "00017f80ff10abcdef123456789abcde");
  EXPECT_EQ(out[33], '#');
}

}  // namespace
