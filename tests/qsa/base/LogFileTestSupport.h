// Shared pieces of the log file tests: a temporary drive C:, files read back as bytes or UTF-16 text, the browser
// cache folder the live files go to, and the permission bits of a file.
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/fs/DriveMap.h"
#include "platform/types/WideString.h"
#include "qsa/base/AnsiBuffer.h"
#include "qsa/base/BuildConfiguration.h"
#include "qsa/base/FileHelpers.h"
#include "qsa/base/LogFileCrypto.h"
#include "support/TempRoot.h"

namespace logfiletest {

namespace fs = std::filesystem;

inline fs::path Linux(const std::u16string& windowsPath) {
  const platform::LinuxPath mapped = platform::MapToLinux(windowsPath);
  EXPECT_TRUE(mapped) << Utf16ToUtf8(windowsPath);
  return mapped.path;
}

inline std::string ReadBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

inline void WriteBytes(const fs::path& path, const std::string& bytes) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// The bytes of UTF-16 little-endian text.
inline std::string Utf16Bytes(const std::u16string& text) {
  std::string bytes;
  for (const char16_t c : text) {
    bytes.push_back(static_cast<char>(c & 0xFF));
    bytes.push_back(static_cast<char>(c >> 8));
  }
  return bytes;
}

inline std::u16string Utf16Text(const std::string& bytes) {
  std::u16string text;
  for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
    text.push_back(static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                         static_cast<unsigned char>(bytes[i + 1]) << 8));
  }
  return text;
}

inline constexpr char16_t kBom = 0xFEFF;

inline std::u16string ReadText(const fs::path& path) { return Utf16Text(ReadBytes(path)); }

inline std::u16string CacheFolder() {
  CString folder = GetSpecialFolderPath(RkOSAL::RkPath::eInternetCache);
  AppendMissingBackslash(folder);
  return std::u16string(folder.GetString());
}

inline unsigned Permissions(const fs::path& path) {
  struct stat facts {};
  EXPECT_EQ(stat(path.c_str(), &facts), 0) << path;
  return facts.st_mode & 0777;
}

// The plain text of an encrypted log, decrypted with the log-file password into a file beside it.
inline std::u16string DecryptedText(const std::u16string& encrypted) {
  CAnsiBuffer password;
  password.Assign(kLogFilePassword);
  const std::u16string plain = encrypted + u".plain";
  EXPECT_EQ(DecryptLogFile(password, encrypted.c_str(), plain.c_str()), kDecryptLogDone);
  const std::u16string text = ReadText(Linux(plain));
  fs::remove(Linux(plain));
  return text;
}

// Writes plain UTF-16 text and encrypts it to the target.
inline void WriteEncrypted(const std::u16string& target, const std::u16string& text) {
  const std::u16string plain = target + u".source";
  WriteBytes(Linux(plain), Utf16Bytes(text));
  CAnsiBuffer password;
  password.Assign(kLogFilePassword);
  ASSERT_EQ(EncryptLogFile(password, plain.c_str(), target.c_str()), kEncryptLogDone);
  fs::remove(Linux(plain));
}

}  // namespace logfiletest
