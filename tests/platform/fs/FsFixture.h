// A fresh drive C: for every file test, with helpers to make and read files there by their Linux paths.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "support/TempRoot.h"

class FsTest : public testing::Test {
 protected:
  FsTest() { std::filesystem::create_directories(root_.DriveC()); }

  // The Linux path of a path below drive C:, given with "/".
  std::string Linux(const std::string& below) const { return root_.DriveC() + "/" + below; }
  // The Windows path of the same, C:\...
  static std::u16string Windows(const std::string& below) {
    std::u16string path = u"C:\\";
    for (const char c : below) path += c == '/' ? u'\\' : static_cast<char16_t>(static_cast<unsigned char>(c));
    return path;
  }
  void Write(const std::string& below, const std::string& content) const {
    std::filesystem::create_directories(std::filesystem::path(Linux(below)).parent_path());
    std::ofstream(Linux(below), std::ios::binary) << content;
  }
  std::string Read(const std::string& below) const {
    std::ifstream file(Linux(below), std::ios::binary);
    std::stringstream content;
    content << file.rdbuf();
    return content.str();
  }
  void MakeFolder(const std::string& below) const { std::filesystem::create_directories(Linux(below)); }
  bool Exists(const std::string& below) const {
    return std::filesystem::exists(std::filesystem::symlink_status(Linux(below)));
  }
  void MakeReadOnly(const std::string& below) const {
    std::filesystem::permissions(Linux(below),
                                 std::filesystem::perms::owner_write | std::filesystem::perms::group_write |
                                     std::filesystem::perms::others_write,
                                 std::filesystem::perm_options::remove);
  }

  testsupport::TempRoot root_;
};
