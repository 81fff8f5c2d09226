// The limits a download keeps to so that a server cannot hold it without end: a cap on the bytes of an answer of
// unknown length, and a least speed, averaged over a period measured on the platform clock (a download that gets
// fewer bytes a second than that over the period is stopped, as libcurl's low-speed abort does).
#pragma once

#include "platform/types/BaseTypes.h"

// Settings of section Internet_Settings, read with their defaults written back.
inline constexpr char16_t kMaxUnsizedDownloadKey[] = u"MaxUnsizedDownload";
inline constexpr char16_t kLowSpeedLimitKey[] = u"LowSpeedLimit";
inline constexpr char16_t kLowSpeedTimeKey[] = u"LowSpeedTime";
// Kilobytes (1024 bytes) of an answer without Content-Length: 4 GiB.
inline constexpr int kDefaultMaxUnsizedDownloadKb = 4 * 1024 * 1024;
// Bytes a second; 0 switches the speed check off.
inline constexpr int kDefaultLowSpeedLimit = 64;
// Seconds over which the speed is averaged.
inline constexpr int kDefaultLowSpeedTime = 120;

class CDownloadLimits {
 public:
  // Values that are not positive give the default, except a speed limit of 0 or less, which checks no speed.
  CDownloadLimits(int maxUnsizedKb, int lowSpeedLimit, int lowSpeedTime);
  // The limits of the settings store, or the defaults when there is none.
  static CDownloadLimits FromSettings();

  INT64 GetMaxUnsizedBytes() const { return m_maxUnsizedBytes; }
  int GetLowSpeedLimit() const { return m_lowSpeedLimit; }
  int GetLowSpeedTime() const { return m_lowSpeedTime; }

  // Starts the speed period at the tick count now.
  void StartPeriod(ULONGLONG now);
  // Counts bytes that arrived; FALSE once a whole period has passed in which fewer than the limit arrived per second
  // on average. A period that kept the pace starts the next one.
  BOOL KeepsPace(ULONGLONG now, DWORD bytes);

 private:
  INT64 m_maxUnsizedBytes;
  int m_lowSpeedLimit;
  int m_lowSpeedTime;
  ULONGLONG m_periodStart = 0;
  INT64 m_periodBytes = 0;
};
