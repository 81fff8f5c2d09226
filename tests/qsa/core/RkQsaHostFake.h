// A fake host for the central object's callback tests: it offers the callbacks a test chooses, answers them with
// the test's values, counts how often each is asked and keeps its reference count, and never deletes itself.
#pragma once

#include <atomic>
#include <cstring>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "orvekqsa/IRkQsaHostCallbacks.h"
#include "orvekqsa/QsaHostCallbacks.h"
#include "platform/types/BaseTypes.h"
#include "platform/types/ErrorCodes.h"

namespace rkqsatest {

// Each interface brings its own IUnknown base, so a plain conversion to IUnknown would be
// ambiguous and one base is chosen for it throughout. The callbacks write their out values first
// and return answer afterwards, so a test that sets a failure also checks that the caller ignores
// data that looks valid.
class FakeHost : public IRkQsaCB_GetParentWindow,
                 public IRkQsaCB_AbortRequested,
                 public IRkQsaCB_AppInfo,
                 public IRkQsaCB_GetDesiredLanguage,
                 public IRkQsaCB_ActionStatusInfo,
                 public IRkQsaCB_GetResourceFileName,
                 public IRkQsaCB_GetProductInfo,
                 public IRkQsaCB_ExportInfo,
                 public IRkQsaCB_PodcastInfo,
                 public IRkQsaCB_Quimbrel {
 public:
  // The callbacks answered: any of the ten IIDs above; others get notOffered.
  std::set<const IID*> offered;
  // The result of every callback, but not of QueryInterface, which succeeds or returns notOffered.
  HRESULT answer = S_OK;
  // An invented handle that is only compared, never used as a window.
  HWND window = reinterpret_cast<HWND>(0x1234);
  // One answer for each question, in order; once they run out the answer is FALSE.
  std::vector<BOOL> abortAnswers;
  DWORD language = 0;
  std::u16string languageCode;
  TDesiredLanguageList languages{};
  std::vector<std::u16string> iniFiles;
  BOOL hideStatusLine = FALSE;
  std::u16string resourceFileName;
  TQsaProductInfo product{};
  // What QueryInterface returns for an interface that is not offered; a test can put another
  // failure here.
  HRESULT notOffered = E_NOINTERFACE;
  // The size field the caller set in the last partner-download record, and what the host writes there.
  DWORD quimbrelSizeSeen = 0;
  // Copied without a terminator and padded with x to the full field.
  std::u16string quimbrelUrl;
  std::string lastRecordCall;
  // The status calls in order: "hide", "open <max>", "set <value>", "close", "info <text>".
  std::vector<std::string> statusCalls;
  // Starts at zero and not at one, so a balanced caller brings it back to exactly zero. It is
  // atomic because references may be taken and given back on different threads.
  std::atomic<LONG> refs{0};
  int abortAsked = 0;
  int appInfoAsked = 0;
  // Called inside every callback, after its answer is written.
  std::function<void()> during;

  // Keeps the address of the IID, not its value, so the argument must be the global constant that
  // QueryInterface names below. A copy with equal bytes would never be found.
  void Offer(const IID& iid) { offered.insert(&iid); }
  // Lends the pointer without AddRef; the test's fake must outlive its use.
  IUnknown* Unknown() { return static_cast<IRkQsaCB_GetParentWindow*>(this); }

  // IUnknown is answered even when nothing is offered. Each branch casts to its own base because
  // the bases lie at different addresses, and a pointer to the wrong one would call through the
  // wrong method table.
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
    *object = nullptr;
    if (iid == IID_IUnknown) *object = static_cast<IRkQsaCB_GetParentWindow*>(this);
    if (Offers(iid, IID_IRkQsaCB_GetParentWindow)) *object = static_cast<IRkQsaCB_GetParentWindow*>(this);
    if (Offers(iid, IID_IRkQsaCB_AbortRequested)) *object = static_cast<IRkQsaCB_AbortRequested*>(this);
    if (Offers(iid, IID_IRkQsaCB_AppInfo)) *object = static_cast<IRkQsaCB_AppInfo*>(this);
    if (Offers(iid, IID_IRkQsaCB_GetDesiredLanguage)) *object = static_cast<IRkQsaCB_GetDesiredLanguage*>(this);
    if (Offers(iid, IID_IRkQsaCB_ActionStatusInfo)) *object = static_cast<IRkQsaCB_ActionStatusInfo*>(this);
    if (Offers(iid, IID_IRkQsaCB_GetResourceFileName)) *object = static_cast<IRkQsaCB_GetResourceFileName*>(this);
    if (Offers(iid, IID_IRkQsaCB_GetProductInfo)) *object = static_cast<IRkQsaCB_GetProductInfo*>(this);
    if (Offers(iid, IID_IRkQsaCB_ExportInfo)) *object = static_cast<IRkQsaCB_ExportInfo*>(this);
    if (Offers(iid, IID_IRkQsaCB_PodcastInfo)) *object = static_cast<IRkQsaCB_PodcastInfo*>(this);
    if (Offers(iid, IID_IRkQsaCB_Quimbrel)) *object = static_cast<IRkQsaCB_Quimbrel*>(this);
    if (*object == nullptr) return notOffered;
    // One reference for the one pointer handed out, whichever branch set it; a refusal takes none.
    AddRef();
    return S_OK;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return static_cast<ULONG>(++refs); }
  // Reaching zero deletes nothing, as the test owns the object. A Release too many leaves refs at
  // -1, which a check for zero catches.
  ULONG STDMETHODCALLTYPE Release() override { return static_cast<ULONG>(--refs); }

