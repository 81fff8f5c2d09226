// The progress record of one HTTP client transfer, handed to the extended progress receiver: what is transferred,
// where from and to, how far it has come and the rate and remaining-time texts.
#pragma once

#include <cstring>

#include "platform/mfc/CString.h"
#include "platform/types/BaseTypes.h"

class CRkHttpFile;

// The most characters of the remote file's full name, the terminating zero included.
inline constexpr int kRemoteFileNameChars = 260;

// What the status query learned about the remote file.
struct TRemoteFileStatus {
  // Creation, modification and access times in seconds since 1970.
  INT64 m_ctime;
  INT64 m_mtime;
  INT64 m_atime;
  ULONGLONG m_size;
  BYTE m_attribute;
  WCHAR m_szFullName[kRemoteFileNameChars];
};

struct TTransferStatus {
  // Zero counters and texts; source, URL and target keep their values.
  void Reset() {
    m_percent = 0;
    m_bytesDone = 0;
    m_bytesTotal = 0;
    m_remainingTime.Empty();
    m_rate.Empty();
    m_fileName.Empty();
    std::memset(&m_remoteStatus, 0, sizeof m_remoteStatus);
  }

  // The object that holds the record.
  CRkHttpFile* m_pSource = nullptr;
  CString m_url;
  // Local folder of the transfer.
  CString m_target;
  CString m_fileName;
  // Its size, when not 0, becomes the total.
  TRemoteFileStatus m_remoteStatus = {};
  INT64 m_bytesDone = 0;
  // 0 while unknown.
  INT64 m_bytesTotal = 0;
  // 0 to 100.
  DWORD m_percent = 0;
  // "%02d:%02d:%02d"
  CString m_remainingTime;
  CString m_rate;
};
