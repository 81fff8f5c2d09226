// Transfer rate and remaining time of one transfer, computed in whole seconds from the platform clock and formatted
// for the transfer status record and the central object's progress. Owned by one transfer on one thread.
#pragma once

#include "platform/mfc/CString.h"
#include "platform/types/BaseTypes.h"

// The platform clock's current time in whole seconds since 1970 (UTC).
INT64 GetCurrentTime64();

class CRkNetworkStatistics {
 public:
  CRkNetworkStatistics() = default;
  virtual ~CRkNetworkStatistics() = default;

  // Clears every counter, takes the callback interval from the settings and the tick count from the clock.
  void Reset();
  // Reset, then total := the transfer's size in bytes.
  void Start(INT64 total);
  // Takes the bytes done at the current second; a rate and a remaining time are computed once a second has passed.
  void Update(INT64 done);

  // "%02d:%02d:%02d" of the remaining seconds; the hours are not limited to two digits.
  CString FormatRemainingTime() const;
  // The byte-size text of the rate followed by "/s"; empty while the rate is 0.
  CString FormatRate() const;

  // The user sets the start to the current time right after Reset or Start.
  void SetStart(INT64 start) { m_start = start; }
  void SetTickCount(DWORD tickCount) { m_tickCount = tickCount; }

  INT64 GetStart() const { return m_start; }
  INT64 GetNow() const { return m_now; }
  INT64 GetRemaining() const { return m_remaining; }
  INT64 GetTotal() const { return m_total; }
  INT64 GetDone() const { return m_done; }
  INT64 GetRate() const { return m_rate; }
  INT64 GetRateSum() const { return m_rateSum; }
  INT64 GetSamples() const { return m_samples; }
  DWORD GetTickCount() const { return m_tickCount; }
  INT64 GetCallbackInterval() const { return m_callbackInterval; }

 private:
  INT64 m_start = 0;
  INT64 m_now = 0;
  INT64 m_remaining = 0;
  INT64 m_total = 0;
  INT64 m_done = 0;
  INT64 m_rate = 0;
  INT64 m_rateSum = 0;
  INT64 m_samples = 0;
  DWORD m_tickCount = 0;
  INT64 m_callbackInterval = 0;
};
