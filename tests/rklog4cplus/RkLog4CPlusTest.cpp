// Which configuration file the set-up takes for a host program, and the configuration without one.
#include "rklog4cplus/RkLog4CPlus.h"

#include <gtest/gtest.h>
#include <log4cplus/hierarchy.h>
#include <log4cplus/logger.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/fs/CurrentDirectory.h"
#include "rklog4cplus/EmptyConfigurator.h"
#include "support/TempRoot.h"

namespace {

class RkLog4CPlusTest : public testing::Test {
 protected:
  RkLog4CPlusTest() { std::filesystem::create_directories(Prog()); }
  ~RkLog4CPlusTest() override { log4cplus::Logger::getDefaultHierarchy().resetConfiguration(); }

  std::string Prog() const { return root_.DriveC() + "/Prog"; }

  // Files and folders beside C:\Prog\Host.exe; a name ending in "/" is a folder.
  void Make(const std::vector<std::string>& names) const {
    for (const std::string& name : names) {
      if (name.back() == '/') {
        std::filesystem::create_directories(Prog() + "/" + name);
      } else {
        std::ofstream(Prog() + "/" + name) << "log4cplus.rootLogger=OFF\n";
      }
    }
  }

  testsupport::TempRoot root_;
};

TEST_F(RkLog4CPlusTest, TakesTheFirstConfigurationFileThatExists) {
  const struct {
    std::vector<std::string> present;
    CString chosen;
  } rows[] = {
      {{"Host.log.cfg", "log4cplus.cfg"}, u"C:\\Prog\\Host.log.cfg"},
      {{"Host.log.cfg.personal", "Host.log.cfg", "log4cplus.cfg.personal"}, u"C:\\Prog\\Host.log.cfg.personal"},
      {{"log4cplus.cfg.personal", "log4cplus.cfg"}, u"C:\\Prog\\log4cplus.cfg.personal"},
      {{"log4cplus.cfg"}, u"C:\\Prog\\log4cplus.cfg"},
      {{"Host.log.cfg/", "log4cplus.cfg"}, u"C:\\Prog\\log4cplus.cfg"},
      {{"log4cplus.cfg/"}, u""},
      {{"Host.cfg", "Host.exe.log.cfg", "Other.log.cfg"}, u""},
  };
  for (const auto& row : rows) {
    std::filesystem::remove_all(Prog());
    std::filesystem::create_directories(Prog());
    Make(row.present);
    EXPECT_EQ(rklog4cplus::RkLog4CPlus::FindConfigurationFile(u"C:\\Prog\\Host.exe"), row.chosen)
        << testing::PrintToString(row.present);
  }
}

TEST_F(RkLog4CPlusTest, WithoutAProgramPathOnlyLog4cplusCfgOfTheCurrentFolderIsTried) {
  Make({"Host.log.cfg"});
  WCHAR previous[MAX_PATH];
  ASSERT_GT(GetCurrentDirectoryW(MAX_PATH, previous), 0u);
  ASSERT_TRUE(SetCurrentDirectoryW(u"C:\\Prog"));
  EXPECT_EQ(rklog4cplus::RkLog4CPlus::FindConfigurationFile(u""), u"");
  Make({"log4cplus.cfg"});
  EXPECT_EQ(rklog4cplus::RkLog4CPlus::FindConfigurationFile(u""), u"log4cplus.cfg");
  SetCurrentDirectoryW(previous);
}

TEST_F(RkLog4CPlusTest, TheEmptyConfigurationSwitchesLoggingOff) {
  rklog4cplus::EmptyConfigurator().configure();
  log4cplus::Logger root = log4cplus::Logger::getRoot();
  EXPECT_EQ(root.getLogLevel(), log4cplus::OFF_LOG_LEVEL);
  EXPECT_FALSE(log4cplus::Logger::getInstance("rklog4cplus").isEnabledFor(log4cplus::FATAL_LOG_LEVEL));
  EXPECT_NE(root.getAppender("STDOUT"), nullptr);
}

}  // namespace
