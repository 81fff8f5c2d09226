// One log line through the component's log (into the ring buffer, into the multiplier, filtered out by level)
// against the same three cases with two references writing a comparable pattern (level, local date and time with
// milliseconds, process and thread ids, text) into memory: log4cplus with a pattern layout and spdlog with a pattern
// formatter.
#include <benchmark/benchmark.h>
#include <log4cplus/appender.h>
#include <log4cplus/initializer.h>
#include <log4cplus/layout.h>
#include <log4cplus/logger.h>
#include <log4cplus/loggingmacros.h>
#include <spdlog/logger.h>
#include <spdlog/sinks/base_sink.h>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "qsa_helper/BasicLogLog.h"
#include "qsa_helper/BasicLogMultiplier.h"
#include "qsa_helper/BasicLogRingBuffer.h"

namespace {

// Both references keep this much of the most recent text, like the ring buffer; the older half goes when it is full.
constexpr size_t kMemoryCapacity = 3 * 1024 * 1024;

void KeepRecent(std::string& memory, const char* text, size_t size) {
  if (memory.size() + size > kMemoryCapacity) memory.erase(0, memory.size() / 2);
  memory.append(text, size);
}

class MemoryAppender : public log4cplus::Appender {
 public:
  ~MemoryAppender() override { destructorImpl(); }
  void close() override { closed = true; }

 protected:
  void append(const log4cplus::spi::InternalLoggingEvent& event) override {
    const log4cplus::tstring& line = formatEvent(event);
    KeepRecent(m_text, line.data(), line.size());
  }

 private:
  std::string m_text;
};

// The sink formats each line with the logger's pattern at once, as the component's log does; spdlog's own ring
// buffer sink would keep the unformatted messages and format only when read.
class MemorySink : public spdlog::sinks::base_sink<std::mutex> {
 protected:
  void sink_it_(const spdlog::details::log_msg& msg) override {
    spdlog::memory_buf_t formatted;
    formatter_->format(msg, formatted);
    KeepRecent(m_text, formatted.data(), formatted.size());
  }
  void flush_() override {}

