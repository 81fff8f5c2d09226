// What the service does with secrets: the Base64 password of a log-in read back to text, passwords kept only as
// salted PBKDF2 digests, and unguessable tokens for session ids, upload tickets and media keys.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace localservice {

// Decodes standard Base64, line breaks allowed between groups; nullopt for anything else.
std::optional<std::string> DecodeBase64(std::string_view text);
std::string EncodeBase64(std::string_view bytes);
// Windows-1252 bytes as UTF-8 (the five unassigned bytes keep their C1 code points).
std::string Cp1252ToUtf8(std::string_view bytes);

// Salt and digest as hexadecimal text.
struct PasswordDigest {
  std::string salt;
  std::string digest;
};
PasswordDigest DigestNewPassword(std::string_view password);
bool PasswordMatches(std::string_view password, const PasswordDigest& stored);

// 32 lower-case hexadecimal digits from the system's random source.
std::string RandomToken();

}  // namespace localservice