  HRESULT STDMETHODCALLTYPE QSA_GetParentWindow(HWND* result) override {
    *result = window;
    return Answered();
  }
  HRESULT STDMETHODCALLTYPE QSA_IsAbortRequested(BOOL* abort) override {
    *abort = abortAsked < static_cast<int>(abortAnswers.size()) ? abortAnswers[abortAsked] : FALSE;
    ++abortAsked;
    return Answered();
  }
  // Only the first entry is used for the language and its code. An entry that is too small stays
  // unwritten, yet the call still returns answer.
  HRESULT STDMETHODCALLTYPE QSA_GetAppInfo(DWORD infoId, TQsaAppInfoEntry** entries, DWORD* count) override {
    ++appInfoAsked;
    if (*count >= 1 && infoId == kAppInfoLanguageId && entries[0]->bufferSize >= sizeof(DWORD)) {
      std::memcpy(entries[0]->buffer, &language, sizeof(DWORD));
    }
    if (*count >= 1 && infoId == kAppInfoLanguageCode) {
      // The terminator is counted in: de-DE needs (5 + 1) * 2 = 12 bytes.
      const size_t bytes = (languageCode.size() + 1) * sizeof(char16_t);
      if (bytes <= entries[0]->bufferSize) std::memcpy(entries[0]->buffer, languageCode.c_str(), bytes);
    }
    if (infoId == kAppInfoIniFiles) {
      DWORD written = 0;
      // Stops at the caller's count or at the last file, whichever comes first, and then reports
      // the number written. With three files and room for ten, count becomes 3.
      for (; written < *count && written < iniFiles.size(); ++written) {
        std::memcpy(entries[written]->buffer, iniFiles[written].c_str(), (iniFiles[written].size() + 1) * 2);
      }
      *count = written;
    }
    return Answered();
  }
  HRESULT STDMETHODCALLTYPE QSA_GetDesiredLanguage(TDesiredLanguageList* list) override {
    *list = languages;
    return Answered();
  }

  HRESULT STDMETHODCALLTYPE QSA_HideStatusLine(BOOL* shouldHide) override {
    *shouldHide = hideStatusLine;
    // The question itself is recorded too, so tests see it among the status calls.
    return Status("hide");
  }
  HRESULT STDMETHODCALLTYPE QSA_OpenStatus(INT64 maxValue) override {
    return Status("open " + std::to_string(maxValue));
  }
  HRESULT STDMETHODCALLTYPE QSA_SetStatus(INT64 curValue) override { return Status("set " + std::to_string(curValue)); }
  HRESULT STDMETHODCALLTYPE QSA_CloseStatus() override { return Status("close"); }
  HRESULT STDMETHODCALLTYPE QSA_SetAddInfo(const WCHAR* text) override {
    // Narrows unit by unit, so only ASCII texts can be compared faithfully. The text must not be
    // null, since its length is taken.
    return Status("info " + std::string(text, text + std::char_traits<char16_t>::length(text)));
  }

  HRESULT STDMETHODCALLTYPE QSA_GetExportInfo(TQsaExportInfo* info) override {
    // A marker value by which a test can tell that the host's record arrived.
    info->flash = 1;
    lastRecordCall = "export";
    return Answered();
  }
  HRESULT STDMETHODCALLTYPE QSA_GetPodcastInfo(TQsaPodcastInfo* info) override {
    info->language = 2;
    lastRecordCall = "podcast";
    return Answered();
  }
  HRESULT STDMETHODCALLTYPE QSA_GetQuimbrelDownload(TQuimbrelDownloadInfo* info) override {
    return Quimbrel(info, "download");
  }
  HRESULT STDMETHODCALLTYPE QSA_GetQuimbrelSetting(TQuimbrelDownloadInfo* info) override {
    return Quimbrel(info, "setting");
  }
  HRESULT STDMETHODCALLTYPE QSA_GetProductInfo(TQsaProductInfo* result) override {
    *result = product;
    return Answered();
  }
  HRESULT STDMETHODCALLTYPE QSA_GetResourceFileName(WCHAR* buffer, DWORD capacity) override {
    // Capacity counts UTF-16 units and includes the terminator. A longer name leaves the buffer
    // alone, while the result is still answer.
    const size_t units = resourceFileName.size() + 1;
    if (units <= capacity) std::memcpy(buffer, resourceFileName.c_str(), units * sizeof(char16_t));
    return Answered();
  }

 private:
  HRESULT Quimbrel(TQuimbrelDownloadInfo* info, const char* call) {
    // Read before anything is written, so it holds what the caller put there.
    quimbrelSizeSeen = info->m_cbSize;
    // The whole field, unterminated: the reader must stop at the field's end.
    for (size_t i = 0; i < 1024; ++i) info->m_URL[i] = i < quimbrelUrl.size() ? quimbrelUrl[i] : u'x';
    lastRecordCall = call;
    return Answered();
  }
  HRESULT Status(const std::string& call) {
    statusCalls.push_back(call);
    return Answered();
  }
  // The asked IID is compared by value, the offered one looked up by address.
  bool Offers(REFIID asked, const IID& iid) const { return asked == iid && offered.count(&iid) != 0; }
  HRESULT Answered() {
    // Runs before answer is read, so a hook that changes answer already affects the call in
    // progress.
    if (during) during();
    return answer;
  }
};

}  // namespace rkqsatest
