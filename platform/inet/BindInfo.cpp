// Releasing the bind information a protocol was handed.
#include <cstring>

#include "platform/inet/InternetProtocol.h"
#include "platform/kernel/GlobalMemory.h"
#include "platform/kernel/Memory.h"

void ReleaseBindInfo(BINDINFO* bindInfo) {
  if (bindInfo == nullptr) return;
  CoTaskMemFree(bindInfo->szExtraInfo);
  CoTaskMemFree(bindInfo->szCustomVerb);
  if (bindInfo->stgmedData.pUnkForRelease != nullptr) {
    bindInfo->stgmedData.pUnkForRelease->Release();
  } else if (bindInfo->stgmedData.tymed == TYMED_HGLOBAL && bindInfo->stgmedData.hGlobal != nullptr) {
    GlobalFree(bindInfo->stgmedData.hGlobal);
  }
  if (bindInfo->pUnk != nullptr) bindInfo->pUnk->Release();
  const ULONG size = bindInfo->cbSize;
  std::memset(static_cast<void*>(bindInfo), 0, sizeof(*bindInfo));
  bindInfo->cbSize = size;
}
