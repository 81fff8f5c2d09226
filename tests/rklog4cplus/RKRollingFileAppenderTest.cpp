// The appender's file name with its environment variables, and a configuration file that names the appender
// writing and rolling a real file.
#include "rklog4cplus/RKRollingFileAppender.h"

#include <gtest/gtest.h>
#include <log4cplus/configurator.h>
#include <log4cplus/hierarchy.h>
#include <log4cplus/logger.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/fs/TempFiles.h"
#include "support/ScopedEnvironment.h"
#include "support/TempRoot.h"

namespace {

CString TempFolder() {
  WCHAR folder[MAX_PATH + 1];
  const DWORD length = GetTempPathW(MAX_PATH + 1, folder);
  return CString(folder, static_cast<int>(length) - 1);
}

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class RKRollingFileAppenderTest : public testing::Test {
 protected:
  ~RKRollingFileAppenderTest() override {
    log4cplus::Logger::getDefaultHierarchy().resetConfiguration();
    rklog4cplus::RKRollingFileAppender::Withdraw();
  }

  testsupport::TempRoot root_;
  testsupport::ScopedEnvironment name_{"ORVEK_LOG_NAME", "album"};
  testsupport::ScopedEnvironment percent_{"ORVEK_LOG_PERCENT", "%ORVEK_LOG_NAME%"};
  testsupport::ScopedEnvironment long_{"ORVEK_LOG_LONG", std::string(300, 'x').c_str()};
  testsupport::ScopedEnvironment undefined_{"ORVEK_LOG_UNDEFINED", nullptr};
};

TEST_F(RKRollingFileAppenderTest, FileNamesGetTheirVariablesOrNothing) {
  const struct {
    CString file;
    CString expanded;
  } rows[] = {
      {u"%TEMP%\\x.log", TempFolder() + u"\\x.log"},
      {u"%ORVEK_LOG_UNDEFINED%\\x.log", u"\\x.log"},
      {u"C:\\logs\\%ORVEK_LOG_NAME%-%ORVEK_LOG_NAME%.log", u"C:\\logs\\album-album.log"},
      {u"C:\\logs\\%ORVEK_LOG_PERCENT%.log", u"C:\\logs\\%ORVEK_LOG_NAME%.log"},
      {u"C:\\logs\\%ORVEK_LOG_LONG%.log", u"C:\\logs\\.log"},
      {u"C:\\logs\\%%x.log", u"C:\\logs\\x.log"},
      {u"C:\\logs\\100%\\x.log", u"C:\\logs\\100%\\x.log"},
      {u"C:\\logs\\%ORVEK_LOG_NAME%\\50%x.log", u"C:\\logs\\album\\50%x.log"},
      {u"C:\\logs\\x.log", u"C:\\logs\\x.log"},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(rklog4cplus::RKRollingFileAppender::ExpandFileName(row.file), row.expanded)
        << testing::PrintToString(std::u16string(row.file.GetString()));
  }
}

TEST_F(RKRollingFileAppenderTest, AConfigurationNamingItWritesAndRollsTheFile) {
  ASSERT_TRUE(rklog4cplus::RKRollingFileAppender::Register());
  EXPECT_FALSE(rklog4cplus::RKRollingFileAppender::Register());
  std::filesystem::create_directories(root_.DriveC() + "/logs");
  const std::string config = root_.Path() + "/log4cplus.cfg";
  std::ofstream(config) << "log4cplus.rootLogger=INFO, R\n"
                           "log4cplus.appender.R=rklog4cplus::RKRollingFileAppender\n"
                           "log4cplus.appender.R.File=C:\\\\logs\\\\%ORVEK_LOG_NAME%.log\n"
                           "log4cplus.appender.R.MaxFileSize=200KB\n"
                           "log4cplus.appender.R.MaxBackupIndex=2\n"
                           "log4cplus.appender.R.layout=log4cplus::PatternLayout\n"
                           "log4cplus.appender.R.layout.ConversionPattern=%m%n\n";
  log4cplus::PropertyConfigurator::doConfigure(config);
  const log4cplus::Logger logger = log4cplus::Logger::getInstance("rklog4cplus");
  logger.forcedLog(log4cplus::INFO_LOG_LEVEL, "first line");
  const std::string file = root_.DriveC() + "/logs/album.log";
  EXPECT_EQ(ReadAll(file), "first line\n");

  const std::string line(1023, 'l');
  for (int i = 0; i < 300; ++i) logger.forcedLog(log4cplus::INFO_LOG_LEVEL, line);
  log4cplus::Logger::shutdown();
  ASSERT_TRUE(std::filesystem::exists(file + ".1"));
  EXPECT_EQ(ReadAll(file + ".1").substr(0, 11), "first line\n");
  EXPECT_LE(std::filesystem::file_size(file + ".1"), 200u * 1024u + line.size() + 1);
  EXPECT_GT(std::filesystem::file_size(file), 0u);
}

}  // namespace
