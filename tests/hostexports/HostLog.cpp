// The component's log lines reaching the host's log sink: from many threads at once, every line in its thread's order
// and none lost; from a sink that logs back into the component inside its callback; and past a sink that blocks
// until released, while the component's own calls go on. Each line is made by QSA_GetLastError, whose scope line
// names the length the caller passed, so a line tells its thread and its place.
#include <condition_variable>
#include <cstdlib>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "FakeHost.h"
#include "HostCases.h"
#include "HostCheck.h"
#include "orvekqsa/IRkQsa.h"
#include "orvekqsa/IRkQsaLogSink.h"
#include "orvekqsa/IRkQsaServiceInfo.h"

namespace hostexports {

namespace {

constexpr DWORD kEverything = 3;
constexpr char16_t kLastErrorScope[] = u"CRkQsa::QSA_GetLastError(";
constexpr char16_t kLengthField[] = u"maxLen=";

// The length a QSA_GetLastError scope line names; -1 for any other line.
long LoggedLength(const std::u16string& line) {
  if (line.find(kLastErrorScope) == std::u16string::npos) return -1;
  const size_t at = line.find(kLengthField);
  if (at == std::u16string::npos) return -1;
  long value = 0;
  for (size_t i = at + std::char_traits<char16_t>::length(kLengthField); i < line.size(); ++i) {
    if (line[i] < u'0' || line[i] > u'9') break;
    value = value * 10 + (line[i] - u'0');
  }
  return value;
}

// Logs one line naming the length through the object's QSA_GetLastError.
void LogLength(IRkQsa* object, DWORD length) { object->QSA_GetLastError(nullptr, &length); }

// The sink at the level of every line: keeps the lengths the lines name, after onLength has seen each.
class SinkPart : public CountedPart<IRkQsaCB_LogSink> {
 public:
  using CountedPart::CountedPart;
  HRESULT STDMETHODCALLTYPE QSA_GetLogLevel(DWORD* level) override {
    *level = kEverything;
    return kOk;
  }
  HRESULT STDMETHODCALLTYPE QSA_WriteLog(const WCHAR* text) override {
    const std::u16string line(text);
    const long length = LoggedLength(line);
    if (length >= 0 && onLength) onLength(length);
    std::lock_guard<std::mutex> hold(m_lock);
    if (length >= 0) m_lengths.push_back(length);
    m_changed.notify_all();
    return kOk;
  }

  // Waits until the line naming length has come; the lengths of the lines up to then, in their order.
  std::vector<long> WaitFor(long length) {
    std::unique_lock<std::mutex> hold(m_lock);
    m_changed.wait(hold, [&] {
      for (long seen : m_lengths) {
        if (seen == length) return true;
      }
      return false;
    });
    return m_lengths;
  }

  // Runs on the delivery thread for each QSA_GetLastError line, before the line is kept.
  std::function<void(long)> onLength;

 private:
  // Guards the lengths, which the delivery thread appends while the case waits.
  std::mutex m_lock;
  std::condition_variable m_changed;
  std::vector<long> m_lengths;
};

// The host pointer of the logging cases, offering the sink.
class LogHost : public IUnknown {
 public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
    if (object == nullptr) return kNoInterface;
    *object = iid == IID_IUnknown ? static_cast<IUnknown*>(this) : iid == IID_IRkQsaCB_LogSink ? &sink : nullptr;
    if (*object == nullptr) return kNoInterface;
    static_cast<IUnknown*>(*object)->AddRef();
    return kOk;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return static_cast<ULONG>(++refs); }
  ULONG STDMETHODCALLTYPE Release() override { return static_cast<ULONG>(--refs); }

  std::atomic<LONG> refs{0};
  SinkPart sink{*this};
};

// The library with one central object whose host pointer, kept by setting, offers the sink.
class LoggingRun {
 public:
  LoggingRun(const CaseArguments& arguments, LogHost& host) : m_host(host), m_library(arguments.library) {
    HOST_CHECK(m_library.IsComplete());
    if (!m_library.IsComplete()) return;
    HOST_CHECK(m_library.Functions().setHost(&host) == kOk);
    m_object = m_library.Functions().create();
    HOST_CHECK(m_object != nullptr);
  }
  // The object goes, then the library, whose unload ends the delivery: then the host has every reference back.
  ~LoggingRun() {
    if (m_object != nullptr) HOST_CHECK(m_object->Release() == 0);
  }

  IRkQsa* Object() const { return m_object; }
  LogHost& Host() const { return m_host; }

