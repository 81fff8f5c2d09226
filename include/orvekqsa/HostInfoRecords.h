// The two host records without a size field that the user data and the central object ask the host for: the
// product information (name, version, client GUID text) and the list of desired languages in priority order.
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

#pragma pack(pop)

static_assert(sizeof(TQsaProductInfo) == 528 && offsetof(TQsaProductInfo, version) == 256 &&
              offsetof(TQsaProductInfo, clientGuid) == 272);
static_assert(sizeof(TDesiredLanguageList) == 68 && offsetof(TDesiredLanguageList, count) == 64);
