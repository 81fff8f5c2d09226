#include "qsa/core/UdpInfo.h"

#include <cstdlib>
#include <new>

namespace {

// The state lives in static storage but is built and destroyed where the load order puts InitUdpInfo.
alignas(TUdpInfo) unsigned char g_udpInfoStorage[sizeof(TUdpInfo)];
TUdpInfo* g_udpInfo = nullptr;

void DestroyUdpInfo() {
  g_udpInfo->~TUdpInfo();
  g_udpInfo = nullptr;
}

}  // namespace

void InitUdpInfo() {
  if (g_udpInfo != nullptr) return;
  g_udpInfo = new (g_udpInfoStorage) TUdpInfo();
  std::atexit(DestroyUdpInfo);
}

TUdpInfo* GetUdpInfo() { return g_udpInfo; }