 private:
  LogHost& m_host;
  HostLibrary m_library;
  IRkQsa* m_object = nullptr;
};

constexpr int kThreads = 8;
constexpr long kLinesPerThread = 250;
constexpr long kThreadStride = 100000;
constexpr long kFinalLength = 999999;

void CheckThreadOrder(const std::vector<long>& lengths) {
  std::map<long, long> next;
  for (long length : lengths) {
    if (length == kFinalLength || length < kThreadStride) continue;
    const long thread = length / kThreadStride, place = length % kThreadStride;
    if (place != next[thread])
      std::fprintf(stderr, "thread %ld: line %ld came where %ld was due\n", thread, place, next[thread]);
    HOST_CHECK(place == next[thread]);
    next[thread] = place + 1;
  }
  HOST_CHECK(next.size() == kThreads);
  for (const auto& [thread, count] : next) HOST_CHECK(count == kLinesPerThread);
}

void CheckAllBack(const LogHost& host) {
  HOST_CHECK(host.refs == 0);
  HOST_CHECK(host.sink.refs == 0);
}

}  // namespace

void RunLogThreads(const CaseArguments& arguments) {
  WriteOverrides("main*reset_callback=0\n");
  LogHost host;
  {
    LoggingRun run(arguments, host);
    if (run.Object() == nullptr) return;
    std::vector<std::thread> threads;
    for (int t = 1; t <= kThreads; ++t) {
      threads.emplace_back([&run, t] {
        for (long i = 0; i < kLinesPerThread; ++i) LogLength(run.Object(), static_cast<DWORD>(t * kThreadStride + i));
      });
    }
    for (std::thread& thread : threads) thread.join();
    LogLength(run.Object(), kFinalLength);
    CheckThreadOrder(host.sink.WaitFor(kFinalLength));
  }
  CheckAllBack(host);
}

void RunLogReentrant(const CaseArguments& arguments) {
  WriteOverrides("main*reset_callback=0\n");
  constexpr long kTrigger = 424242, kFromInside = 434343;
  LogHost host;
  std::atomic<IRkQsa*> target{nullptr};
  std::atomic<bool> loggedBack{false};
  host.sink.onLength = [&](long length) {
    IRkQsa* object = target.load();
    if (length == kTrigger && object != nullptr && !loggedBack.exchange(true)) LogLength(object, kFromInside);
  };
  {
    LoggingRun run(arguments, host);
    if (run.Object() == nullptr) return;
    target = run.Object();
    LogLength(run.Object(), kTrigger);
    const std::vector<long> lengths = host.sink.WaitFor(kFromInside);
    target = nullptr;
    HOST_CHECK(loggedBack);
    // The line logged from inside the callback comes after the one that was being delivered.
    HOST_CHECK(lengths.size() >= 2 && lengths.back() == kFromInside);
  }
  CheckAllBack(host);
}

void RunLogBlocked(const CaseArguments& arguments) {
  WriteOverrides("main*reset_callback=0\n");
  constexpr long kBlocking = 515151, kWhileBlocked = 200000, kCallsWhileBlocked = 200;
  LogHost host;
  // Guards blocked and released: the delivery thread waits in the sink until the case lets it go.
  std::mutex gate;
  std::condition_variable changed;
  bool blocked = false, released = false;
  host.sink.onLength = [&](long length) {
    if (length != kBlocking) return;
    std::unique_lock<std::mutex> hold(gate);
    blocked = true;
    changed.notify_all();
    changed.wait(hold, [&] { return released; });
  };
  {
    LoggingRun run(arguments, host);
    if (run.Object() == nullptr) return;
    LogLength(run.Object(), kBlocking);
    {
      std::unique_lock<std::mutex> hold(gate);
      changed.wait(hold, [&] { return blocked; });
    }
    // While the sink holds the delivery, the component's own calls return, their lines waiting their turn.
    for (long i = 0; i < kCallsWhileBlocked; ++i) LogLength(run.Object(), static_cast<DWORD>(kWhileBlocked + i));
    if (IRkQsaServiceInfo* services = Query<IRkQsaServiceInfo>(run.Object(), IID_IRkQsaServiceInfo)) {
      DWORD count = 0;
      HOST_CHECK(services->GetServiceCount(&count) == kOk && count == 6);
      services->Release();
    }
    {
      std::lock_guard<std::mutex> hold(gate);
      released = true;
      changed.notify_all();
    }
    const std::vector<long> lengths = host.sink.WaitFor(kWhileBlocked + kCallsWhileBlocked - 1);
    long expected = kWhileBlocked;
    for (long length : lengths) {
      if (length >= kWhileBlocked && length < kWhileBlocked + kCallsWhileBlocked) HOST_CHECK(length == expected++);
    }
    HOST_CHECK(expected == kWhileBlocked + kCallsWhileBlocked);
  }
  CheckAllBack(host);
}

}  // namespace hostexports
