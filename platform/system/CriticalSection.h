// Windows critical sections: re-entrant locks owned by one thread at a time, the owner counting its entries.
#pragma once

#include <pthread.h>

#include "platform/types/BaseTypes.h"

// The section record; callers treat it as opaque and only pass its address to the functions below.
struct CRITICAL_SECTION {
  pthread_mutex_t mutex;
};
typedef CRITICAL_SECTION* LPCRITICAL_SECTION;
typedef CRITICAL_SECTION* PCRITICAL_SECTION;

void InitializeCriticalSection(LPCRITICAL_SECTION section);
// The spin count has no meaning here; the call always succeeds.
BOOL InitializeCriticalSectionAndSpinCount(LPCRITICAL_SECTION section, DWORD spinCount);
void EnterCriticalSection(LPCRITICAL_SECTION section);
void LeaveCriticalSection(LPCRITICAL_SECTION section);
// TRUE when the section is now held by the calling thread (also when it already held it).
BOOL TryEnterCriticalSection(LPCRITICAL_SECTION section);
void DeleteCriticalSection(LPCRITICAL_SECTION section);
