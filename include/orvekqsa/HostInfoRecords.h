// The host records without a size field that the user data and the central object ask the host for: the product
// information (name, version, client GUID text), the desired languages in priority order and application facts.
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

#pragma pack(pop)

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
