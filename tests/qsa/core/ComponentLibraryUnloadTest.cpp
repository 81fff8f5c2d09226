// What stays in the process after the shared library is unloaded: log4cplus, which the library brought in, runs
// worker threads of its own, so its code must stay mapped after the unload.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "support/TempRoot.h"

namespace {

bool Mapped(const std::string& name) {
  std::ifstream maps("/proc/self/maps");
  std::string line;
  while (std::getline(maps, line)) {
    if (line.find(name) != std::string::npos) return true;
  }
  return false;
}

TEST(ComponentLibraryUnloadTest, Log4cplusStaysForItsThreads) {
  const testsupport::TempRoot root;
  void* library = dlopen(ORVEK_COMPONENT_LIBRARY, RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(library, nullptr) << dlerror();
  ASSERT_TRUE(Mapped("liblog4cplus"));
  ASSERT_EQ(dlclose(library), 0);
  EXPECT_FALSE(Mapped("liborvekqsa"));
  EXPECT_TRUE(Mapped("liblog4cplus"));
}

}  // namespace
