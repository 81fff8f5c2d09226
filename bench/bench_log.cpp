// One log line through the component's log (into the ring buffer, into the multiplier, filtered out by level)
// against the same three cases with log4cplus: a logger with a pattern layout of comparable fields writing into
// memory.
#include <benchmark/benchmark.h>
#include <log4cplus/appender.h>
#include <log4cplus/initializer.h>
#include <log4cplus/layout.h>
#include <log4cplus/logger.h>
#include <log4cplus/loggingmacros.h>

#include <memory>
#include <string>

#include "qsa_helper/BasicLogLog.h"
#include "qsa_helper/BasicLogMultiplier.h"
#include "qsa_helper/BasicLogRingBuffer.h"

namespace {

// Keeps the most recent formatted text in memory, like the ring buffer: the older half goes when it is full.
class MemoryAppender : public log4cplus::Appender {
 public:
  static constexpr size_t kCapacity = 3 * 1024 * 1024;

  ~MemoryAppender() override { destructorImpl(); }
  void close() override { closed = true; }

 protected:
  void append(const log4cplus::spi::InternalLoggingEvent& event) override {
    const log4cplus::tstring& line = formatEvent(event);
    if (m_text.size() + line.size() > kCapacity) m_text.erase(0, m_text.size() / 2);
    m_text += line;
  }

 private:
  std::string m_text;
};

// Fields comparable to the component's prefix: level, local date and time with milliseconds, process and thread.
constexpr char kPattern[] = "%-11p %d{%d.%m.%Y %H:%M:%S.%q} [%i:%t]\t%m%n";

log4cplus::Logger MakeLogger(const char* name, int appenders, log4cplus::LogLevel level) {
  static log4cplus::Initializer initializer;
  log4cplus::Logger logger = log4cplus::Logger::getInstance(name);
  logger.setAdditivity(false);
  logger.setLogLevel(level);
  for (int i = 0; i < appenders; ++i) {
    log4cplus::SharedAppenderPtr appender(new MemoryAppender);
    appender->setLayout(std::make_unique<log4cplus::PatternLayout>(kPattern));
    logger.addAppender(appender);
  }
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

void BM_Log4cplus_Memory(benchmark::State& state) {
  log4cplus::Logger logger = MakeLogger("memory", 1, log4cplus::TRACE_LOG_LEVEL);
  long i = 0;
  for (auto _ : state) LOG4CPLUS_ERROR_FMT(logger, "Upload of %s: %ld bytes", "photo.jpg", ++i);
}
BENCHMARK(BM_Log4cplus_Memory);

void BM_Log4cplus_TwoAppenders(benchmark::State& state) {
  log4cplus::Logger logger = MakeLogger("two", 2, log4cplus::TRACE_LOG_LEVEL);
  long i = 0;
  for (auto _ : state) LOG4CPLUS_ERROR_FMT(logger, "Upload of %s: %ld bytes", "photo.jpg", ++i);
}
BENCHMARK(BM_Log4cplus_TwoAppenders);

void BM_Log4cplus_Filtered(benchmark::State& state) {
  log4cplus::Logger logger = MakeLogger("filtered", 1, log4cplus::ERROR_LOG_LEVEL);
  long i = 0;
  for (auto _ : state) LOG4CPLUS_DEBUG_FMT(logger, "Upload of %s: %ld bytes", "photo.jpg", ++i);
}
BENCHMARK(BM_Log4cplus_Filtered);

}  // namespace

BENCHMARK_MAIN();
