// The central object's wrappers of the host callbacks: each asks the host anew for the interface, calls it once,
// logs the call and lets the interface go; a host that does not offer one gets the documented default.
#include <cstring>
#include <vector>

#include "orvekqsa/IRkQsaHostCallbacks.h"
#include "orvekqsa/QsaHostCallbacks.h"
#include "platform/mfc/AfxResource.h"
#include "platform/mfc/CWinApp.h"
#include "qsa/base/FileHelpers.h"
#include "qsa/base/MessagePump.h"
#include "qsa/base/RkIniParser.h"
#include "qsa/base/SettingsAccess.h"
#include "qsa/base/VersionInfo.h"
#include "qsa/core/RkQsa.h"
#include "qsa/dialogs/RkQsaDlg.h"
#include "qsa_helper/BasicLogLog.h"
#include "qsa_helper/BasicLogScopeLog.h"

namespace {

// The languages every desired-language list ends with: the neutral and the system default.
constexpr DWORD kFallbackLanguages[] = {0x400, 0x800};
// The host's language code fills one buffer of this many bytes, each settings file path one of the other.
constexpr int kLanguageCodeBytes = 260;
constexpr int kIniFilePathBytes = 520;

// One host callback interface asked for one call, released when it goes.
template <class I>
class CHostInterface {
 public:
  // A successful QueryInterface hands over a reference, which this object then owns. A null host
  // or a refusal leaves it empty, so callers test it before they use the arrow.
  CHostInterface(IUnknown* host, REFIID iid) {
    void* found = nullptr;
    if (host != nullptr && SUCCEEDED(host->QueryInterface(iid, &found))) m_pInterface = static_cast<I*>(found);
  }
  // A copy would release the same reference a second time.
  CHostInterface(const CHostInterface&) = delete;
  CHostInterface& operator=(const CHostInterface&) = delete;
  ~CHostInterface() {
    if (m_pInterface != nullptr) m_pInterface->Release();
  }
  explicit operator bool() const { return m_pInterface != nullptr; }
  I* operator->() const { return m_pInterface; }
  I* get() const { return m_pInterface; }

 private:
  I* m_pInterface = nullptr;
};

int CallbackLevel(HRESULT hr) { return FAILED(hr) ? LOG_ERR : LOG_DEBUG; }

// Adds a language that is set, not yet in the list and fits.
void AddLanguage(TDesiredLanguageList& list, DWORD language) {
  const DWORD used = list.count < kDesiredLanguageSlots ? list.count : kDesiredLanguageSlots;
  // Zero stands for no language. A full list takes nothing more, and neither does one whose count
  // a host set beyond the slots, so the write below stays inside languageIds.
  if (language == 0 || list.count >= kDesiredLanguageSlots) return;
  for (DWORD i = 0; i < used; ++i) {
    if (list.languageIds[i] == language) return;
  }
  list.languageIds[list.count++] = language;
}

// Asks the host's application information for one entry of bytes bytes into buffer; true when the host answered.
bool AskAppInfo(const void* object, IUnknown* host, DWORD infoId, void* buffer, int bytes) {
  CHostInterface<IRkQsaCB_AppInfo> appInfo(host, IID_IRkQsaCB_AppInfo);
  if (!appInfo) return false;
  // The buffer is cleared first, so whatever the host leaves unwritten reads as zero.
  std::memset(buffer, 0, bytes);
  // The host gets an array of pointers to entries, each with a capacity in bytes and an address.
  // Here the array has one entry, and count goes in as 1 and comes back as the number answered.
  TQsaAppInfoEntry entry{static_cast<uint64_t>(bytes), buffer};
  TQsaAppInfoEntry* entries[] = {&entry};
  DWORD count = 1;
  const HRESULT hr = appInfo->QSA_GetAppInfo(infoId, entries, &count);
  LogPrintf(g_pBasicLog, CallbackLevel(hr),
            u"*callback* QSA_GetAppInfo(this=0x%08lx, ICallback=0x%08lx, id=%ld) -> hres=0x%08lx", object,
            appInfo.get(), infoId, hr);
  // A success with a count of 0 is no answer, and the callers then fall back to their own default.
  return SUCCEEDED(hr) && count >= 1;
}

// Asks the host whether to hide its status line and logs the answer; false when the call failed.
bool AskHideStatusLine(IRkQsaCB_ActionStatusInfo* status, const void* object) {
  BOOL hide = FALSE;
  const HRESULT hr = status->QSA_HideStatusLine(&hide);
  LogPrintf(g_pBasicLog, CallbackLevel(hr),
            u"*callback* QSA_HideStatusLine(this=0x%08lx, ICallback=0x%08lx) -> hres=0x%08lx, ShouldHide=%s", object,
            status, hr, hide ? u"true" : u"false");
  return SUCCEEDED(hr) && hide;
}

// Shows the host's progress in the running dialog's bar, when a dialog runs.
void ShowProgress(CRkQsaDlgBase* dialog, INT64 current, INT64 maximum) {
  if (dialog != nullptr) dialog->SetProgress(current, maximum);
}

void OpenHostStatus(IRkQsaCB_ActionStatusInfo* status, const void* object, INT64 maximum) {
  const HRESULT hr = status->QSA_OpenStatus(maximum);
  LogPrintf(g_pBasicLog, CallbackLevel(hr),
            u"*callback* QSA_OpenStatus(this=0x%08lx, ICallback=0x%08lx, maxValue=%I64d) -> hres=0x%08lx", object,
            status, maximum, hr);
}

HRESULT SetHostStatus(IRkQsaCB_ActionStatusInfo* status, const void* object, INT64 current) {
  const HRESULT hr = status->QSA_SetStatus(current);
  LogPrintf(g_pBasicLog, CallbackLevel(hr),
            u"*callback* QSA_SetStatus(this=0x%08lx, ICallback=0x%08lx, curValue=%I64d) -> hres=0x%08lx", object,
            status, current, hr);
  return hr;
}

HRESULT CloseHostStatus(IRkQsaCB_ActionStatusInfo* status, const void* object) {
  const HRESULT hr = status->QSA_CloseStatus();
  LogPrintf(g_pBasicLog, CallbackLevel(hr),
            u"*callback* QSA_CloseStatus(this=0x%08lx, ICallback=0x%08lx) -> hres=0x%08lx", object, status, hr);
  return hr;
}

// True when the running dialog is the album page dialog and the head of its command queue is close.
bool IsAlbumPageClosePending(CRkQsaDlgBase* running) {
  // The cast gives null for another kind of dialog and also when no dialog runs, so both read as
  // no close pending.
  auto* pages = dynamic_cast<CRkQsaDlg*>(running);
  return pages != nullptr && pages->IsClosePending();
}

}  // namespace

