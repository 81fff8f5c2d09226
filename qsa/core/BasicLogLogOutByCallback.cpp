#include "qsa/core/BasicLogLogOutByCallback.h"

#include <algorithm>

#include "platform/kernel/Clock.h"
#include "qsa/core/RkQsa.h"

namespace {

// Built without code and destroyed after every object of a later initialisation priority, the application object
// among them: the log may hand it lines until the application object has ended.
constinit C_BasicLog_LogOutByCallback g_hostLogOutput __attribute__((init_priority(101)));

}  // namespace

C_BasicLog_LogOutByCallback::~C_BasicLog_LogOutByCallback() { Stop(); }

C_BasicLog_LogOutByCallback& C_BasicLog_LogOutByCallback::Instance() { return g_hostLogOutput; }

IRkQsaCB_LogSink* C_BasicLog_LogOutByCallback::GetHostLogSink() { return CRkQsa::FindHostLogSink(); }

int C_BasicLog_LogOutByCallback::MapHostLevel(DWORD answer) {
  switch (answer) {
    case 1:
      return LOG_ERR;
    case 2:
      return LOG_DEBUG;
    case 3:
      return kEveryLevel;
    default:
      return 0;
  }
}

bool C_BasicLog_LogOutByCallback::LevelIsKnown() const {
  return m_levelGeneration.load(std::memory_order_acquire) == m_hostsGeneration.load(std::memory_order_acquire);
}

bool C_BasicLog_LogOutByCallback::LevelIsFresh() const {
  return LevelIsKnown() && GetTickCount() - m_levelAskedAt.load(std::memory_order_acquire) < kLevelLifetimeMs;
}

int C_BasicLog_LogOutByCallback::GetLevel() {
  return LevelIsKnown() ? std::max(m_hostLevel.load(std::memory_order_acquire), LOG_ERR) : kEveryLevel;
}

void C_BasicLog_LogOutByCallback::WriteLine(int level, LPCWSTR text) {
  if (LevelIsFresh() && level > m_hostLevel.load(std::memory_order_acquire)) return;
  const std::lock_guard<std::mutex> hold(m_queueLock);
  if (m_stopped || m_pending.size() >= kMaxPendingLines) return;
  if (!m_pDelivery) {
    m_pDelivery = std::make_unique<TDelivery>();
    m_pDelivery->thread = std::thread(&C_BasicLog_LogOutByCallback::Run, this, m_pDelivery.get());
  }
  m_pending.push_back({level, std::u16string(text)});
  m_pDelivery->wake.notify_one();
}

void C_BasicLog_LogOutByCallback::Stop() {
  std::unique_ptr<TDelivery> delivery;
  {
    const std::lock_guard<std::mutex> hold(m_queueLock);
    m_stopped = true;
    if (!m_pDelivery) return;
    m_pDelivery->wake.notify_one();
    delivery = std::move(m_pDelivery);
  }
  delivery->thread.join();
}

// Stop moves the delivery out of the member before joining, so the thread is handed its own pointer to it.
void C_BasicLog_LogOutByCallback::Run(TDelivery* delivery) {
  std::unique_lock<std::mutex> hold(m_queueLock);
  while (true) {
    delivery->wake.wait(hold, [this] { return m_stopped || !m_pending.empty(); });
    if (m_pending.empty()) return;
    std::vector<TLine> batch;
    batch.swap(m_pending);
    hold.unlock();
    RefreshLevel();
    for (const TLine& line : batch) {
      if (line.level <= m_hostLevel.load(std::memory_order_acquire)) Deliver(line);
    }
    hold.lock();
  }
}

void C_BasicLog_LogOutByCallback::RefreshLevel() {
  if (LevelIsFresh()) return;
  // The answer is as young as the moment before the question.
  const DWORD generation = m_hostsGeneration.load(std::memory_order_acquire);
  const DWORD askedAt = GetTickCount();
  int level = 0;
  if (IRkQsaCB_LogSink* sink = GetHostLogSink()) {
    DWORD answer = 0;
    try {
      if (SUCCEEDED(sink->QSA_GetLogLevel(&answer))) level = MapHostLevel(answer);
    } catch (...) {
      // A host's failure to answer forwards nothing, like a failed answer.
    }
    sink->Release();
  }
  m_hostLevel.store(level, std::memory_order_release);
  m_levelAskedAt.store(askedAt, std::memory_order_release);
  m_levelGeneration.store(generation, std::memory_order_release);
  LevelsChanged();
}

void C_BasicLog_LogOutByCallback::Deliver(const TLine& line) {
  IRkQsaCB_LogSink* sink = GetHostLogSink();
  if (sink == nullptr) return;
  try {
    sink->QSA_WriteLog(line.text.c_str());
  } catch (...) {
    // The host's failure loses this line only; the thread goes on with the next.
  }
  sink->Release();
}
