// The host callback of a host that serves several mandators: it names the mandator the component acts as, and it
// receives the list of mandators the component has registered.
#pragma once

#include <cstddef>

#include "orvekqsa/BaseTypes.h"
#include "orvekqsa/Unknown.h"

// Characters of the impersonated mandator's buffer, and of each text of a mandator record.
inline constexpr DWORD kMandatorTextChars = 256;

#pragma pack(push, 1)

// One registered mandator (1028 bytes): its id and its registered display name.
struct _TMandatorInfo {
  DWORD cbSize;
  WCHAR mandator[kMandatorTextChars];
  WCHAR name[kMandatorTextChars];
};

#pragma pack(pop)

static_assert(sizeof(_TMandatorInfo) == 1028 && offsetof(_TMandatorInfo, mandator) == 4 &&
              offsetof(_TMandatorInfo, name) == 516);

struct IRkQsaCB_Impersonation : public IUnknown {
  // buffer holds kMandatorTextChars characters.
  virtual HRESULT STDMETHODCALLTYPE QSA_GetImpersonatedMandator(WCHAR* buffer) = 0;
  // list is null when count is 0.
  virtual HRESULT STDMETHODCALLTYPE QSA_SetMandatorList(const _TMandatorInfo* list, DWORD count) = 0;
};

// {1FF63793-09A3-4948-AC8A-028465392A28}
inline constexpr IID IID_IRkQsaCB_Impersonation = {
    0x1FF63793, 0x09A3, 0x4948, {0xAC, 0x8A, 0x02, 0x84, 0x65, 0x39, 0x2A, 0x28}};
