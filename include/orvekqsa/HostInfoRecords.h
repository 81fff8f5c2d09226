// The host records that the user data and the central object ask the host for: the product information (name,
// version, client GUID text), the desired languages in priority order, application facts, the export and podcast
// facts of an engage request, and the partner-download parameters (the only one with a size field).
#pragma once

#include <cstddef>

#include "orvekqsa/BaseTypes.h"

// The most language ids of a desired-language list.
inline constexpr int kDesiredLanguageSlots = 16;

#pragma pack(push, 1)

struct TQsaProductInfo {
  // Product id, "*" mandator and "#" partner in one text.
  WCHAR productName[128];
  // Major, minor, third and fourth number.
  DWORD version[4];
  WCHAR clientGuid[128];
};

struct TDesiredLanguageList {
  // Windows language ids (LCIDs); readers look at no more than kDesiredLanguageSlots whatever count says.
  DWORD languageIds[kDesiredLanguageSlots];
  DWORD count;
};

// One buffer of an application-information answer: its size in bytes and the zero-filled buffer the host fills.
struct TQsaAppInfoEntry {
  uint64_t bufferSize;
  void* buffer;
};

// Export facts, zeroed by the caller; the first field is not read.
struct TQsaExportInfo {
  DWORD reserved;
  DWORD mp3HighQuality;
  DWORD flash;
};

// Podcast facts, zeroed by the caller; the first field is not read, language is a row of the language table.
struct TQsaPodcastInfo {
  DWORD reserved;
  DWORD language;
  WCHAR title[256];
  WCHAR rights[128];
  WCHAR description[768];
  WCHAR author[128];
  WCHAR imageUrl[256];
};

// Told the name of the file a partner download wrote, with the record's context.
typedef void (*TQuimbrelNotifyFileName)(const WCHAR* fileName, void* info);

// A partner download's parameters; the caller sets m_cbSize (kQuimbrelDownloadSize) and the host fills the rest.
// A scramble key that is not empty writes the download scrambled from the given offset on.
struct TQuimbrelDownloadInfo {
  DWORD m_cbSize;
  WCHAR m_URL[1024];
  BYTE m_AskForFileName;
  WCHAR m_FileName[260];
  WCHAR m_FileExt[256];
  WCHAR m_FileTempl[260];
  WCHAR m_FileFilter[1024];
  TQuimbrelNotifyFileName m_Notify_FileName;
  void* m_Notify_InfoPtr;
  WCHAR m_ScrambleKey[256];
  DWORD m_ScrambleOffset;
};

#pragma pack(pop)

inline constexpr DWORD kQuimbrelDownloadSize = 6185;

// Info ids of the application information: the host's language id (one 4-byte entry), its language code as wide
// text (one 260-byte entry), up to kAppInfoIniFileSlots paths of extra settings files (520-byte entries).
inline constexpr DWORD kAppInfoLanguageId = 1;
inline constexpr DWORD kAppInfoLanguageCode = 2;
inline constexpr DWORD kAppInfoIniFiles = 3;
inline constexpr int kAppInfoIniFileSlots = 10;

static_assert(sizeof(TQsaProductInfo) == 528 && offsetof(TQsaProductInfo, version) == 256 &&
              offsetof(TQsaProductInfo, clientGuid) == 272);
static_assert(sizeof(TDesiredLanguageList) == 68 && offsetof(TDesiredLanguageList, count) == 64);
static_assert(sizeof(TQsaAppInfoEntry) == 16 && offsetof(TQsaAppInfoEntry, buffer) == 8);
static_assert(sizeof(TQsaExportInfo) == 12 && offsetof(TQsaExportInfo, flash) == 8);
static_assert(sizeof(TQsaPodcastInfo) == 3080 && offsetof(TQsaPodcastInfo, title) == 8 &&
              offsetof(TQsaPodcastInfo, rights) == 520 && offsetof(TQsaPodcastInfo, description) == 776 &&
              offsetof(TQsaPodcastInfo, author) == 2312 && offsetof(TQsaPodcastInfo, imageUrl) == 2568);
static_assert(sizeof(TQuimbrelDownloadInfo) == kQuimbrelDownloadSize &&
              offsetof(TQuimbrelDownloadInfo, m_AskForFileName) == 2052 &&
              offsetof(TQuimbrelDownloadInfo, m_FileName) == 2053 &&
              offsetof(TQuimbrelDownloadInfo, m_FileExt) == 2573 &&
              offsetof(TQuimbrelDownloadInfo, m_FileTempl) == 3085 &&
              offsetof(TQuimbrelDownloadInfo, m_FileFilter) == 3605 &&
              offsetof(TQuimbrelDownloadInfo, m_Notify_FileName) == 5653 &&
              offsetof(TQuimbrelDownloadInfo, m_Notify_InfoPtr) == 5661 &&
              offsetof(TQuimbrelDownloadInfo, m_ScrambleKey) == 5669 &&
              offsetof(TQuimbrelDownloadInfo, m_ScrambleOffset) == 6181);
