// The created central object: its construction steps after the base object's, and the album client's callback,
// which is the object's host pointer.
#include "qsa/core/RkQsa.h"

#include "platform/mfc/CWinApp.h"
#include "qsa/base/RkLogger.h"
#include "qsa/base/SettingsAccess.h"

namespace {

CRkLogger* AppLogger() { return dynamic_cast<CRkLogger*>(AfxGetApp()); }

}  // namespace

CRkQsa2::CRkQsa2(IUnknown* host) {
  m_pCallback = host;
  if (m_pCallback != nullptr) m_pCallback->AddRef();
  AddHostLogOutput();
  WriteLogHeader();
  AddHostIniFiles(nullptr);
  WriteAppHeader();
  LoadResourceLibrary(nullptr);
  ApplyResetCallback();
  FillServiceInfo();
}

void STDMETHODCALLTYPE CRkQsa2::SetNotifyCallback(IUnknown* callback, bool attach) {
  if (attach) {
    if (callback != nullptr && m_pCallback != nullptr) m_pCallback->Release();
    m_pCallback = callback;
    return;
  }
  if (callback != nullptr) callback->AddRef();
  IUnknown* previous = m_pCallback;
  m_pCallback = callback;
  if (previous != nullptr) previous->Release();
}

IUnknown* STDMETHODCALLTYPE CRkQsa2::GetNotifyCallback() { return m_pCallback; }

// The host's lines reach it once the host log output is part of the log; until then the log keeps them itself.
void CRkQsa2::AddHostLogOutput() {}

void CRkQsa2::WriteLogHeader() {
  if (CRkLogger* logger = AppLogger()) logger->WriteLogHeader();
}

void CRkQsa2::WriteAppHeader() {
  if (CRkLogger* logger = AppLogger()) logger->WriteAppHeader();
}

void CRkQsa2::ApplyResetCallback() {
  if (ReadSettingInt(u"main", u"reset_callback", 1) == 0 || m_pCallback == nullptr) return;
  m_pCallback->Release();
  m_pCallback = nullptr;
}
