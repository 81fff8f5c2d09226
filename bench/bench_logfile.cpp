// Log lines per second into a log file: the component's delayed file output (its writer thread appending the
// collected lines every 100 ms, cut back between 10 and 20 MB as the logger's defaults do) and its plain file output
// (open, append, close per line), against log4cplus's RollingFileAppender rolling over at 20 MB with a comparable
// pattern (level, local date and time with milliseconds, process and thread ids, text), with its default flush per
// line and with flushing left to its stream. The timed loop holds the writing; what is still buffered when it ends
// is written untimed by either.
#include <benchmark/benchmark.h>
#include <log4cplus/fileappender.h>
#include <log4cplus/initializer.h>
#include <log4cplus/layout.h>
#include <log4cplus/logger.h>
#include <log4cplus/loggingmacros.h>
#include <stdlib.h>

#include <filesystem>
#include <memory>
#include <string>

#include "platform/fs/DriveMap.h"
#include "qsa/base/BasicLogLogOutFileDelayed.h"
#include "qsa_helper/BasicLogLog.h"

namespace {

constexpr int kMinSize = 0xA00000;
constexpr int kMaxSize = 0x1400000;
constexpr char kLog4cplusPattern[] = "%-11p %d{%d.%m.%Y %H:%M:%S.%q} [%i:%t]\t%m%n";

// A fresh folder below /tmp for one benchmark, removed with its files afterwards.
class BenchFolder {
 public:
  BenchFolder() {
    char pattern[] = "/tmp/orvek-benchlog-XXXXXX";
    m_path = mkdtemp(pattern);
  }
  ~BenchFolder() { std::filesystem::remove_all(m_path); }
  BenchFolder(const BenchFolder&) = delete;
  BenchFolder& operator=(const BenchFolder&) = delete;

  std::string Linux(const char* name) const { return m_path + "/" + name; }
  std::u16string Windows(const char* name) const { return platform::MapToWindows(Linux(name)); }

 private:
  std::string m_path;
};

template <class Output>
void LogIntoComponentFile(benchmark::State& state) {
  const BenchFolder folder;
  {
    Output output(folder.Windows("bench.LOG").c_str(), LOG_ERR, kMinSize, kMaxSize);
    C_BasicLog_Log log(&output);
    long i = 0;
    for (auto _ : state) LogPrintf(&log, LOG_ERR, u"Upload of %s: %ld bytes", u"photo.jpg", ++i);
  }
  state.SetItemsProcessed(state.iterations());
}

void BM_DelayedFile(benchmark::State& state) { LogIntoComponentFile<C_BasicLog_LogOut_File_Delayed>(state); }
BENCHMARK(BM_DelayedFile)->UseRealTime();

void BM_PlainFile(benchmark::State& state) { LogIntoComponentFile<C_BasicLog_LogOut_File>(state); }
BENCHMARK(BM_PlainFile)->UseRealTime();

void LogIntoRollingFile(benchmark::State& state, bool immediateFlush) {
  static log4cplus::Initializer initializer;
  const BenchFolder folder;
  log4cplus::Logger logger = log4cplus::Logger::getInstance(immediateFlush ? "rolling-flushed" : "rolling");
  logger.setAdditivity(false);
  logger.setLogLevel(log4cplus::TRACE_LOG_LEVEL);
  log4cplus::SharedAppenderPtr appender(
      new log4cplus::RollingFileAppender(folder.Linux("bench.log"), kMaxSize, 1, immediateFlush));
  appender->setLayout(std::make_unique<log4cplus::PatternLayout>(kLog4cplusPattern));
  logger.addAppender(appender);
  long i = 0;
  for (auto _ : state) LOG4CPLUS_ERROR_FMT(logger, "Upload of %s: %ld bytes", "photo.jpg", ++i);
  logger.removeAllAppenders();
  state.SetItemsProcessed(state.iterations());
}

void BM_Log4cplus_RollingFile(benchmark::State& state) { LogIntoRollingFile(state, true); }
BENCHMARK(BM_Log4cplus_RollingFile)->UseRealTime();

void BM_Log4cplus_RollingFile_Buffered(benchmark::State& state) { LogIntoRollingFile(state, false); }
BENCHMARK(BM_Log4cplus_RollingFile_Buffered)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
