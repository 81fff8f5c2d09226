/*
 * Holds a download to a size cap and a least average speed. The constructor replaces unusable
 * values once, so the later checks need no range tests. StartPeriod has to run before the first
 * KeepsPace, which sums bytes until the period has elapsed and then either fails or begins the
 * next period itself.
 */
#include "qsa/transport/DownloadLimits.h"

#include "qsa/base/InternetSettings.h"
#include "qsa/base/SettingsAccess.h"

namespace {

constexpr INT64 kBytesPerKb = 1024;
constexpr ULONGLONG kMsPerSecond = 1000;

int ReadSetting(const char16_t* key, int defaultValue) {
  return ReadSettingInt(kInternetSettingsSectionName, key, defaultValue, TRUE, 0);
}

}  // namespace

CDownloadLimits::CDownloadLimits(int maxUnsizedKb, int lowSpeedLimit, int lowSpeedTime)
    : m_maxUnsizedBytes(static_cast<INT64>(maxUnsizedKb > 0 ? maxUnsizedKb : kDefaultMaxUnsizedDownloadKb) *
                        kBytesPerKb),
      m_lowSpeedLimit(lowSpeedLimit > 0 ? lowSpeedLimit : 0),
      m_lowSpeedTime(lowSpeedTime > 0 ? lowSpeedTime : kDefaultLowSpeedTime) {}

CDownloadLimits CDownloadLimits::FromSettings() {
  return CDownloadLimits(ReadSetting(kMaxUnsizedDownloadKey, kDefaultMaxUnsizedDownloadKb),
                         ReadSetting(kLowSpeedLimitKey, kDefaultLowSpeedLimit),
                         ReadSetting(kLowSpeedTimeKey, kDefaultLowSpeedTime));
}

void CDownloadLimits::StartPeriod(ULONGLONG now) {
  m_periodStart = now;
  m_periodBytes = 0;
}

BOOL CDownloadLimits::KeepsPace(ULONGLONG now, DWORD bytes) {
  m_periodBytes += bytes;
  const ULONGLONG elapsedMs = now - m_periodStart;
  if (m_lowSpeedLimit == 0 || elapsedMs < static_cast<ULONGLONG>(m_lowSpeedTime) * kMsPerSecond) return TRUE;
  // Bytes a second below the limit over the whole time since the period began, in whole milliseconds.
  if (static_cast<ULONGLONG>(m_periodBytes) * kMsPerSecond < static_cast<ULONGLONG>(m_lowSpeedLimit) * elapsedMs) {
    return FALSE;
  }
  StartPeriod(now);
  return TRUE;
}
