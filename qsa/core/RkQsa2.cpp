// The created central object: its construction steps after the base object's, and the album client's callback,
// which is the object's host pointer.
#include "qsa/core/RkQsa.h"

#include "platform/mfc/CWinApp.h"
#include "qsa/base/RkLogger.h"
#include "qsa/base/SettingsAccess.h"
#include "qsa/core/BasicLogLogOutByCallback.h"

namespace {

// The application object serves as the logger when its class also derives from CRkLogger;
// otherwise the cast gives null, so callers test the result.
CRkLogger* AppLogger() { return dynamic_cast<CRkLogger*>(AfxGetApp()); }

}  // namespace

// Takes its own reference on the host before storing it. The pointer is stored early because
// ApplyResetCallback tests it.
CRkQsa2::CRkQsa2(IUnknown* host) {
  if (host != nullptr) host->AddRef();
  ExchangeHostPointer(host);
  AddHostLogOutput();
  WriteLogHeader();
  AddHostIniFiles(nullptr);
  WriteAppHeader();
  LoadResourceLibrary(nullptr);
  ApplyResetCallback();
  FillServiceInfo();
}

// With attach the object takes over the caller's reference, so there is no AddRef. Without it,
// AddRef comes before the old pointer's Release, so setting the same object again cannot destroy
// it.
void STDMETHODCALLTYPE CRkQsa2::SetNotifyCallback(IUnknown* callback, bool attach) {
  if (attach) {
    IUnknown* previous = ExchangeHostPointer(callback);
    if (callback != nullptr && previous != nullptr) previous->Release();
    return;
  }
  if (callback != nullptr) callback->AddRef();
  IUnknown* previous = ExchangeHostPointer(callback);
  if (previous != nullptr) previous->Release();
}

// Returns the pointer without AddRef; the caller must not release it.
IUnknown* STDMETHODCALLTYPE CRkQsa2::GetNotifyCallback() { return m_pCallback; }

void CRkQsa2::AddHostLogOutput() {
  if (CRkLogger* logger = AppLogger()) logger->AddOutputOnce(&C_BasicLog_LogOutByCallback::Instance());
}

void CRkQsa2::WriteLogHeader() {
  if (CRkLogger* logger = AppLogger()) logger->WriteLogHeader();
}

void CRkQsa2::WriteAppHeader() {
  if (CRkLogger* logger = AppLogger()) logger->WriteAppHeader();
}

void CRkQsa2::ApplyResetCallback() {
  // Unless the setting reads 0, the host reference is given up during construction.
  if (ReadSettingInt(u"main", u"reset_callback", 1) == 0 || m_pCallback == nullptr) return;
  ExchangeHostPointer(nullptr)->Release();
}
