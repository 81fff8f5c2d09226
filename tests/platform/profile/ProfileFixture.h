// A fresh $ORVEK_ROOT for every ini-file test, with helpers to write files byte for byte and name them the
// Windows way (Z:\ stands for the Linux root).
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/profile/PrivateProfile.h"

class ProfileFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/orvek-profile-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    root_ = pattern;
    setenv("ORVEK_ROOT", root_.c_str(), 1);
  }
  void TearDown() override {
    std::error_code ignored;
    std::filesystem::remove_all(root_, ignored);
  }

  std::string LinuxPath(const std::string& name) const { return root_ + "/" + name; }
  // The Windows name of a file in the test folder.
  std::u16string WindowsPath(const std::string& name) const {
    std::u16string path = u"Z:";
    for (char c : LinuxPath(name)) path.push_back(c == '/' ? u'\\' : static_cast<char16_t>(c));
    return path;
  }
  void WriteBytes(const std::string& name, const std::string& bytes) const {
    std::ofstream out(LinuxPath(name), std::ios::binary | std::ios::trunc);
    out << bytes;
  }
  std::string ReadBytes(const std::string& name) const {
    std::ifstream in(LinuxPath(name), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  std::u16string Get(const std::string& file, const char16_t* section, const char16_t* key,
                     const char16_t* fallback = u"<default>") const {
    WCHAR buffer[512];
    const std::u16string path = WindowsPath(file);
    const DWORD length = GetPrivateProfileStringW(section, key, fallback, buffer, 512, path.c_str());
    return std::u16string(buffer, length);
  }
  BOOL Write(const std::string& file, const char16_t* section, const char16_t* key, const char16_t* value) const {
    const std::u16string path = WindowsPath(file);
    return WritePrivateProfileStringW(section, key, value, path.c_str());
  }

  std::string root_;
};

// UTF-16LE bytes of an ASCII-or-wider text, for building and checking UTF-16 files.
inline std::string Utf16LeBytes(std::u16string_view text) {
  std::string bytes;
  for (char16_t unit : text) {
    bytes.push_back(static_cast<char>(unit & 0xff));
    bytes.push_back(static_cast<char>(unit >> 8));
  }
  return bytes;
}
