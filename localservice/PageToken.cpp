/*
 * Joins four strings, hashes them with OpenSSL's MD5 and returns the digest as hexadecimal text.
 */
#include "localservice/PageToken.h"

#include <openssl/evp.h>

#include <stdexcept>

namespace localservice {

std::string MakeStartUrlToken(std::string_view prefix, std::string_view clientId, std::string_view suffix,
                              std::string_view salt) {
  // The parts are joined in this order with nothing between them; another side must join them
  // alike to get the same token.
  const std::string text = std::string(prefix) + std::string(clientId) + std::string(suffix) + std::string(salt);
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  if (EVP_Digest(text.data(), text.size(), digest, &length, EVP_md5(), nullptr) != 1) {
    throw std::runtime_error("cannot compute the page token");
  }
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string hex;
  // MD5 fills 16 bytes of the larger buffer, so only `length` bytes are written out.
  for (unsigned int i = 0; i < length; ++i) {
    hex.push_back(kDigits[digest[i] >> 4]);
    hex.push_back(kDigits[digest[i] & 0x0f]);
  }
  return hex;
}

}  // namespace localservice
