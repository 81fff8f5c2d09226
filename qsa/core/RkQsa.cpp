// The central object's life: construction and destruction in their steps, the shared reference count and the
// per-run reset.
#include "qsa/core/RkQsa.h"

#include "qsa/dialogs/RkQuimbrel.h"
#include "qsa_helper/BasicLogLog.h"
#include "qsa_helper/BasicLogScopeLog.h"

CRkQsa::CRkQsa() {
  m_MusicShopWindows.reserve(10);
  m_NetStats.Reset();
  ResetRunState();
  const LONG instances = JoinLiveObjects();
  LogPrintf(g_pBasicLog, LOG_DEBUG, u"CRkQsa::CRkQsa(this=0x%08lx): currently open instances=%ld", this, instances);
  FillServiceInfo();
}

CRkQsa::~CRkQsa() {
  C_BasicLog_ScopeLog scope(LOG_DEBUG, g_pBasicLog, u"CRkQsa::~CRkQsa(this=0x%08lx)", this);
  QSA_DeleteThumbnails();
  // Leaving the list comes before the host pointers are released, because the host log output
  // finds objects through it; the log lines that follow can then no longer reach this object's
  // m_pCallback.
  const LONG instances = LeaveLiveObjects();
  LogPrintf(g_pBasicLog, LOG_DEBUG, u"CRkQsa::~CRkQsa(this=0x%08lx): currently open instances=%ld", this, instances);
  DestroyBrowser();
  ReleaseBrowserSink();
  delete m_pPendingQuimbrel;
  if (m_pCallback != nullptr) m_pCallback->Release();
  if (m_pHostBrowserCallback != nullptr) m_pHostBrowserCallback->Release();
  if (m_pHostStatusCallback != nullptr) m_pHostStatusCallback->Release();
  if (m_pHostBrowserControl != nullptr) m_pHostBrowserControl->Release();
}

ULONG STDMETHODCALLTYPE CRkQsa::AddRef() {
  const LONG count = ++m_RefCount;
  LogPrintf(g_pBasicLog, LOG_DEBUG3, u"CRkQsa::AddRef(this=0x%08lx): currently open references=%ld", this, count);
  return static_cast<ULONG>(count);
}

ULONG STDMETHODCALLTYPE CRkQsa::Release() {
  // The tests below use the value of this one decrement, so of several threads releasing at once
  // only one sees 0.
  const LONG count = --m_RefCount;
  LogPrintf(g_pBasicLog, LOG_DEBUG3, u"CRkQsa::Release(this=0x%08lx): currently open references=%ld", this, count);
  // The keep-alive thread's reference would keep an object its host let go alive until the next refresh.
  if (count == 1 && KeepAliveHoldsLastReference()) {
    // Stopping the thread gives back its reference, so the count goes from 1 to 0 in a nested
    // Release that deletes the object; no member may be touched after this call.
    StopKeepAlive();
    return 0;
  }
  if (count == 0) delete this;
  return static_cast<ULONG>(count);
}

void CRkQsa::ResetRunState() {
  m_pActiveDlg = nullptr;
  m_AbortRequested = false;
  m_IE_ShowContextMenu = kDefaultContextMenuMask;
  m_IE_HandleCtrlN = false;
  m_IE_HandleBackspace = true;
  m_IE_HostInfoFlags = kDefaultHostInfoFlags;
  m_IE_DoubleClick = 0;
  {
    // The lock ends with this block, before StopKeepAlive waits for the thread.
    CSingleLock hold(&m_LastErrorLock, TRUE);
    m_LastError.Empty();
  }
  m_AlbumNames.RemoveAll();
  m_AlbumIds.RemoveAll();
  m_FileCounts.RemoveAll();
  m_AlbumFiles.clear();
  m_LastStatusText.Empty();
  StopKeepAlive();
}

DWORD CRkQsa::GetServicesVariant(const CRkQsa* object) {
  // Run flags 0x0305 give 3: the shift drops the low byte and the mask the upper sixteen bits.
  return object == nullptr ? 0 : (object->m_Flags >> 8) & 0xFF;
}

