// Digests, HMAC and random bytes, checked against the openssl program and the published test vectors.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "platform/system/Crypto.h"

namespace {

using platform::DigestAlgorithm;

std::string Hex(const std::vector<BYTE>& bytes) {
  static const char kDigits[] = "0123456789abcdef";
  std::string text;
  for (const BYTE b : bytes) {
    text += kDigits[b >> 4];
    text += kDigits[b & 0x0F];
  }
  return text;
}

std::vector<BYTE> Bytes(const std::string& text) { return std::vector<BYTE>(text.begin(), text.end()); }

std::vector<BYTE> RandomData(std::mt19937& random, size_t size) {
  std::vector<BYTE> data(size);
  for (BYTE& b : data) b = static_cast<BYTE>(random());
  return data;
}

// Writes the data to a temporary file and answers the hexadecimal digest that "openssl dgst <options> -r" prints.
std::string OpensslDigest(const std::string& options, const std::vector<BYTE>& data) {
  char path[] = "/tmp/crypto-peer-XXXXXX";
  const int fd = mkstemp(path);
  if (fd < 0) return "mkstemp failed";
  const bool written = data.empty() || write(fd, data.data(), data.size()) == static_cast<ssize_t>(data.size());
  close(fd);
  std::string answer;
  if (written) {
    const std::string command = "openssl dgst " + options + " -r < " + path + " 2>/dev/null";
    if (FILE* pipe = popen(command.c_str(), "r")) {
      char buffer[256];
      while (std::fgets(buffer, sizeof buffer, pipe)) answer += buffer;
      pclose(pipe);
    }
  }
  unlink(path);
  return answer.substr(0, answer.find(' '));
}

const char* OpensslName(DigestAlgorithm algorithm) {
  switch (algorithm) {
    case DigestAlgorithm::Md5:
      return "-md5";
    case DigestAlgorithm::Sha1:
      return "-sha1";
    case DigestAlgorithm::Sha256:
      return "-sha256";
  }
  return "";
}

class DigestPeerTest : public ::testing::TestWithParam<DigestAlgorithm> {};

TEST_P(DigestPeerTest, MatchesOpensslOnEdgeAndRandomInputs) {
  std::mt19937 random(1234);
  for (const size_t size : {0u, 1u, 3u, 55u, 56u, 63u, 64u, 65u, 119u, 128u, 1000u, 70000u}) {
    const std::vector<BYTE> data = RandomData(random, size);
    const std::vector<BYTE> digest = platform::MessageDigest::Of(GetParam(), data.data(), data.size());
    EXPECT_EQ(digest.size(), platform::DigestSize(GetParam()));
    EXPECT_EQ(Hex(digest), OpensslDigest(OpensslName(GetParam()), data)) << "size " << size;
  }
}

TEST_P(DigestPeerTest, PiecesGiveTheDigestOfTheWholeAndFinalStartsAnew) {
  std::mt19937 random(99);
  const std::vector<BYTE> data = RandomData(random, 5000);
  platform::MessageDigest digest(GetParam());
  for (size_t at = 0; at < data.size(); at += 317) {
    ASSERT_TRUE(digest.Update(data.data() + at, std::min<size_t>(317, data.size() - at)));
  }
  EXPECT_EQ(digest.Final(), platform::MessageDigest::Of(GetParam(), data.data(), data.size()));
  ASSERT_TRUE(digest.Update("abc", 3));
  EXPECT_EQ(digest.Final(), platform::MessageDigest::Of(GetParam(), "abc", 3));
}

TEST_P(DigestPeerTest, HmacMatchesOpensslForShortAndLongKeys) {
  std::mt19937 random(77);
  for (const size_t keySize : {1u, 20u, 64u, 65u, 200u}) {
    const std::vector<BYTE> key = RandomData(random, keySize);
    const std::vector<BYTE> data = RandomData(random, 300);
    const std::string options = std::string(OpensslName(GetParam())) + " -mac HMAC -macopt hexkey:" + Hex(key);
    EXPECT_EQ(Hex(platform::Hmac::Of(GetParam(), key.data(), key.size(), data.data(), data.size())),
              OpensslDigest(options, data))
        << "key size " << keySize;
  }
}

INSTANTIATE_TEST_SUITE_P(Algorithms, DigestPeerTest,
                         ::testing::Values(DigestAlgorithm::Md5, DigestAlgorithm::Sha1, DigestAlgorithm::Sha256));

struct HmacVector {
  DigestAlgorithm algorithm;
  std::vector<BYTE> key;
  std::string data;
  const char* code;
};

TEST(Hmac, PublishedVectors) {
  const HmacVector rows[] = {
      {DigestAlgorithm::Sha1, std::vector<BYTE>(20, 0x0b), "Hi There", "b617318655057264e28bc0b6fb378c8ef146be00"},
      {DigestAlgorithm::Sha1, Bytes("Jefe"), "what do ya want for nothing?",
       "effcdf6ae5eb2fa2d27416d5f184df9c259a7c79"},
      {DigestAlgorithm::Md5, std::vector<BYTE>(16, 0x0b), "Hi There", "9294727a3638bb1c13f48ef8158bfc9d"},
      {DigestAlgorithm::Sha1, {}, "", "fbdb1d1b18aa6c08324b7d64b71fb76370690e1d"},
      {DigestAlgorithm::Md5, {}, "", "74e6f7298a9c2d168935f58c001bad88"},
  };
  for (const HmacVector& row : rows) {
    EXPECT_EQ(Hex(platform::Hmac::Of(row.algorithm, row.key.data(), row.key.size(), row.data.data(), row.data.size())),
              row.code);
  }
}

TEST(Hmac, PiecesAndRepeatedFinalUseTheSameKey) {
  const std::string key = "Jefe";
  platform::Hmac hmac(DigestAlgorithm::Sha1, key.data(), key.size());
  for (int round = 0; round < 2; ++round) {
    ASSERT_TRUE(hmac.Update("what do ya ", 11));
    ASSERT_TRUE(hmac.Update("want for nothing?", 17));
    EXPECT_EQ(Hex(hmac.Final()), "effcdf6ae5eb2fa2d27416d5f184df9c259a7c79") << "round " << round;
  }
}

TEST(RandomBytes, FillsBuffersOfAnySize) {
  EXPECT_TRUE(platform::RandomBytes(nullptr, 0));
  std::vector<BYTE> first(4096), second(4096);
  ASSERT_TRUE(platform::RandomBytes(first.data(), first.size()));
  ASSERT_TRUE(platform::RandomBytes(second.data(), second.size()));
  EXPECT_NE(first, second);
  // Every byte value turns up in 4096 random bytes with overwhelming likelihood; a stuck generator fails this.
  std::vector<bool> seen(256);
  for (const BYTE b : first) seen[b] = true;
  EXPECT_GT(std::count(seen.begin(), seen.end(), true), 240);
}

}  // namespace