// A callback passed with the call wins over the stored one. The result may still be null, which
// CHostInterface accepts.
IUnknown* CRkQsa::HostFor(IUnknown* callback) const { return callback != nullptr ? callback : m_pCallback; }

HWND CRkQsa::CB_GetParentWindow() {
  CHostInterface<IRkQsaCB_GetParentWindow> parent(m_pCallback, IID_IRkQsaCB_GetParentWindow);
  if (!parent) return nullptr;
  HWND window = nullptr;
  HRESULT hr = E_FAIL;
  {
    // The block ends the log scope right after the call, while the interface is still held; hr and
    // window live outside it because the return needs them.
    C_BasicLog_ScopeLog scope(LOG_DEBUG, g_pBasicLog,
                              u"*callback* QSA_GetParentWindow(this=0x%08lx, ICallback=0x%08lx)", this, parent.get());
    hr = parent->QSA_GetParentWindow(&window);
    scope.SetExitText(LOG_DEBUG, u"*callback* QSA_GetParentWindow HRES=0x%08lx hwnd=0x%08lx", hr, window);
  }
  return SUCCEEDED(hr) ? window : nullptr;
}

// The request latches: once the host or SetAbortRequested has set the flag, later calls answer
// true without asking the host. A host without the interface, or one whose call fails, leaves the
// flag as it was.
bool CRkQsa::CB_IsAbortRequested() {
  if (m_AbortRequested) return true;
  CHostInterface<IRkQsaCB_AbortRequested> abort(m_pCallback, IID_IRkQsaCB_AbortRequested);
  if (!abort) return false;
  BOOL answer = FALSE;
  // Just the low byte of the answer counts: 1 is a yes, while 0x100 is a no.
  if (SUCCEEDED(abort->QSA_IsAbortRequested(&answer)) && (answer & 0xFF) != 0) {
    LogPrintf(g_pBasicLog, LOG_INFO, u"*callback* QSA_IsAbortRequested(this=0x%08lx, cb=0x%08lx) -> REQUEST BREAK",
              this, abort.get());
    m_AbortRequested = true;
  }
  return m_AbortRequested;
}

