// The host's run operation with its error edge, the component's version and error function, and the host's
// question for the desired languages.
#include <cstring>

#include "platform/mfc/AfxResource.h"
#include "platform/system/Module.h"
#include "qsa/base/FileHelpers.h"
#include "qsa/base/RkQsaException.h"
#include "qsa/base/VersionInfo.h"
#include "qsa/core/ComAttach.h"
#include "qsa/core/RkQsa.h"
#include "qsa_helper/BasicLogLog.h"
#include "qsa_helper/BasicLogScopeLog.h"

namespace {

constexpr UINT IDS_QSA_PRODUCT_NAME = 3;
constexpr UINT IDS_SERVICE_UNAVAILABLE = 64;
constexpr UINT IDS_PRINT_SERVICE_UNAVAILABLE = 93;
// The longest error text the edge reads, terminator included.
constexpr UINT kErrorTextCap = 4096;
// HRESULT_FROM_WIN32 makes 0x800700AA of it (170 is 0xAA), the result of a refused nested run.
constexpr DWORD kErrorBusy = 170;

// Makes the module current again that was current before the run loaded its language library, and frees that.
class CRunResourceRestore {
 public:
  explicit CRunResourceRestore(void (*makeCurrent)(HINSTANCE)) : m_MakeCurrent(makeCurrent) {}
  CRunResourceRestore(const CRunResourceRestore&) = delete;
  CRunResourceRestore& operator=(const CRunResourceRestore&) = delete;
  ~CRunResourceRestore() {
    // Still null when the run failed before Set was reached; nothing was switched then, so nothing
    // is undone.
    if (m_Previous == nullptr) return;
    // The run's library is known only as the current resource module, so it must be read before
    // the switch back.
    HINSTANCE runLibrary = AfxGetResourceHandle();
    m_MakeCurrent(m_Previous);
    // Equal handles mean that no separate library was loaded, and freeing it would release the
    // module that is still in use.
    if (runLibrary != m_Previous) FreeLibrary(runLibrary);
  }
  void Set(HINSTANCE previous) { m_Previous = previous; }

 private:
  void (*m_MakeCurrent)(HINSTANCE);
  HINSTANCE m_Previous = nullptr;
};

}  // namespace

// A null record gives E_POINTER. When no version text is found the result is E_FAIL and the record
// stays zeroed.
HRESULT STDMETHODCALLTYPE CRkQsa::QSA_GetQSAVersion(TQsaProductInfo* version) {
  C_BasicLog_ScopeLog scope(LOG_DEBUG, g_pBasicLog, u"CRkQsa::QSA_GetQSAVersion(this=0x%08lx, &qsa_version=0x%08lx)",
                            this, version);
  HRESULT hr = E_POINTER;
  if (version != nullptr) {
    std::memset(static_cast<void*>(version), 0, sizeof(*version));
    const CString text = GetProductVersion(GetModulePath(AfxGetInstanceHandle()));
    hr = E_FAIL;
    if (!text.IsEmpty()) {
      ParseVersionText(text, version->version);
      CString name;
      name.LoadString(IDS_QSA_PRODUCT_NAME);
      // At most 127 characters are copied, without a terminator; the zeroed record supplies it,
      // provided the field holds 128. A name of 200 characters is thus cut to 127.
      const int count = name.GetLength() < 127 ? name.GetLength() : 127;
      std::memcpy(version->productName, name.GetString(), count * sizeof(WCHAR));
      hr = S_OK;
    }
  }
  scope.SetExitText(LOG_DEBUG, u"HRESULT = 0x%08lx", hr);
  return hr;
}

HRESULT STDMETHODCALLTYPE CRkQsa::QSA_RunQSA(IUnknown* callback, DWORD action, DWORD flags) {
  C_BasicLog_ScopeLog scope(LOG_DEBUG, g_pBasicLog,
                            u"CRkQsa::QSA_RunQSA(this=0x%08lx, cbInterface=0x%08lx, action=%ld, flags=0x%08lx", this,
                            callback, action, flags);
  // A run started from inside a run (a host callback, a box) would reset the state the outer run still uses.
  HRESULT hr = HRESULT_FROM_WIN32(kErrorBusy);
  // The exchange reads and sets the flag in one step, so of two threads arriving together only one
  // sees false and runs.
  if (!m_RunActive.exchange(true)) {
    hr = RunExclusive(callback, action, flags);
    m_RunActive = false;
  }
  scope.SetExitText(LOG_DEBUG, u"HRESULT = 0x%08lx", hr);
  return hr;
}

