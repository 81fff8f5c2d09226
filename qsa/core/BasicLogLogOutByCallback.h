// The host log output: hands the log's lines to the log sink of the first live central object whose host pointer
// offers one, at the level that host chooses. Lines are queued under the log's lock and delivered in order by one
// thread of its own, so a host that logs back or blocks never holds up the log.
#pragma once

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "orvekqsa/IRkQsaLogSink.h"
#include "platform/types/BaseTypes.h"
#include "qsa_helper/BasicLogLogOut.h"

class C_BasicLog_LogOutByCallback : public C_BasicLog_LogOut {
 public:
  static constexpr DWORD kMaxDepth = 50;
  // Level name and process and thread ids.
  static constexpr DWORD kFlags = BASICLOG_FLAG_LEVEL | BASICLOG_FLAG_IDS;
  // The host's level is asked again once it is this old.
  static constexpr DWORD kLevelLifetimeMs = 250;
  // Lines waiting beyond this number are dropped, so a host that blocks cannot make the queue grow without end.
  static constexpr size_t kMaxPendingLines = 10000;
  // The level the output takes while the host's is not known: every line, filtered on delivery.
  static constexpr int kEveryLevel = 255;

  constexpr C_BasicLog_LogOutByCallback() = default;
  // Delivers what is queued and joins the delivery thread.
  ~C_BasicLog_LogOutByCallback() override;

  // The process's one instance, the one the central objects add to the log.
  static C_BasicLog_LogOutByCallback& Instance();

  // The host log sink as the live objects offer it now, with a reference; null for none.
  static IRkQsaCB_LogSink* GetHostLogSink();
  // The log level for a host's answer to QSA_GetLogLevel; 0 for an answer it does not know.
  static int MapHostLevel(DWORD answer);

  // Never: error lines keep coming, so that a host that chose 0 is asked again once its answer is old.
  BOOL IsSuspended() override { return FALSE; }
  // Queues the line when the host's level may take it, or when that level is old and is to be asked again; the
  // delivery thread starts with the first line.
  void WriteLine(int level, LPCWSTR text) override;
  DWORD GetMaxDepth() override { return kMaxDepth; }
  // kEveryLevel until the host of the present host pointers has been asked, then its level, at least LOG_ERR.
  int GetLevel() override;
  // Every change of GetLevel's answer is announced: a change of host pointers and every answer of the host.
  BOOL AnnouncesLevelChanges() override { return TRUE; }
  // The level is the host's to choose.
  void SetLevel(int) override {}
  DWORD GetFlags() override { return kFlags; }

  // Delivers the lines queued so far and ends the delivery thread; later lines are dropped. For the unload.
  void Stop();
  // The host pointers changed: the level in hand is the old host's, so the next line asks again.
  void ForgetLevel() {
    m_hostsGeneration.fetch_add(1, std::memory_order_acq_rel);
    LevelsChanged();
  }

 private:
  struct TLine {
    int level;
    std::u16string text;
  };
  // The delivery thread and what wakes it.
  struct TDelivery {
    std::condition_variable wake;
    std::thread thread;
  };

  void Run(TDelivery* delivery);
  // Asks the host's level when the one in hand is too old.
  void RefreshLevel();
  void Deliver(const TLine& line);
  // Whether the level in hand was asked for the present host pointers, and whether also less than
  // kLevelLifetimeMs ago.
  bool LevelIsKnown() const;
  bool LevelIsFresh() const;

  // Guards m_pending, m_pDelivery, m_stopped and the delivery's wake-up. A plain mutex that never logs: it is taken
  // under the log's lock.
  std::mutex m_queueLock;
  std::vector<TLine> m_pending;
  std::unique_ptr<TDelivery> m_pDelivery;
  bool m_stopped = false;

  // The host's mapped level, the tick it was asked at and the host pointers' generation it was asked for; written
  // by the delivery thread only. The level is fresh while it is young and the generation still stands.
  std::atomic<int> m_hostLevel{0};
  std::atomic<DWORD> m_levelAskedAt{0};
  std::atomic<DWORD> m_levelGeneration{0};
  // Counts changes of the host pointers, from 1 so that a level never asked is not fresh.
  std::atomic<DWORD> m_hostsGeneration{1};
};
