/*
 * Turns passwords, random bytes and legacy text into forms the service can keep or send. A new
 * password gets a random salt, written as hexadecimal, and a slow PBKDF2 digest; a later check
 * digests the given password with the stored salt and compares. The Base64 and code-page functions
 * hold no state and play no part in that digest path.
 */
#include "localservice/Credentials.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <array>
#include <stdexcept>

namespace localservice {
namespace {

// A stored digest records neither its round count nor its length, so changing either constant
// makes earlier digests stop matching.
constexpr int kDigestRounds = 20000;
constexpr size_t kDigestBytes = 32;
constexpr size_t kSaltBytes = 16;
constexpr std::string_view kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

std::string RandomBytes(size_t count) {
  std::string bytes(count, '\0');
  if (RAND_bytes(reinterpret_cast<unsigned char*>(bytes.data()), static_cast<int>(count)) != 1) {
    throw std::runtime_error("no random bytes");
  }
  return bytes;
}

std::string Hex(std::string_view bytes) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string text;
  for (const char c : bytes) {
    text += kHex[(static_cast<unsigned char>(c) >> 4) & 0xF];
    text += kHex[static_cast<unsigned char>(c) & 0xF];
  }
  return text;
}

// The salt is hashed as its hexadecimal text, not as raw bytes; new and checked passwords must
// both pass it in that form.
std::string Digest(std::string_view password, std::string_view salt) {
  std::string digest(kDigestBytes, '\0');
  if (PKCS5_PBKDF2_HMAC(password.data(), static_cast<int>(password.size()),
                        reinterpret_cast<const unsigned char*>(salt.data()), static_cast<int>(salt.size()),
                        kDigestRounds, EVP_sha256(), static_cast<int>(kDigestBytes),
                        reinterpret_cast<unsigned char*>(digest.data())) != 1) {
    throw std::runtime_error("password digest failed");
  }
  return Hex(digest);
}

// Writes at most three bytes, enough for code points below 0x10000 such as those Cp1252ToUtf8
// passes: 0x20AC becomes E2 82 AC.
void AppendUtf8(std::string& out, char32_t code) {
  if (code < 0x80) {
    out += static_cast<char>(code);
  } else if (code < 0x800) {
    out += static_cast<char>(0xC0 | (code >> 6));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (code >> 12));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  }
}

}  // namespace

// Each symbol adds six bits, and a byte leaves once eight are waiting. For TWE= the waiting bits
// go 6, 12 to 4, 10 to 2, giving Ma; the last two are dropped. Empty text decodes to an empty
// string, not nullopt.
std::optional<std::string> DecodeBase64(std::string_view text) {
  std::string out;
  unsigned buffer = 0;
  int bits = 0;
  size_t symbols = 0;
  size_t padding = 0;
  for (const char c : text) {
    if (c == '\r' || c == '\n') continue;
    if (c == '=') {
      ++padding;
      ++symbols;
      continue;
    }
    const size_t value = kAlphabet.find(c);
    if (value == std::string_view::npos || padding > 0) return std::nullopt;
    ++symbols;
    buffer = (buffer << 6) | static_cast<unsigned>(value);
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      out += static_cast<char>((buffer >> bits) & 0xFF);
    }
  }
  if (symbols % 4 != 0 || padding > 2) return std::nullopt;
  return out;
}

std::string EncodeBase64(std::string_view bytes) {
  std::string out;
  for (size_t i = 0; i < bytes.size(); i += 3) {
    unsigned group = static_cast<unsigned char>(bytes[i]) << 16;
    if (i + 1 < bytes.size()) group |= static_cast<unsigned char>(bytes[i + 1]) << 8;
    if (i + 2 < bytes.size()) group |= static_cast<unsigned char>(bytes[i + 2]);
    out += kAlphabet[(group >> 18) & 0x3F];
    out += kAlphabet[(group >> 12) & 0x3F];
    // A lone last byte gives two symbols and two padding signs, so M becomes TQ==; two bytes give
    // three symbols and one sign.
    out += i + 1 < bytes.size() ? kAlphabet[(group >> 6) & 0x3F] : '=';
    out += i + 2 < bytes.size() ? kAlphabet[group & 0x3F] : '=';
  }
  return out;
}

std::string Cp1252ToUtf8(std::string_view bytes) {
  static constexpr std::array<char16_t, 32> kHigh = {
      0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
      0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
      0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};
  std::string out;
  for (const char c : bytes) {
    // char may be signed, so the byte is made unsigned before it is compared or used as an index.
    const auto byte = static_cast<unsigned char>(c);
    AppendUtf8(out, byte >= 0x80 && byte < 0xA0 ? kHigh[byte - 0x80] : byte);
  }
  return out;
}

PasswordDigest DigestNewPassword(std::string_view password) {
  PasswordDigest stored;
  stored.salt = Hex(RandomBytes(kSaltBytes));
  stored.digest = Digest(password, stored.salt);
  return stored;
}

bool PasswordMatches(std::string_view password, const PasswordDigest& stored) {
  const std::string digest = Digest(password, stored.salt);
  // CRYPTO_memcmp reads the same length from both sides, so the sizes must agree first; its time
  // does not depend on where the contents differ.
  return digest.size() == stored.digest.size() &&
         CRYPTO_memcmp(digest.data(), stored.digest.data(), digest.size()) == 0;
}

std::string RandomToken() { return Hex(RandomBytes(16)); }

}  // namespace localservice
