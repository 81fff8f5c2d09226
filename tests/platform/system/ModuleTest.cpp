// Modules: loading a system library by its Windows path, own exports only, names and file names of loaded modules,
// the module holding an address, and the errors for missing, foreign and malformed files.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <math.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/fs/DriveMap.h"
#include "platform/system/Module.h"
#include "platform/types/ErrorCodes.h"
#include "platform/types/LastError.h"
#include "platform/types/WideString.h"
#include "support/TempRoot.h"

namespace {

using MathFunction = double (*)(double);

std::string LinuxFileOfSymbol(const void* symbol) {
  Dl_info info{};
  EXPECT_NE(dladdr(symbol, &info), 0);
  return info.dli_fname;
}

std::string MathLibrary() {
  return LinuxFileOfSymbol(reinterpret_cast<const void*>(static_cast<MathFunction>(&::cos)));
}

std::u16string ProgramPath() {
  return platform::MapToWindows(std::filesystem::read_symlink("/proc/self/exe").string());
}

std::u16string FileNameOf(HMODULE module) {
  WCHAR buffer[1024] = {};
  const DWORD length = GetModuleFileNameW(module, buffer, 1024);
  return std::u16string(buffer, length);
}

class ModuleTest : public testing::Test {
 protected:
  // Writes a file below drive C: and gives its Windows path.
  std::u16string WriteOnDriveC(const std::string& name, const std::string& content) {
    std::filesystem::create_directories(std::filesystem::path(root_.DriveC() + "/" + name).parent_path());
    std::ofstream(root_.DriveC() + "/" + name, std::ios::binary) << content;
    std::u16string windows = u"C:\\" + Utf8ToUtf16(name);
    for (WCHAR& c : windows) {
      if (c == u'/') c = u'\\';
    }
    return windows;
  }

  testsupport::TempRoot root_;
};

TEST_F(ModuleTest, NullModuleIsTheProgramOnDriveZ) {
  const std::u16string path = FileNameOf(nullptr);
  EXPECT_EQ(path, ProgramPath());
  EXPECT_TRUE(path.starts_with(u"Z:\\"));
  EXPECT_EQ(GetModuleHandleW(nullptr), platform::ComponentModule()) << "this code is linked into the program";
  EXPECT_EQ(FileNameOf(platform::ComponentModule()), path);
  EXPECT_EQ(platform::MapToWindows(platform::ComponentFolder()), path.substr(0, path.rfind(u'\\')));
}

TEST_F(ModuleTest, ShortBufferGetsTheStartOfTheName) {
  WCHAR buffer[6] = {u'#', u'#', u'#', u'#', u'#', u'#'};
  SetLastError(0);
  EXPECT_EQ(GetModuleFileNameW(nullptr, buffer, 5), 5u);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
  EXPECT_EQ(std::u16string(buffer), u"Z:\\" + ProgramPath().substr(3, 1));
  EXPECT_EQ(buffer[5], u'#');
  const std::u16string path = ProgramPath();
  std::u16string exact(path.size() + 1, u'#');
  EXPECT_EQ(GetModuleFileNameW(nullptr, exact.data(), static_cast<DWORD>(exact.size())), path.size());
  EXPECT_EQ(exact.substr(0, path.size()), path);
}

TEST_F(ModuleTest, SystemLibraryByItsWindowsPath) {
  const std::u16string path = platform::MapToWindows(MathLibrary());
  ASSERT_TRUE(path.starts_with(u"Z:\\"));
  const HMODULE module = LoadLibraryW(path.c_str());
  ASSERT_NE(module, nullptr) << GetLastError();
  const auto cosine = reinterpret_cast<MathFunction>(GetProcAddress(module, "cos"));
  ASSERT_NE(cosine, nullptr);
  EXPECT_EQ(cosine(0.0), 1.0);
  EXPECT_EQ(reinterpret_cast<void*>(cosine), dlsym(RTLD_DEFAULT, "cos"));
  EXPECT_EQ(FileNameOf(module), path);
  EXPECT_EQ(GetModuleHandleW(path.c_str()), module);
  const std::u16string leaf = path.substr(path.rfind(u'\\') + 1);
  EXPECT_EQ(GetModuleHandleW(leaf.c_str()), module) << "found by its file name";
  EXPECT_TRUE(FreeLibrary(module));
}

TEST_F(ModuleTest, OnlyTheModulesOwnExports) {
  const HMODULE module = LoadLibraryW(platform::MapToWindows(MathLibrary()).c_str());
  ASSERT_NE(module, nullptr);
  for (const char* name : {"printf", "no_such_function_here"}) {
    SetLastError(0);
    EXPECT_EQ(GetProcAddress(module, name), nullptr) << name;
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PROC_NOT_FOUND));
  }
  SetLastError(0);
  EXPECT_EQ(GetProcAddress(module, reinterpret_cast<LPCSTR>(static_cast<ULONG_PTR>(1))), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PROC_NOT_FOUND));
  EXPECT_TRUE(FreeLibrary(module));
}

