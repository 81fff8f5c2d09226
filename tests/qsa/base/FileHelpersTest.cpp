#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/fs/DriveMap.h"
#include "platform/fs/ShellFolders.h"
#include "platform/fs/TempFiles.h"
#include "platform/mfc/AfxResource.h"
#include "platform/system/Module.h"
#include "platform/types/WideString.h"
#include "qsa/base/FileHelpers.h"
#include "support/TempRoot.h"

namespace {

std::u16string Text(const CString& text) { return std::u16string(text.GetString(), text.GetLength()); }

TEST(FileHelpersTest, HostAndModulePaths) {
  const std::u16string program = platform::MapToWindows(std::filesystem::read_symlink("/proc/self/exe").string());
  EXPECT_EQ(Text(GetHostExecutablePath()), program);
  EXPECT_EQ(Text(GetModulePath(nullptr)), program);
  EXPECT_EQ(Text(GetModulePath(AfxGetInstanceHandle())), program);
  const HMODULE libc = GetModuleHandleW(u"libc.so.6");
  ASSERT_NE(libc, nullptr);
  const std::u16string library = Text(GetModulePath(libc));
  EXPECT_TRUE(library.starts_with(u"Z:\\")) << Utf16ToUtf8(library);
  EXPECT_TRUE(library.ends_with(u"\\libc.so.6")) << Utf16ToUtf8(library);
  int notAModule = 0;
  EXPECT_TRUE(GetModulePath(reinterpret_cast<HMODULE>(&notAModule)).IsEmpty());
}

TEST(FileHelpersTest, TemporaryAndSpecialFolders) {
  const testsupport::TempRoot root;
  WCHAR temp[MAX_PATH + 1] = {};
  ASSERT_GT(GetTempPathW(MAX_PATH + 1, temp), 0u);
  const CString folder = GetTempFolder();
  EXPECT_EQ(Text(folder), std::u16string(temp));
  EXPECT_TRUE(Text(folder).starts_with(u"C:\\"));
  EXPECT_TRUE(Text(folder).ends_with(u"\\"));
  WCHAR appData[MAX_PATH] = {};
  ASSERT_TRUE(SHGetSpecialFolderPathW(nullptr, appData, CSIDL_APPDATA, FALSE));
  EXPECT_EQ(Text(GetSpecialFolderPath(RkOSAL::RkPath::eAppData)), std::u16string(appData) + u"\\");
}

TEST(FileHelpersTest, AppendMissingBackslash) {
  const struct {
    const WCHAR* text;
    const WCHAR* expected;
  } rows[] = {{u"", u"\\"}, {u"C:", u"C:\\"}, {u"C:\\", u"C:\\"}, {u"a/", u"a/\\"}, {u"a\\\\", u"a\\\\"}};
  for (const auto& row : rows) {
    CString text(row.text);
    AppendMissingBackslash(text);
    EXPECT_EQ(Text(text), std::u16string(row.expected));
  }
}

TEST(FileHelpersTest, PartsOfAPath) {
  const struct {
    const WCHAR* path;
    const WCHAR* nameAndExtension;
    const WCHAR* name;
    const WCHAR* directory;
    const WCHAR* extension;
  } rows[] = {
      {u"C:\\dir\\sub\\file.tar.gz", u"file.tar.gz", u"file.tar", u"C:\\dir\\sub\\", u".gz"},
      {u"C:\\dir\\", u"", u"", u"C:\\dir\\", u""},
      {u"file.txt", u"file.txt", u"file", u"", u".txt"},
      {u"C:\\noext", u"noext", u"noext", u"C:\\", u""},
      {u"", u"", u"", u"", u""},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(Text(GetFileNameFromPath(row.path, TRUE)), std::u16string(row.nameAndExtension)) << Utf16ToUtf8(row.path);
    EXPECT_EQ(Text(GetFileNameFromPath(row.path, FALSE)), std::u16string(row.name)) << Utf16ToUtf8(row.path);
    EXPECT_EQ(Text(GetDirectoryFromPath(row.path)), std::u16string(row.directory)) << Utf16ToUtf8(row.path);
    EXPECT_EQ(Text(GetExtensionFromPath(row.path)), std::u16string(row.extension)) << Utf16ToUtf8(row.path);
  }
}

}  // namespace
