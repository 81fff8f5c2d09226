// The host log output in the loaded library: a host's log sink hears the library's lines, and the unload ends the
// delivery thread before the library's code goes, with every reference to the host given back.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include "orvekqsa/IRkQsa.h"
#include "orvekqsa/OrvekQsaExports.h"
#include "qsa/base/DataFolders.h"
#include "support/ProcessMaps.h"
#include "support/TempRoot.h"
#include "tests/qsa/base/SettingsTestSupport.h"
#include "tests/qsa/core/LogSinkHost.h"

namespace {

TEST(BasicLogLogOutByCallbackUnloadTest, TheUnloadEndsTheDeliveryAndGivesTheHostBack) {
  const testsupport::TempRoot root;
  settingstest::WriteIniFileAt(GetProductDataFolder(u"", FALSE, FALSE) + u"orvekqsa.cfg",
                               "[orvekqsa-overrides]\nmain*reset_callback=0\n");
  rkqsatest::SinkHost host(3);
  void* library = dlopen(ORVEK_COMPONENT_LIBRARY, RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(library, nullptr) << dlerror();
  const auto setHost = reinterpret_cast<PFN_RKSetHost>(dlsym(library, "RKSetHost"));
  const auto create = reinterpret_cast<PFN_CreateQSAInstanceW>(dlsym(library, "CreateQSAInstanceW"));
  ASSERT_NE(setHost, nullptr);
  ASSERT_NE(create, nullptr);
  ASSERT_EQ(setHost(&host), S_OK);
  IRkQsa* object = create();
  ASSERT_NE(object, nullptr);
  // Written by the construction once the host pointer is in place.
  host.WaitFor(u"Setting modifying ini files");
  object->Release();
  ASSERT_EQ(dlclose(library), 0);
  EXPECT_FALSE(testsupport::IsMapped("liborvekqsa"));
  EXPECT_EQ(host.refs.load(), 0);
}

}  // namespace