 private:
  std::string m_text;
};

constexpr char kLog4cplusPattern[] = "%-11p %d{%d.%m.%Y %H:%M:%S.%q} [%i:%t]\t%m%n";
constexpr char kSpdlogPattern[] = "%-11l %d.%m.%Y %H:%M:%S.%e [%P:%t]\t%v";

log4cplus::Logger MakeLog4cplus(const char* name, int appenders, log4cplus::LogLevel level) {
  static log4cplus::Initializer initializer;
  log4cplus::Logger logger = log4cplus::Logger::getInstance(name);
  logger.setAdditivity(false);
  logger.setLogLevel(level);
  for (int i = 0; i < appenders; ++i) {
    log4cplus::SharedAppenderPtr appender(new MemoryAppender);
    appender->setLayout(std::make_unique<log4cplus::PatternLayout>(kLog4cplusPattern));
    logger.addAppender(appender);
  }
  return logger;
}

spdlog::logger MakeSpdlog(const char* name, int sinks, spdlog::level::level_enum level) {
  std::vector<spdlog::sink_ptr> list;
  for (int i = 0; i < sinks; ++i) list.push_back(std::make_shared<MemorySink>());
  spdlog::logger logger(name, list.begin(), list.end());
  logger.set_pattern(kSpdlogPattern);
  logger.set_level(level);
  return logger;
}

void BM_RingBuffer(benchmark::State& state) {
  C_BasicLog_LogOut_RingBuffer ring;
  C_BasicLog_Log log(&ring);
  long i = 0;
  for (auto _ : state) LogPrintf(&log, LOG_ERR, u"Upload of %s: %ld bytes", u"photo.jpg", ++i);
}
BENCHMARK(BM_RingBuffer);

void BM_Multiplier(benchmark::State& state) {
  C_BasicLog_LogOut_RingBuffer ring;
  C_BasicLog_LogOut_RingBuffer second;
  C_BasicLog_LogOut_Multiplier multiplier;
  multiplier.AddOutput(&ring);
  multiplier.AddOutput(&second);
  C_BasicLog_Log log(&multiplier);
  long i = 0;
  for (auto _ : state) LogPrintf(&log, LOG_ERR, u"Upload of %s: %ld bytes", u"photo.jpg", ++i);
}
BENCHMARK(BM_Multiplier);

void BM_Filtered(benchmark::State& state) {
  C_BasicLog_LogOut_RingBuffer ring;
  ring.SetLevel(LOG_ERR);
  C_BasicLog_Log log(&ring);
  long i = 0;
  for (auto _ : state) LogPrintf(&log, LOG_DEBUG, u"Upload of %s: %ld bytes", u"photo.jpg", ++i);
}
BENCHMARK(BM_Filtered);

// The same two through the current log, as the component writes its lines.
void BM_RingBuffer_Current(benchmark::State& state) {
  C_BasicLog_LogOut_RingBuffer ring;
  C_BasicLog_Log log(&ring);
  g_pBasicLog = &log;
  long i = 0;
  for (auto _ : state) LogPrintf(g_pBasicLog, LOG_ERR, u"Upload of %s: %ld bytes", u"photo.jpg", ++i);
  g_pBasicLog.Retire(&log);
}
BENCHMARK(BM_RingBuffer_Current);

void BM_Filtered_Current(benchmark::State& state) {
  C_BasicLog_LogOut_RingBuffer ring;
  ring.SetLevel(LOG_ERR);
  C_BasicLog_Log log(&ring);
  g_pBasicLog = &log;
  long i = 0;
  for (auto _ : state) LogPrintf(g_pBasicLog, LOG_DEBUG, u"Upload of %s: %ld bytes", u"photo.jpg", ++i);
  g_pBasicLog.Retire(&log);
}
BENCHMARK(BM_Filtered_Current);

void BM_Spdlog_Memory(benchmark::State& state) {
  spdlog::logger logger = MakeSpdlog("memory", 1, spdlog::level::trace);
  long i = 0;
  for (auto _ : state) logger.error("Upload of {}: {} bytes", "photo.jpg", ++i);
}
BENCHMARK(BM_Spdlog_Memory);

void BM_Spdlog_TwoSinks(benchmark::State& state) {
  spdlog::logger logger = MakeSpdlog("two", 2, spdlog::level::trace);
  long i = 0;
  for (auto _ : state) logger.error("Upload of {}: {} bytes", "photo.jpg", ++i);
}
BENCHMARK(BM_Spdlog_TwoSinks);

void BM_Spdlog_Filtered(benchmark::State& state) {
  spdlog::logger logger = MakeSpdlog("filtered", 1, spdlog::level::err);
  long i = 0;
  for (auto _ : state) logger.debug("Upload of {}: {} bytes", "photo.jpg", ++i);
}
BENCHMARK(BM_Spdlog_Filtered);

void BM_Log4cplus_Memory(benchmark::State& state) {
  log4cplus::Logger logger = MakeLog4cplus("memory", 1, log4cplus::TRACE_LOG_LEVEL);
  long i = 0;
  for (auto _ : state) LOG4CPLUS_ERROR_FMT(logger, "Upload of %s: %ld bytes", "photo.jpg", ++i);
}
BENCHMARK(BM_Log4cplus_Memory);

void BM_Log4cplus_TwoAppenders(benchmark::State& state) {
  log4cplus::Logger logger = MakeLog4cplus("two", 2, log4cplus::TRACE_LOG_LEVEL);
  long i = 0;
  for (auto _ : state) LOG4CPLUS_ERROR_FMT(logger, "Upload of %s: %ld bytes", "photo.jpg", ++i);
}
BENCHMARK(BM_Log4cplus_TwoAppenders);

void BM_Log4cplus_Filtered(benchmark::State& state) {
  log4cplus::Logger logger = MakeLog4cplus("filtered", 1, log4cplus::ERROR_LOG_LEVEL);
  long i = 0;
  for (auto _ : state) LOG4CPLUS_DEBUG_FMT(logger, "Upload of %s: %ld bytes", "photo.jpg", ++i);
}
BENCHMARK(BM_Log4cplus_Filtered);

}  // namespace

BENCHMARK_MAIN();
