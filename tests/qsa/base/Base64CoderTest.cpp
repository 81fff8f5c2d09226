// Base64 coding with LF CR line breaks, checked against the base64 program, and a decoder that never writes past
// its maximum whatever the text.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "ProgramPeer.h"
#include "qsa/base/Base64Coder.h"

namespace {

constexpr BYTE kGuard = 0xCC;
constexpr size_t kGuardBytes = 16;

std::string Encode(const std::string& data, int* result = nullptr) {
  const int length = static_cast<int>(data.size());
  const size_t room = 4 * ((data.size() + 2) / 3) + 2 * (data.size() / 45) + 1;
  std::vector<char> out(room + kGuardBytes, static_cast<char>(kGuard));
  const int written = CBase64Coder::Encode(reinterpret_cast<const BYTE*>(data.data()), out.data(), length);
  if (result) *result = written;
  for (size_t i = room; i < out.size(); ++i) EXPECT_EQ(static_cast<BYTE>(out[i]), kGuard) << "past the room at " << i;
  return std::string(out.data());
}

struct Decoded {
  int result;
  std::string bytes;
};

// Decodes into a buffer of exactly maximum bytes followed by guard bytes, and checks that no guard byte changed.
Decoded Decode(const std::string& text, int maximum) {
  std::vector<BYTE> out(static_cast<size_t>(std::max(maximum, 0)) + kGuardBytes, kGuard);
  const int result = CBase64Coder::Decode(text.c_str(), out.data(), maximum);
  for (size_t i = static_cast<size_t>(std::max(maximum, 0)); i < out.size(); ++i) {
    EXPECT_EQ(out[i], kGuard) << "text '" << text << "' maximum " << maximum << " wrote past it at " << i;
  }
  const size_t kept = result > 0 ? static_cast<size_t>(result) : 0;
  return {result, std::string(out.begin(), out.begin() + kept)};
}

std::string RandomBytes(std::mt19937& random, size_t size) {
  std::string data(size, '\0');
  for (char& c : data) c = static_cast<char>(random());
  return data;
}

std::string WithoutLineBreaks(std::string text) {
  std::erase_if(text, [](char c) { return c == '\n' || c == '\r'; });
  return text;
}

TEST(Base64Encode, ExamplesAndLineBreaks) {
  int result = 0;
  EXPECT_EQ(Encode("Ma", &result), "TWE=");
  EXPECT_EQ(result, 5);
  EXPECT_EQ(Encode("M", &result), "TQ==");
  EXPECT_EQ(result, 5);
  EXPECT_EQ(Encode("Man", &result), "TWFu");
  EXPECT_EQ(result, 5);
  EXPECT_EQ(Encode("", &result), "");
  EXPECT_EQ(result, 1);

  const std::string text45 = Encode(std::string(45, 'a'), &result);
  EXPECT_EQ(result, 63);
  ASSERT_EQ(text45.size(), 62u);
  EXPECT_EQ(text45.substr(60), "\n\r");
  Encode(std::string(46, 'a'), &result);
  EXPECT_EQ(result, 67);
}

TEST(Base64Encode, NoDataOrNegativeLengthWritesOnlyTheZero) {
  char out[4] = {'x', 'x', 'x', 'x'};
  EXPECT_EQ(CBase64Coder::Encode(reinterpret_cast<const BYTE*>("abc"), out, -5), 1);
  EXPECT_EQ(out[0], '\0');
  EXPECT_EQ(out[1], 'x');
  EXPECT_EQ(CBase64Coder::Encode(nullptr, out, 3), 1);
  EXPECT_EQ(CBase64Coder::Encode(reinterpret_cast<const BYTE*>("abc"), nullptr, 3), 0);
}

TEST(Base64Encode, MatchesTheBase64ProgramAndBreaksEverySixtyCharacters) {
  std::mt19937 random(7);
  for (const size_t size : {1u, 2u, 3u, 4u, 44u, 45u, 46u, 57u, 76u, 89u, 90u, 91u, 135u, 1000u, 4096u}) {
    const std::string data = RandomBytes(random, size);
    int result = 0;
    const std::string text = Encode(data, &result);
    EXPECT_EQ(static_cast<size_t>(result), text.size() + 1);
    const std::optional<std::string> peer = testpeer::RunProgram("base64 -w 0", data);
    ASSERT_TRUE(peer.has_value());
    EXPECT_EQ(WithoutLineBreaks(text), *peer) << "size " << size;
    for (size_t at = 60; at < text.size(); at += 62) {
      EXPECT_EQ(text.substr(at, 2), "\n\r") << "size " << size << " at " << at;
    }
    EXPECT_EQ(text.size() - WithoutLineBreaks(text).size(), 2 * (size / 45));
  }
}

TEST(Base64Decode, ExamplesOfThePartialAndSkippedCharacters) {
  struct Row {
    const char* text;
    const char* bytes;
    int result;
  };
  const Row rows[] = {
      {"TW E=\n", "Ma", 2},
      {"TWFu", "Man", 3},
      {"TWFuTQ", "Man", 3},
      {"TQ==", "M", 1},
      {"TQ=", "M", 1},
      {"TWE=TWFu", "Ma", 2},
      {"\t*T-W!F@u\r\n", "Man", 3},
      {"", "", 0},
      {"====", "", 0},
      {"=TWFu", "", 0},
      {"T=Fu", "", 0},
      {"TWF", "", 0},
  };
  for (const Row& row : rows) {
    const Decoded decoded = Decode(row.text, 16);
    EXPECT_EQ(decoded.result, row.result) << row.text;
    EXPECT_EQ(decoded.bytes, row.bytes) << row.text;
    EXPECT_EQ(CBase64Coder::GetDecodedLength(row.text), row.result) << row.text;
  }
  EXPECT_EQ(CBase64Coder::GetDecodedLength(nullptr), 0);
  EXPECT_EQ(CBase64Coder::Decode(nullptr, nullptr, 0), 0);
}

TEST(Base64Decode, TextFromTheEncoderAndTheBase64ProgramComesBack) {
  std::mt19937 random(11);
  for (const size_t size : {0u, 1u, 2u, 3u, 45u, 57u, 76u, 90u, 300u, 4096u}) {
    std::string data = RandomBytes(random, size);
    if (size > 2) data[1] = '\0';
    const std::string own = Encode(data);
    const Decoded back = Decode(own, CBase64Coder::GetDecodedLength(own.c_str()));
    EXPECT_EQ(back.bytes, data) << "size " << size;
    const std::optional<std::string> peer = testpeer::RunProgram("base64", data);
    ASSERT_TRUE(peer.has_value());
    EXPECT_EQ(Decode(*peer, static_cast<int>(size)).bytes, data) << "size " << size;
  }
}

TEST(Base64Decode, ATextLongerThanTheMaximumWritesNothingAndFails) {
  struct Row {
    const char* text;
    int maximum;
  };
  const Row rows[] = {
      {"TWFu", 2}, {"TWFu", 0}, {"TWFuTWFu", 4}, {"TWFuTWFu", 5}, {"TWFuTWE=", 4}, {"TQ==", 0}, {"TWFu", -1},
  };
  for (const Row& row : rows) {
    const Decoded decoded = Decode(row.text, row.maximum);
    EXPECT_EQ(decoded.result, CBase64Coder::kDecodeOverflow) << row.text << " / " << row.maximum;
  }
  EXPECT_EQ(Decode("TWFuTWFu", 6).bytes, "ManMan");
  EXPECT_EQ(CBase64Coder::Decode("TWFu", nullptr, 3), CBase64Coder::kDecodeOverflow);
}

TEST(Base64Decode, HostileTextsNeverPassTheMaximum) {
  static const char kCharacters[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/===== \r\n\t*-\x80\xff";
  std::mt19937 random(2024);
  for (int round = 0; round < 3000; ++round) {
    std::string text(random() % 80, 'A');
    for (char& c : text) c = kCharacters[random() % (sizeof kCharacters - 1)];
    const int maximum = static_cast<int>(random() % 40);
    const int length = CBase64Coder::GetDecodedLength(text.c_str());
    const Decoded decoded = Decode(text, maximum);
    if (length > maximum) {
      EXPECT_EQ(decoded.result, CBase64Coder::kDecodeOverflow) << text;
    } else {
      EXPECT_EQ(decoded.result, length) << text;
    }
  }
}

}  // namespace
