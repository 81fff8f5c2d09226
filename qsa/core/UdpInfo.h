// The mobile-sync global state: the multicast settings and the last peer heard, under one lock. InitUdpInfo builds
// it once at library load and has it destroyed at unload.
#pragma once

#include "platform/mfc/CString.h"
#include "platform/mfc/CSyncObject.h"
#include "platform/types/BaseTypes.h"

struct TUdpInfo {
  // Guards the fields below.
  CCriticalSection lock;
  CString multicastGroup;
  WORD multicastPort = 0;
  CString lastPeer;
};

// Builds the state unless it is there, and registers its destruction for the unload of the library.
void InitUdpInfo();
// The state; null before InitUdpInfo and after its destruction.
TUdpInfo* GetUdpInfo();