void CRkQsa::SetAbortRequested() { m_AbortRequested = true; }

DWORD CRkQsa::GetAppLanguage(IUnknown* callback) {
  DWORD language = 0;
  // A failed call gives 0, which AddLanguage drops, so GetDesiredLanguage can pass the result on
  // unchecked.
  return AskAppInfo(this, HostFor(callback), kAppInfoLanguageId, &language, sizeof(language)) ? language : 0;
}

void CRkQsa::GetAppLanguageText(CString& code, IUnknown* callback) {
  code.Empty();
  // The host is told 260 bytes, which is 130 characters, and the array has 131. The last one stays
  // zero and ends the text even when the host fills its whole share.
  WCHAR buffer[kLanguageCodeBytes / sizeof(WCHAR) + 1] = {};
  if (!AskAppInfo(this, HostFor(callback), kAppInfoLanguageCode, buffer, kLanguageCodeBytes)) return;
  code = buffer;
}

// Builds the list in order of priority from one source: the setting if it is not 0, else the
// host's own list, else the application's language followed by that of the resource module. The
// fallback languages are then appended while slots are free. A forced 0x407, for example, leads to
// 0x407, 0x400, 0x800.
HRESULT STDMETHODCALLTYPE CRkQsa::GetDesiredLanguage(TDesiredLanguageList* languages, IUnknown* callback) {
  if (languages == nullptr) return E_INVALIDARG;
  TDesiredLanguageList& list = *languages;
  list = {};
  IUnknown* host = HostFor(callback);
  const DWORD forced = static_cast<DWORD>(ReadSettingInt(u"main", u"forcelangid", 0));
  if (forced != 0) {
    AddLanguage(list, forced);
  } else if (CHostInterface<IRkQsaCB_GetDesiredLanguage> desired(host, IID_IRkQsaCB_GetDesiredLanguage); desired) {
    const HRESULT hr = desired->QSA_GetDesiredLanguage(&list);
    LogPrintf(g_pBasicLog, CallbackLevel(hr),
              u"*callback* QSA_GetDesiredLanguage(this=0x%08lx, ICallback=0x%08lx) -> hres=0x%08lx", this,
              desired.get(), hr);
    // A host that offers the interface but fails loses whatever it wrote. The application's
    // language is not asked for in that case, so the fallback languages alone remain.
    if (FAILED(hr)) list = {};
    const DWORD used = list.count < kDesiredLanguageSlots ? list.count : kDesiredLanguageSlots;
    for (DWORD i = 0; SUCCEEDED(hr) && i < used; ++i) {
      LogPrintf(g_pBasicLog, LOG_DEBUG, u"\tLCID(prio=%ld) = 0x%08lx", i, list.languageIds[i]);
    }
  } else {
    AddLanguage(list, GetAppLanguage(host));
    AddLanguage(list, GetVersionInfoLanguage(GetModulePath(AfxGetResourceHandle())));
  }
  // AddLanguage skips duplicates, so a fallback the host has already listed keeps its earlier
  // place.
  for (DWORD language : kFallbackLanguages) AddLanguage(list, language);
  return S_OK;
}

void CRkQsa::AddHostIniFiles(IUnknown* callback) {
  IUnknown* host = HostFor(callback);
  CHostInterface<IRkQsaCB_AppInfo> appInfo(host, IID_IRkQsaCB_AppInfo);
  // The application object is itself the settings parser that takes the files. If it is of another
  // type, there is nowhere to add them and the host is not asked.
  auto* settings = dynamic_cast<RkIniParser*>(AfxGetApp());
  if (!appInfo || settings == nullptr) return;
  // One zeroed block serves all slots. Each slot is 261 characters long, so slot 2 starts at
  // character 522, but the host is told 520 bytes, or 260 characters. The last character of each
  // slot thus remains as terminator. The entries point into the block, so it must not be resized
  // before the paths are read.
  std::vector<WCHAR> buffers(kAppInfoIniFileSlots * (kIniFilePathBytes / sizeof(WCHAR) + 1), 0);
  TQsaAppInfoEntry entries[kAppInfoIniFileSlots];
  TQsaAppInfoEntry* pointers[kAppInfoIniFileSlots];
  for (int i = 0; i < kAppInfoIniFileSlots; ++i) {
    entries[i] = {kIniFilePathBytes, &buffers[i * (kIniFilePathBytes / sizeof(WCHAR) + 1)]};
    pointers[i] = &entries[i];
  }
  DWORD count = kAppInfoIniFileSlots;
  const HRESULT hr = appInfo->QSA_GetAppInfo(kAppInfoIniFiles, pointers, &count);
  LogPrintf(g_pBasicLog, CallbackLevel(hr),
            u"*callback* QSA_GetAppInfo(this=0x%08lx, ICallback=0x%08lx, id=%ld) -> hres=0x%08lx", this,
            appInfo.get(), kAppInfoIniFiles, hr);
  if (FAILED(hr)) return;
  // The host writes count, so it is capped at the number of entries that exist.
  const DWORD used = count < kAppInfoIniFileSlots ? count : kAppInfoIniFileSlots;
  for (DWORD i = 0; i < used; ++i) {
    const auto* path = static_cast<const WCHAR*>(entries[i].buffer);
    // A slot the host counted but left unwritten is still zeroed and is skipped here.
    if (path[0] != 0) settings->AddIniFile(path, TRUE, FALSE);
  }
}