// The action and flags are stored first because StartServiceAction and TakeRunError read them from
// the members. The catch lies inside the lifetime of both scope objects, so the error text is
// still read and shown with the run's language library current. On return the resources are
// restored before the callback attachment ends.
HRESULT CRkQsa::RunExclusive(IUnknown* callback, DWORD action, DWORD flags) {
  m_Action = action;
  m_Flags = flags;
  CComAttach lend(*this, callback);
  CRunResourceRestore restore(&CRkQsa::MakeResourcesCurrent);
  try {
    ResetRunState();
    restore.Set(LoadResourceLibrary(nullptr));
    StartServiceAction();
  } catch (CException* error) {
    return TakeRunError(error);
  }
  return S_OK;
}

// An unknown action and a disabled service both fall through to the errors below. An enabled
// service without a case here would start nothing, and the run would still return S_OK.
void CRkQsa::StartServiceAction() {
  _TServiceInfo* service = nullptr;
  if (SUCCEEDED(GetServiceById(m_Action, &service)) && service->m_Enabled != 0) {
    switch (m_Action) {
      case QSA_ACTION_DEFAULT: QSA_StartAction_Default(); break;
      case QSA_ACTION_PRINTSERVICE: QSA_StartAction_PrintService(); break;
      case QSA_ACTION_SHOWSERVICES: QSA_StartAction_ShowServices(); break;
      case QSA_ACTION_UPDATESERVICES: QSA_StartAction_UpdateServices(); break;
      case QSA_ACTION_QUIMBREL: QSA_StartAction_Quimbrel(); break;
      case QSA_ACTION_AUTOSETTING: QSA_StartAction_AutoSetting(); break;
      default: break;
    }
    return;
  }
  // FillServiceInfo lists the print service as not enabled, so a print run arrives here and gets
  // its own message.
  if (m_Action == QSA_ACTION_PRINTSERVICE) {
    ThrowError(nullptr, __LINE__, CLASS_E_CLASSNOTAVAILABLE, IDS_PRINT_SERVICE_UNAVAILABLE);
  }
  ThrowError(kErrorSource, __LINE__, CLASS_E_CLASSNOTAVAILABLE, IDS_SERVICE_UNAVAILABLE, static_cast<LONG>(m_Action));
}

HRESULT CRkQsa::TakeRunError(CException* error) {
  // Only CRkQsaException carries a result code; any other MFC exception is returned as E_FAIL.
  const auto* qsaError = dynamic_cast<const CRkQsaException*>(error);
  HRESULT hr = qsaError != nullptr ? qsaError->m_hr : E_FAIL;
  // A success carried by an error would tell the host nothing went wrong; a positive code is a Windows error.
  if (hr == S_OK || hr == S_FALSE) hr = E_FAIL;
  // Negating makes the code count as a failure: 5 becomes -5, which is 0xFFFFFFFB.
  if (hr > 0) hr = -hr;
  WCHAR text[kErrorTextCap] = {};
  error->GetErrorMessage(text, kErrorTextCap);
  {
    // The lock covers only the text and is released before ReportError, whose box would otherwise
    // hold it until the user answers. The newest text goes in front: "B" arriving after "A" gives
    // B, a line break, then A.
    CSingleLock hold(&m_LastErrorLock, TRUE);
    m_LastError = m_LastError.IsEmpty() ? CString(text) : CString(text) + u"\r\n" + m_LastError;
  }
  // Any flag at all suppresses the box, including the one ThrowKeptException may add to m_Flags
  // before it throws.
  if (m_Flags == QSA_RUNFLAGS_NONE) error->ReportError(MB_OK);
  // MFC exceptions caught by pointer must be deleted by the catcher, so error must not be used
  // after this.
  error->Delete();
  return hr;
}

// Does not return. The kept text is emptied first, so TakeRunError does not join this error to
// older ones.
void CRkQsa::ThrowError(LPCWSTR sourceFile, int line, HRESULT hr, UINT messageId, LONG argument) {
  {
    CSingleLock hold(&m_LastErrorLock, TRUE);
    m_LastError.Empty();
  }
  throw new CRkQsaException(sourceFile, line, hr, messageId, argument);
}

// The callback is tested first, so a call with both pointers null returns S_FALSE, not E_POINTER.
HRESULT STDMETHODCALLTYPE CRkQsa::QSA_GetDesiredLanguage(IUnknown* callback, TDesiredLanguageList* languages) {
  if (callback == nullptr) return S_FALSE;
  if (languages == nullptr) return E_POINTER;
  CComAttach lend(*this, callback);
  // The null argument makes GetDesiredLanguage ask the object's own host pointer. Its result is
  // not passed on: a host that does not answer leaves a zeroed list and S_OK.
  GetDesiredLanguage(languages, nullptr);
  return S_OK;
}
