#include <dlfcn.h>
#include <gtest/gtest.h>

#include <memory>

#include "support/TempRoot.h"

namespace {

struct LibraryCloser {
  void operator()(void* handle) const { dlclose(handle); }
};

// The shared library exports the base library's classes by their C++ names and keeps its own internals hidden.
TEST(ComponentLibraryTest, ExportsTheBaseLibraryAndNothingOfTheLayer) {
  const testsupport::TempRoot root;
  std::unique_ptr<void, LibraryCloser> library(dlopen(ORVEK_COMPONENT_LIBRARY, RTLD_NOW | RTLD_LOCAL));
  ASSERT_NE(library, nullptr) << dlerror();
  for (const char* exported : {"_ZNK6RkOSAL8RkString9GetLengthEv", "_ZN6RkOSAL17RkCriticalSectionC1Ev",
                               "_ZN6RkOSAL6RkPathC1Ev"}) {
    EXPECT_NE(dlsym(library.get(), exported), nullptr) << exported;
  }
  EXPECT_EQ(dlsym(library.get(), "_Z22GetLanguageCodeByIndexj"), nullptr) << "component helpers stay inside";
}

}  // namespace