// A null text counts as empty. A text equal to the last one returns at once, so neither host nor
// dialog hears of it again. The host's failure is logged but not returned: the result is S_OK on
// each path.
HRESULT CRkQsa::CB_SetAddInfo(LPCWSTR text) {
  const CString shown(text != nullptr ? text : u"");
  if (shown == m_LastStatusText) return S_OK;
  C_BasicLog_ScopeLog scope(LOG_DEBUG, g_pBasicLog, u"CRkQsa::CB_SetAddInfo(this=0x%08lx, what=%s)", this,
                            shown.GetString());
  CHostInterface<IRkQsaCB_ActionStatusInfo> status(m_pCallback, IID_IRkQsaCB_ActionStatusInfo);
  bool hidden = false;
  if (status) {
    hidden = AskHideStatusLine(status.get(), this);
    const HRESULT hr = status->QSA_SetAddInfo(shown);
    LogPrintf(g_pBasicLog, CallbackLevel(hr),
              u"*callback* QSA_SetAddInfo(this=0x%08lx, ICallback=0x%08lx, str=%s) -> hres=0x%08lx", this,
              status.get(), shown.GetString(), hr);
  }
  // A hidden status line affects just the dialog; the host has already received the text above.
  // Without a status interface hidden stays false and the dialog shows it.
  if (!hidden && m_pActiveDlg != nullptr) m_pActiveDlg->SetStatusText(shown);
  // The text is remembered even if the host failed to take it, so the same text is not sent again
  // until another one comes between.
  m_LastStatusText = shown;
  return S_OK;
}

HRESULT CRkQsa::CB_SetAddInfoRes(UINT stringId) {
  CString text;
  text.LoadString(stringId);
  return CB_SetAddInfo(text);
}

// The signs of the two values choose the steps. (0, 1000) opens the host's status, (500, -1) moves
// it, and (500, 1000) opens and then moves it. (0, -1) closes it, as does a negative current. The
// result is that of the move or the close; a failed open is just logged.
HRESULT CRkQsa::CB_SetStatus(INT64 current, INT64 maximum) {
  CHostInterface<IRkQsaCB_ActionStatusInfo> status(m_pCallback, IID_IRkQsaCB_ActionStatusInfo);
  HRESULT result = S_OK;
  bool hidden = false;
  if (!status) {
    // With no status interface to call, messages are pumped instead, and the dialog's bar is still
    // updated below.
    PumpMessages(0, 0);
  } else {
    hidden = AskHideStatusLine(status.get(), this);
    if (maximum >= 0) OpenHostStatus(status.get(), this, maximum);
    if (current > 0) {
      result = SetHostStatus(status.get(), this, current);
    } else if (current < 0 || maximum < 0) {
      // A start at 0 with a maximum only opens the status; closing it at once would hide the progress it begins.
      CB_SetAddInfo(u"");
      result = CloseHostStatus(status.get(), this);
    }
  }
  if (!hidden) ShowProgress(m_pActiveDlg, current, maximum);
  // A close the album pages have queued stops the transfer that reports its progress here.
  if (IsAlbumPageClosePending(m_pActiveDlg)) result = E_FAIL;
  return result;
}

bool CRkQsa::CB_IsStatusLineShown() {
  CHostInterface<IRkQsaCB_ActionStatusInfo> status(m_pCallback, IID_IRkQsaCB_ActionStatusInfo);
  // The line counts as shown unless the host clearly hides it: a missing interface and a failed
  // call both give true.
  return !status || !AskHideStatusLine(status.get(), this);
}
