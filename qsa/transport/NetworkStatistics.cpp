#include "qsa/transport/NetworkStatistics.h"

#include "platform/kernel/Clock.h"
#include "qsa/base/ByteSize.h"
#include "qsa/base/InternetSettings.h"
#include "qsa/base/SettingsAccess.h"

namespace {

// 100-nanosecond intervals between 1601-01-01 and 1970-01-01.
constexpr ULONGLONG kUnixEpochInFileTime = 116444736000000000ULL;
constexpr ULONGLONG kFileTimeUnitsPerSecond = 10000000ULL;
constexpr int kDefaultCallbackTimeout = 250;

int ReadCallbackTimeout() {
  return ReadSettingInt(kInternetSettingsSectionName, u"CallbackTimeout", kDefaultCallbackTimeout, TRUE, 0);
}

}  // namespace

INT64 GetCurrentTime64() {
  FILETIME now = {};
  GetSystemTimeAsFileTime(&now);
  const ULONGLONG units = (static_cast<ULONGLONG>(now.dwHighDateTime) << 32) | now.dwLowDateTime;
  return static_cast<INT64>((units - kUnixEpochInFileTime) / kFileTimeUnitsPerSecond);
}

void CRkNetworkStatistics::Reset() {
  m_start = m_now = m_remaining = m_total = m_done = m_rate = m_rateSum = m_samples = 0;
  m_callbackInterval = ReadCallbackTimeout();
  m_tickCount = ::GetTickCount();
}

void CRkNetworkStatistics::Start(INT64 total) {
  Reset();
  m_total = total;
}

void CRkNetworkStatistics::Update(INT64 done) {
  m_now = GetCurrentTime64();
  m_done = done;
  m_remaining = 0;
  if (m_now == m_start) return;
  m_rate = m_done / (m_now - m_start);
  if (m_rate == 0) return;
  m_rateSum += m_rate;
  m_remaining = (m_total - m_done) / m_rate;
  ++m_samples;
}

CString CRkNetworkStatistics::FormatRemainingTime() const {
  const INT64 hours = m_remaining / 3600;
  const INT64 minutes = m_remaining / 60 - hours * 60;
  const INT64 seconds = m_remaining - (m_remaining / 60) * 60;
  CString text;
  text.Format(u"%02d:%02d:%02d", static_cast<int>(hours), static_cast<int>(minutes), static_cast<int>(seconds));
  return text;
}

CString CRkNetworkStatistics::FormatRate() const {
  if (m_rate == 0) return CString();
  return FormatByteSize(m_rate) + u"/s";
}
