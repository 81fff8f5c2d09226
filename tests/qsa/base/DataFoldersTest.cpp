#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/fs/DriveMap.h"
#include "platform/fs/ShellFolders.h"
#include "platform/mfc/AfxResource.h"
#include "platform/system/Resources.h"
#include "platform/types/WideString.h"
#include "qsa/base/FileHelpers.h"
#include "qsa/base/VersionInfo.h"
#include "support/TempRoot.h"

namespace {

namespace fs = std::filesystem;

std::u16string Text(const CString& text) { return std::u16string(text.GetString(), text.GetLength()); }

std::u16string ShellFolder(int csidl) {
  WCHAR path[MAX_PATH] = {};
  EXPECT_TRUE(SHGetSpecialFolderPathW(nullptr, path, csidl, FALSE));
  std::u16string folder = path;
  if (folder.back() != u'\\') folder += u'\\';
  return folder;
}

bool Exists(const CString& folder) {
  const platform::LinuxPath mapped = platform::MapToLinux(folder.GetString());
  return mapped && fs::is_directory(mapped.path);
}

// A temporary drive C: and the component's string 110 from a string table of the test's own.
class DataFoldersTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::u16string text = u"Orvek\\Common\\";
    m_block.assign(16, 0);
    m_block[kCommonDataFolderStringId % 16] = static_cast<WCHAR>(text.size());
    m_block.insert(m_block.begin() + kCommonDataFolderStringId % 16 + 1, text.begin(), text.end());
    m_entry = platform::ResourceEntry{{nullptr, 6},
                                      {nullptr, static_cast<WORD>(kCommonDataFolderStringId / 16 + 1)},
                                      0,
                                      m_block.data(),
                                      static_cast<DWORD>(m_block.size() * sizeof(WCHAR))};
    platform::RegisterResourceTable(Module(), &m_entry, 1);
    m_previous = AfxGetResourceHandle();
    AfxSetResourceHandle(Module());
  }
  void TearDown() override {
    AfxSetResourceHandle(m_previous);
    platform::UnregisterResourceTable(Module());
  }
  static HMODULE Module() { return reinterpret_cast<HMODULE>(&s_moduleTag); }

 private:
  static inline int s_moduleTag = 0;
  testsupport::TempRoot m_root;
  std::vector<WCHAR> m_block;
  platform::ResourceEntry m_entry{};
  HINSTANCE m_previous = nullptr;
};

TEST_F(DataFoldersTest, CompanyDataFolderIsNeverCreated) {
  const CString user = GetCompanyDataFolder(FALSE);
  const CString common = GetCompanyDataFolder(TRUE);
  EXPECT_EQ(Text(user), ShellFolder(CSIDL_APPDATA) + u"Orvek\\");
  EXPECT_EQ(Text(common), ShellFolder(CSIDL_COMMON_APPDATA) + u"Orvek\\");
  EXPECT_FALSE(Exists(user));
  EXPECT_FALSE(Exists(common));
}

TEST_F(DataFoldersTest, CommonDataFolderIsCreatedOnlyWhenAsked) {
  const std::u16string expected = ShellFolder(CSIDL_COMMON_APPDATA) + u"Orvek\\Common\\";
  EXPECT_EQ(Text(GetCommonDataFolder(FALSE)), expected);
  EXPECT_FALSE(Exists(CString(expected)));
  EXPECT_EQ(Text(GetCommonDataFolder(TRUE)), expected);
  EXPECT_TRUE(Exists(CString(expected)));
  EXPECT_EQ(Text(GetCommonDataFolder(TRUE)), expected);
}

// The host program's product name, made a folder name: blanks to "_", every "ORVEK_" out.
std::u16string HostProductFolderName() {
  std::u16string name = Text(GetProductName(CString()));
  for (WCHAR& ch : name) ch = ch == u' ' ? u'_' : ch;
  for (size_t at = name.find(u"ORVEK_"); at != std::u16string::npos; at = name.find(u"ORVEK_", at)) name.erase(at, 6);
  return name + u"\\";
}

TEST_F(DataFoldersTest, ProductFolderNames) {
  ASSERT_FALSE(GetProductName(CString()).IsEmpty());
  const struct {
    const WCHAR* name;
    std::u16string folder;
  } rows[] = {
      {nullptr, HostProductFolderName()}, {u"", HostProductFolderName()},     {u"Orvek_Photo", u"Orvek_Photo\\"},
      {u"ORVEK_Photo", u"Photo\\"},       {u"ORVEK Photo", u"ORVEK Photo\\"}, {u"My ORVEK_Tool", u"My Tool\\"},
      {u"ORVEK_ORVEK_x", u"x\\"},         {u"Photo\\", u"Photo\\"},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(Text(GetProductDataFolder(row.name, FALSE, FALSE)), ShellFolder(CSIDL_APPDATA) + u"Orvek\\" + row.folder)
        << Utf16ToUtf8(row.folder);
  }
  EXPECT_EQ(Text(GetProductDataFolder(nullptr, TRUE, FALSE)),
            ShellFolder(CSIDL_COMMON_APPDATA) + u"Orvek\\" + HostProductFolderName());
}

TEST_F(DataFoldersTest, ProductFolderIsCreatedWhenAsked) {
  const CString folder = GetProductDataFolder(u"Studio", FALSE, FALSE);
  EXPECT_FALSE(Exists(folder));
  EXPECT_EQ(Text(GetProductDataFolder(u"Studio", FALSE, TRUE)), Text(folder));
  EXPECT_TRUE(Exists(folder));
}

TEST_F(DataFoldersTest, ProductNameMayBeAStringId) {
  EXPECT_EQ(Text(GetProductDataFolder(MAKEINTRESOURCEW(kCommonDataFolderStringId), FALSE, FALSE)),
            ShellFolder(CSIDL_APPDATA) + u"Orvek\\Orvek\\Common\\");
}

}  // namespace
