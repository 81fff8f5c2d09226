// A fresh $ORVEK_ROOT for every registry test, removed afterwards, and small helpers to write and read values.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/registry/Registry.h"

class RegistryFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/orvek-registry-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    root_ = pattern;
    setenv("ORVEK_ROOT", root_.c_str(), 1);
  }
  void TearDown() override {
    for (HKEY key : opened_) RegCloseKey(key);
    std::error_code ignored;
    std::filesystem::remove_all(root_, ignored);
  }

  // Creates (or opens) a key below HKEY_CURRENT_USER and closes it when the test ends.
  HKEY Create(const char16_t* path, REGSAM access = KEY_ALL_ACCESS) {
    HKEY key = nullptr;
    EXPECT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, path, 0, nullptr, 0, access, nullptr, &key, nullptr), ERROR_SUCCESS);
    opened_.push_back(key);
    return key;
  }
  HKEY Open(const char16_t* path, REGSAM access = KEY_READ) {
    HKEY key = nullptr;
    EXPECT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, path, 0, access, &key), ERROR_SUCCESS);
    opened_.push_back(key);
    return key;
  }
  static LONG SetString(HKEY key, const char16_t* name, const std::u16string& text) {
    return RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                          static_cast<DWORD>((text.size() + 1) * 2));
  }
  static LONG SetDword(HKEY key, const char16_t* name, DWORD value) {
    return RegSetValueExW(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
  }
  static std::vector<BYTE> Query(HKEY key, const char16_t* name, DWORD* type = nullptr) {
    DWORD size = 0;
    if (RegQueryValueExW(key, name, nullptr, type, nullptr, &size) != ERROR_SUCCESS) return {};
    std::vector<BYTE> data(size);
    EXPECT_EQ(RegQueryValueExW(key, name, nullptr, type, data.data(), &size), ERROR_SUCCESS);
    return data;
  }

  std::string root_;
  std::vector<HKEY> opened_;
};

inline std::vector<BYTE> Bytes(const void* data, size_t size) {
  const BYTE* begin = static_cast<const BYTE*>(data);
  return std::vector<BYTE>(begin, begin + size);
}
