/*
 * Answers the component's questions about its host and turns its progress calls into updates of
 * one shared ProgressDisplay. Status line, progress dialog and transfer callbacks all end in that
 * display, so whichever reports last determines what it is told. QueryInterface is the way in: it
 * hands out this object's own interfaces and the separate application information object, while
 * the dialog has its own getter. A raised abort flag reaches the component in two ways, by polling
 * and as the result of a transfer callback.
 */
#include "HostCallbacks.h"

#include <algorithm>

#include "HostResult.h"
#include "WideText.h"

namespace qsahost {

namespace {

constexpr const char* kProductName = "qsa-host";
constexpr DWORD kProductVersion[4] = {1, 0, 0, 0};
constexpr const char* kClientGuid = "{6F2B4C1E-8A53-4D7A-9E0B-3C5D7F9A1B24}";

// The conversion to T happens before the pointer becomes void*, so each interface gets the address
// of its own base.
template <class T>
HRESULT Hand(T* part, void** object) {
  part->AddRef();
  *object = part;
  return kOk;
}

}  // namespace

HRESULT HostProgressDialog::QueryInterface(REFIID iid, void** object) {
  if (object == nullptr) return kPointer;
  *object = nullptr;
  return iid == IID_IUnknown ? Hand(this, object) : kNoInterface;
}

HRESULT HostProgressDialog::QSA_SetText(const char* text, DWORD) {
  // The text is Windows-1252; its ASCII part reads the same.
  if (text != nullptr) m_display.Note(text);
  return kOk;
}

HRESULT HostProgressDialog::QSA_Open(const WCHAR* caption, DWORD, DWORD) {
  m_display.Open(caption == nullptr || caption[0] == 0 ? std::string("progress") : Narrow(caption));
  return kOk;
}

HRESULT HostProgressDialog::QSA_SetPosition(BYTE percent) {
  m_display.Update(percent);
  return kOk;
}

HRESULT HostProgressDialog::QSA_Close() {
  m_display.Close();
  return kOk;
}

// The display and the abort flag are held by reference and must outlive this object. The dialog
// shares the same display.
HostCallbacks::HostCallbacks(ProgressDisplay& display, std::vector<DWORD> languages, const std::atomic<bool>& abort)
    : m_display(display), m_dialog(display), m_languages(std::move(languages)), m_abort(abort) {}

void HostCallbacks::BeginTransfer(const std::string& label, int64_t totalBytes) { m_display.Begin(label, totalBytes); }

void HostCallbacks::EndTransfer() { m_display.End(); }

HRESULT HostCallbacks::QueryInterface(REFIID iid, void** object) {
  if (object == nullptr) return kPointer;
  *object = nullptr;
  // IUnknown uses the same base as Unknown(), so both give one identity pointer.
  if (iid == IID_IUnknown || iid == IID_IRkQsaCB_GetProductInfo) return Hand<IRkQsaCB_GetProductInfo>(this, object);
  if (iid == IID_IRkQsaCB_GetDesiredLanguage) return Hand<IRkQsaCB_GetDesiredLanguage>(this, object);
  if (iid == IID_IRkQsaCB_GetParentWindow) return Hand<IRkQsaCB_GetParentWindow>(this, object);
  if (iid == IID_IRkQsaCB_AbortRequested) return Hand<IRkQsaCB_AbortRequested>(this, object);
  if (iid == IID_IRkQsaCB_ActionStatusInfo) return Hand<IRkQsaCB_ActionStatusInfo>(this, object);
  if (iid == IID_IRkQsaCB_TransferStatus) return Hand<IRkQsaCB_TransferStatus>(this, object);
  // This interface lives on a member object with its own reference count, and a query on that
  // object does not lead back here.
  if (iid == IID_IRkQsaCB_AppInfo) return Hand<IRkQsaCB_AppInfo>(&m_appInfo, object);
  return kNoInterface;
}

HRESULT HostCallbacks::QSA_GetProductInfo(TQsaProductInfo* product) {
  if (product == nullptr) return kPointer;
  *product = {};
  CopyText(product->productName, kProductName);
  std::copy(std::begin(kProductVersion), std::end(kProductVersion), product->version);
  CopyText(product->clientGuid, kClientGuid);
  return kOk;
}

HRESULT HostCallbacks::QSA_GetDesiredLanguage(TDesiredLanguageList* languages) {
  if (languages == nullptr) return kPointer;
  *languages = {};
  // Languages beyond the available slots are dropped from the end, which keeps those of highest
  // priority.
  const size_t count = std::min<size_t>(m_languages.size(), kDesiredLanguageSlots);
  std::copy_n(m_languages.begin(), count, languages->languageIds);
  languages->count = static_cast<DWORD>(count);
  return kOk;
}

HRESULT HostCallbacks::QSA_GetParentWindow(HWND* window) {
  if (window == nullptr) return kPointer;
  // A program on a terminal has no window of its own.
  *window = nullptr;
  return kOk;
}

HRESULT HostCallbacks::QSA_IsAbortRequested(BOOL* abort) {
  if (abort == nullptr) return kPointer;
  *abort = m_abort.load() ? 1 : 0;
  return kOk;
}

HRESULT HostCallbacks::QSA_HideStatusLine(BOOL* shouldHide) {
  if (shouldHide == nullptr) return kPointer;
  *shouldHide = 0;
  return kOk;
}

HRESULT HostCallbacks::QSA_OpenStatus(INT64 maxValue) {
  // A maximum of zero or less would make the division in QSA_SetStatus fail or turn negative, so
  // such a range is treated as 0 to 100.
  m_statusMaximum = maxValue > 0 ? maxValue : 100;
  m_display.Open("working");
  return kOk;
}

HRESULT HostCallbacks::QSA_SetStatus(INT64 curValue) {
  // With a maximum of 2000000, a value of 500000 gives 25. Multiplying first keeps the fraction
  // that integer division would lose, and the clamp holds values outside the range to 0 or 100.
  m_display.Update(static_cast<unsigned>(std::clamp<INT64>(curValue * 100 / m_statusMaximum, 0, 100)));
  return kOk;
}

HRESULT HostCallbacks::QSA_CloseStatus() {
  m_display.Close();
  return kOk;
}

HRESULT HostCallbacks::QSA_SetAddInfo(const WCHAR* text) {
  if (text != nullptr && text[0] != 0) m_display.Note(Narrow(text));
  return kOk;
}

HRESULT HostCallbacks::QSA_Reserved1() { return kNotImplemented; }
HRESULT HostCallbacks::QSA_Reserved2() { return kNotImplemented; }

// The host keeps the component's own brand name.
HRESULT HostCallbacks::QSA_GetMandant(WCHAR*, UINT) { return kNotImplemented; }

HRESULT HostCallbacks::QSA_GetProgressDialog(IRkQsaCB_ProgressDialog** dialog) {
  if (dialog == nullptr) return kPointer;
  // Each request returns the same member dialog, counted once more for the caller.
  m_dialog.AddRef();
  *dialog = &m_dialog;
  return kOk;
}

HRESULT HostCallbacks::QSA_OnDownloadProgress(BYTE percent, BYTE maximum) { return OnTransferProgress(percent, maximum); }

HRESULT HostCallbacks::QSA_OnUploadProgress(BYTE percent, BYTE maximum) { return OnTransferProgress(percent, maximum); }

// Serves both directions. The abort check comes first, so a cancelled transfer doesn't redraw and
// the component gets kAbort as its answer.
HRESULT HostCallbacks::OnTransferProgress(BYTE percent, BYTE maximum) {
  if (m_abort.load()) return kAbort;
  // Scales to a percentage: 30 of 60 becomes 50. A zero maximum can't be divided by, so the value
  // is then passed on as it is.
  m_display.Update(maximum == 0 ? percent : percent * 100u / maximum);
  return kOk;
}

}  // namespace qsahost