TEST_F(ModuleTest, DllNameLoadsTheSharedObjectWithoutRegardToCase) {
  std::filesystem::create_directories(root_.DriveC() + "/mods");
  std::filesystem::copy_file(MathLibrary(), root_.DriveC() + "/mods/libmcopy.so");
  const HMODULE module = LoadLibraryW(u"C:\\MODS\\MCOPY.DLL");
  ASSERT_NE(module, nullptr) << GetLastError();
  EXPECT_EQ(FileNameOf(module), u"C:\\mods\\libmcopy.so");
  const auto root = reinterpret_cast<MathFunction>(GetProcAddress(module, "sqrt"));
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(root(16.0), 4.0);
  EXPECT_EQ(GetModuleHandleW(u"mcopy.dll"), module);
  EXPECT_EQ(LoadLibraryExW(u"C:\\mods\\mcopy", nullptr, LOAD_LIBRARY_AS_DATAFILE), module) << "a second load";
  EXPECT_TRUE(FreeLibrary(module));
  EXPECT_TRUE(FreeLibrary(module));
  SetLastError(0);
  EXPECT_EQ(GetModuleHandleW(u"mcopy.dll"), nullptr) << "unloaded with the last FreeLibrary";
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MOD_NOT_FOUND));
}

TEST_F(ModuleTest, TheProgramsOwnFileGivesItsHandle) {
  EXPECT_EQ(LoadLibraryW(ProgramPath().c_str()), GetModuleHandleW(nullptr));
}

struct LoadFailure {
  const char16_t* name;
  DWORD error;
};

class ModuleLoadFailures : public ModuleTest, public testing::WithParamInterface<LoadFailure> {};

TEST_P(ModuleLoadFailures, SetTheWindowsError) {
  WriteOnDriveC("text/notes.dll", "this is not a module");
  SetLastError(0);
  EXPECT_EQ(LoadLibraryW(GetParam().name), nullptr);
  EXPECT_EQ(GetLastError(), GetParam().error);
}

INSTANTIATE_TEST_SUITE_P(Names, ModuleLoadFailures,
                         testing::Values(LoadFailure{u"no-such-module.dll", ERROR_MOD_NOT_FOUND},
                                         LoadFailure{u"C:\\missing\\x.dll", ERROR_MOD_NOT_FOUND},
                                         LoadFailure{u"C:\\text\\notes.dll", ERROR_BAD_EXE_FORMAT},
                                         LoadFailure{u"..\\..\\..\\..\\..\\escape.dll", ERROR_MOD_NOT_FOUND},
                                         LoadFailure{u"\\\\server\\share\\x.dll", ERROR_BAD_NETPATH},
                                         LoadFailure{u"", ERROR_INVALID_PARAMETER}));

