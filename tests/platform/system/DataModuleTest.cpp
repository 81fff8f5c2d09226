// Modules loaded as data: a bundle file's resources, an ELF file read without running any of its code, a module
// already in the process that only gains a load, and the files that are neither.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/fs/DriveMap.h"
#include "platform/system/Module.h"
#include "platform/system/Resources.h"
#include "platform/types/ErrorCodes.h"
#include "platform/types/LastError.h"
#include "support/ResourceBundleWriter.h"
#include "support/TempRoot.h"

namespace {

using testsupport::BundleResource;

constexpr DWORD kDataFlags[] = {LOAD_LIBRARY_AS_DATAFILE, LOAD_LIBRARY_AS_DATAFILE_EXCLUSIVE,
                                LOAD_LIBRARY_AS_IMAGE_RESOURCE};

std::string ThisLibrary() {
  Dl_info info{};
  EXPECT_NE(dladdr(reinterpret_cast<const void*>(&LoadLibraryExW), &info), 0);
  return info.dli_fname;
}

class DataModuleTest : public testing::Test {
 protected:
  void SetUp() override { std::filesystem::create_directories(root_.DriveC()); }

  std::u16string Write(const std::string& name, const std::string& bytes) {
    testsupport::WriteBytes(root_.DriveC() + "/" + name, bytes);
    return u"C:\\" + std::u16string(name.begin(), name.end());
  }

  testsupport::TempRoot root_;
};

TEST_F(DataModuleTest, ABundleFileGivesItsResourcesUntilFreed) {
  const std::u16string path =
      Write("pack.dll", testsupport::BundleBytes({{10, 101, 0, "0123456789"}, {23, 102, 0x0407, "<p>x</p>"}}));
  for (DWORD flags : kDataFlags) {
    const HMODULE module = LoadLibraryExW(path.c_str(), nullptr, flags);
    ASSERT_NE(module, nullptr) << GetLastError();
    const HRSRC data = FindResourceW(module, MAKEINTRESOURCEW(101), RT_RCDATA);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(SizeofResource(module, data), 10u);
    EXPECT_EQ(std::string(static_cast<const char*>(LockResource(LoadResource(module, data))), 10), "0123456789");
    EXPECT_NE(FindResourceW(module, u"#102", RT_HTML), nullptr);
    SetLastError(0);
    EXPECT_EQ(GetProcAddress(module, "LoadLibraryExW"), nullptr) << "a data module runs nothing";
    EXPECT_TRUE(FreeLibrary(module));
    EXPECT_EQ(FindResourceW(module, MAKEINTRESOURCEW(101), RT_RCDATA), nullptr) << "its table goes with it";
  }
}

TEST_F(DataModuleTest, AnElfFileNotLoadedIsReadWithoutRunningIt) {
  std::filesystem::copy_file(ThisLibrary(), root_.DriveC() + "/copy.so");
  const HMODULE module = LoadLibraryExW(u"C:\\copy.so", nullptr, LOAD_LIBRARY_AS_DATAFILE);
  ASSERT_NE(module, nullptr) << GetLastError();
  SetLastError(0);
  EXPECT_EQ(GetModuleHandleW(u"C:\\copy.so"), nullptr) << "the file is not mapped as code";
  EXPECT_EQ(FindResourceW(module, MAKEINTRESOURCEW(1), RT_VERSION), nullptr) << "the layer has no resources";
  EXPECT_TRUE(FreeLibrary(module));
}

TEST_F(DataModuleTest, AModuleInTheProcessOnlyGainsALoad) {
  const std::u16string path = platform::MapToWindows(ThisLibrary());
  const HMODULE loaded = GetModuleHandleW(path.c_str());
  ASSERT_NE(loaded, nullptr);
  EXPECT_EQ(LoadLibraryExW(path.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE), loaded);
  EXPECT_TRUE(FreeLibrary(loaded));
  const std::u16string program = platform::MapToWindows(std::filesystem::read_symlink("/proc/self/exe").string());
  EXPECT_EQ(LoadLibraryExW(program.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE), GetModuleHandleW(nullptr));
}

struct DataLoadFailure {
  const char* name;
  std::string bytes;
  DWORD error;
};

class DataModuleFailures : public DataModuleTest, public testing::WithParamInterface<DataLoadFailure> {};

TEST_P(DataModuleFailures, SetTheWindowsError) {
  const std::u16string path = Write(GetParam().name, GetParam().bytes);
  SetLastError(0);
  EXPECT_EQ(LoadLibraryExW(path.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE), nullptr);
  EXPECT_EQ(GetLastError(), GetParam().error);
}

const std::string kWholeBundle = testsupport::BundleBytes({{10, 1, 0, "abcdef"}});

INSTANTIATE_TEST_SUITE_P(
    Files, DataModuleFailures,
    testing::Values(DataLoadFailure{"text.dll", "this is not a module", ERROR_BAD_EXE_FORMAT},
                    DataLoadFailure{"cut.dll", kWholeBundle.substr(0, kWholeBundle.size() - 3), ERROR_BAD_EXE_FORMAT},
                    DataLoadFailure{"long.dll", kWholeBundle + "tail", ERROR_BAD_EXE_FORMAT},
                    DataLoadFailure{"header.dll", "ORVEKRSC\x05", ERROR_BAD_EXE_FORMAT}));

TEST_F(DataModuleTest, AMissingFileIsNoModule) {
  SetLastError(0);
  EXPECT_EQ(LoadLibraryExW(u"C:\\none.dll", nullptr, LOAD_LIBRARY_AS_DATAFILE), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MOD_NOT_FOUND));
}

}  // namespace
