// LoadLibraryExW with LOAD_LIBRARY_REQUIRE_SIGNED_TARGET refuses a code module that others than its owner may
// write; without the flag the same file loads.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <math.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "platform/system/Module.h"
#include "platform/types/ErrorCodes.h"
#include "platform/types/LastError.h"
#include "platform/types/WideString.h"
#include "support/TempRoot.h"

namespace {

using MathFunction = double (*)(double);

std::string MathLibrary() {
  Dl_info info{};
  EXPECT_NE(0, dladdr(reinterpret_cast<const void*>(static_cast<MathFunction>(&::cos)), &info));
  return info.dli_fname;
}

class TrustedModuleTest : public testing::Test {
 protected:
  // A copy of the math library on drive C: with the mode; its Windows path.
  std::u16string Plant(const std::string& name, mode_t mode) {
    std::filesystem::create_directories(root_.DriveC());
    const std::string target = root_.DriveC() + "/" + name;
    std::filesystem::copy_file(MathLibrary(), target);
    chmod(target.c_str(), mode);
    return u"C:\\" + Utf8ToUtf16(name);
  }
  testsupport::TempRoot root_;
};

TEST_F(TrustedModuleTest, ModulesOthersMayWriteAreRefused) {
  struct Case {
    const char* name;
    mode_t mode;
    bool loads;
  };
  for (const Case& c : {Case{"libowner.so", 0755, true}, Case{"libgroup.so", 0775, false},
                        Case{"libworld.so", 0757, false}}) {
    const std::u16string path = Plant(c.name, c.mode);
    SetLastError(0);
    const HMODULE module = LoadLibraryExW(path.c_str(), nullptr, LOAD_LIBRARY_REQUIRE_SIGNED_TARGET);
    EXPECT_EQ(c.loads, module != nullptr) << c.name;
    if (module != nullptr) {
      FreeLibrary(module);
    } else {
      EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_IMAGE_HASH), GetLastError());
    }
  }
  const HMODULE plain = LoadLibraryExW(u"C:\\libgroup.so", nullptr, 0);
  EXPECT_NE(nullptr, plain);
  FreeLibrary(plain);
}

}  // namespace