TEST_F(ModuleTest, BadArgumentsAndHandles) {
  SetLastError(0);
  EXPECT_EQ(LoadLibraryExW(u"x.dll", reinterpret_cast<HANDLE>(4), 0), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  EXPECT_EQ(LoadLibraryExW(u"x.dll", nullptr, 0x80000000u), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));

  int notAModule = 0;
  const auto bogus = reinterpret_cast<HMODULE>(&notAModule);
  SetLastError(0);
  EXPECT_FALSE(FreeLibrary(bogus));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
  EXPECT_EQ(GetModuleFileNameW(bogus, nullptr, 0), 0u);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MOD_NOT_FOUND));
  EXPECT_EQ(GetProcAddress(bogus, "cos"), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MOD_NOT_FOUND));
  EXPECT_TRUE(FreeLibrary(GetModuleHandleW(nullptr))) << "a module not loaded by LoadLibraryW stays";
}

TEST_F(ModuleTest, ModuleHandleFromAnAddressItHolds) {
  const HMODULE math = LoadLibraryW(platform::MapToWindows(MathLibrary()).c_str());
  ASSERT_NE(math, nullptr);
  HMODULE found = nullptr;
  const auto cosine = reinterpret_cast<LPCWSTR>(static_cast<MathFunction>(&::cos));
  EXPECT_TRUE(GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                                 cosine, &found));
  EXPECT_EQ(found, math);
  static const int kInTheProgram = 0;
  EXPECT_TRUE(GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                                 reinterpret_cast<LPCWSTR>(&kInTheProgram), &found));
  EXPECT_EQ(found, GetModuleHandleW(nullptr));
  EXPECT_TRUE(FreeLibrary(math));
}

TEST_F(ModuleTest, ModuleHandleWithALoadOfItsOwnStaysUntilFreed) {
  std::filesystem::create_directories(root_.DriveC() + "/mods");
  std::filesystem::copy_file(MathLibrary(), root_.DriveC() + "/mods/libmcopy.so");
  const HMODULE module = LoadLibraryW(u"C:\\mods\\mcopy.dll");
  ASSERT_NE(module, nullptr) << GetLastError();
  HMODULE found = nullptr;
  ASSERT_TRUE(GetModuleHandleExW(0, u"mcopy.dll", &found));
  EXPECT_EQ(found, module);
  HMODULE unchanged = nullptr;
  ASSERT_TRUE(GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT, u"mcopy.dll", &unchanged));
  EXPECT_EQ(unchanged, module);
  EXPECT_TRUE(FreeLibrary(module));
  EXPECT_EQ(GetModuleHandleW(u"mcopy.dll"), module) << "the load GetModuleHandleExW took holds it";
  EXPECT_TRUE(FreeLibrary(module));
  SetLastError(0);
  EXPECT_EQ(GetModuleHandleW(u"mcopy.dll"), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MOD_NOT_FOUND));
}

struct HandleExFailure {
  DWORD flags;
  const char16_t* name;
  bool withResult;
  DWORD error;
};

class ModuleHandleExFailures : public ModuleTest, public testing::WithParamInterface<HandleExFailure> {};

TEST_P(ModuleHandleExFailures, SetTheWindowsErrorAndNoModule) {
  HMODULE found = reinterpret_cast<HMODULE>(&found);
  SetLastError(0);
  EXPECT_FALSE(GetModuleHandleExW(GetParam().flags, GetParam().name, GetParam().withResult ? &found : nullptr));
  EXPECT_EQ(GetLastError(), GetParam().error);
  if (GetParam().withResult) {
    EXPECT_EQ(found, nullptr);
  }
}

constexpr DWORD kFromAddress = GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT;
constexpr DWORD kPinnedUnchanged = GET_MODULE_HANDLE_EX_FLAG_PIN | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT;

INSTANTIATE_TEST_SUITE_P(
    Cases, ModuleHandleExFailures,
    testing::Values(HandleExFailure{0, u"no-such-module.dll", true, ERROR_MOD_NOT_FOUND},
                    HandleExFailure{kFromAddress, reinterpret_cast<const char16_t*>(8), true, ERROR_MOD_NOT_FOUND},
                    HandleExFailure{kPinnedUnchanged, nullptr, true, ERROR_INVALID_PARAMETER},
                    HandleExFailure{0x80000000u, nullptr, true, ERROR_INVALID_PARAMETER},
                    HandleExFailure{0, nullptr, false, ERROR_INVALID_PARAMETER}));

}  // namespace
