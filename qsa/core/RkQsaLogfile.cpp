// The host's access to the log: the ring buffer saved as an encrypted file or handed to a callback, and one extra
// log file the host starts and stops.
#include <memory>

#include "platform/fs/ShellPath.h"
#include "platform/mfc/CWinApp.h"
#include "qsa/base/BasicLogLogOutFile.h"
#include "qsa/base/BasicLogLogOutFileDelayed.h"
#include "qsa/core/OrvekQsaApp.h"
#include "qsa/core/RkQsa.h"
#include "qsa/transport/ExceptionResult.h"
#include "qsa_helper/BasicLogLog.h"
#include "qsa_helper/BasicLogScopeLog.h"

namespace {

// What a saved log file is opened with: every line, and the sizes of a file nobody cuts back.
constexpr int kSaveLevel = 255;
constexpr int kSaveMinSize = 0x100000;
constexpr int kSaveMaxSize = 0x2000000;

COrvekQsaApp* App() { return dynamic_cast<COrvekQsaApp*>(AfxGetApp()); }

// The name with its extension replaced by ".CRP", which makes the file output store it encrypted.
CString EncryptedName(LPCWSTR fileName) {
  CString name(fileName, static_cast<int>(PathFindExtensionW(fileName) - fileName));
  return name + u".CRP";
}

void AppendRingText(LPCWSTR text, UINT count, void* context) {
  if (count > 0) static_cast<C_BasicLog_FileStream*>(context)->WriteAll(text, count * sizeof(WCHAR));
}

// Moves the ring buffer's text behind what the output's file holds; FALSE when the file cannot be opened.
BOOL CopyRingBuffer(COrvekQsaApp& app, C_BasicLog_LogOut_File& output) {
  C_BasicLog_FileStream file = output.OpenForAppend();
  if (!file) return FALSE;
  app.GetRingBuffer().ReadAll(AppendRingText, &file);
  return TRUE;
}

std::unique_ptr<C_BasicLog_LogOut_File> MakeExtraOutput(const CString& name, DWORD level, DWORD minSize,
                                                        DWORD maxSize, BOOL delayed) {
  const int lv = static_cast<int>(level), lo = static_cast<int>(minSize), hi = static_cast<int>(maxSize);
  if (delayed) return std::make_unique<C_BasicLog_LogOut_File_Delayed>(name, lv, lo, hi);
  return std::make_unique<C_BasicLog_LogOut_File>(name, lv, lo, hi);
}

HRESULT CaughtLogfileError(int line) {
  return CaughtExceptionResult({u"" __FILE__, line, {E_FAIL, ECaughtLog::kLastErrorText}, ECaughtLog::kText});
}

LPCWSTR Flag(BOOL value) { return value ? u"TRUE" : u"FALSE"; }

}  // namespace

HRESULT STDMETHODCALLTYPE CRkQsa::QSA_Logfile_Save(const WCHAR* fileName, DWORD flags) {
  C_BasicLog_ScopeLog scope(LOG_DEBUG, g_pBasicLog, u"CRkQsa::QSA_Logfile_Save(this=0x%08lx, fileName='%s', flags=0x%08lx)",
                            this, fileName != nullptr ? fileName : u"", flags);
  HRESULT hr = E_INVALIDARG;
  COrvekQsaApp* app = App();
  try {
    if (fileName != nullptr && *fileName != 0 && app != nullptr) {
      C_BasicLog_LogOut_File output(EncryptedName(fileName), kSaveLevel, kSaveMinSize, kSaveMaxSize);
      hr = CopyRingBuffer(*app, output) ? S_OK : E_FAIL;
    }
  } catch (...) {
    hr = CaughtLogfileError(__LINE__);
  }
  scope.SetExitText(LOG_DEBUG, u"HRESULT = 0x%08lx", hr);
  return hr;
}

HRESULT STDMETHODCALLTYPE CRkQsa::QSA_Logfile_Stream(TQsaLogfileStreamCallback callback, void* context,
                                                     DWORD flags) {
  C_BasicLog_ScopeLog scope(LOG_DEBUG, g_pBasicLog,
                            u"CRkQsa::QSA_Logfile_Stream(this=0x%08lx, func=0x%08lx, infoptr=0x%08lx, flags=0x%08lx)",
                            this, reinterpret_cast<void*>(callback), context, flags);
  HRESULT hr = S_OK;
  COrvekQsaApp* app = App();
  const DWORD mode = flags & 0xFF;
  try {
    if (mode > 1 || (mode == 0 && (callback == nullptr || app == nullptr))) {
      hr = E_INVALIDARG;
    } else if (mode == 0) {
      app->GetRingBuffer().ReadAll(callback, context);
    }
  } catch (...) {
    hr = CaughtLogfileError(__LINE__);
  }
  scope.SetExitText(LOG_DEBUG, u"HRESULT = 0x%08lx", hr);
  return hr;
}

// The previous extra output is gone, and has stored its file, before the new one opens: never two outputs on one
// file. Lines written between the two are in the ring buffer, which the new output takes over.
HRESULT STDMETHODCALLTYPE CRkQsa::QSA_Logfile_Set(const WCHAR* fileName, BOOL append, DWORD level, DWORD minSize,
                                                  DWORD maxSize, BOOL delayed) {
  C_BasicLog_ScopeLog scope(LOG_DEBUG, g_pBasicLog,
                            u"CRkQsa::QSA_Logfile_Set(this=0x%08lx, filename='%s', appendToFile=%s, loglevel=%ld, "
                            u"minsize=%ld, maxsize=%ld, delayed=%s)",
                            this, fileName != nullptr ? fileName : u"", Flag(append), static_cast<LONG>(level),
                            static_cast<LONG>(minSize), static_cast<LONG>(maxSize), Flag(delayed));
  HRESULT hr = E_FAIL;
  COrvekQsaApp* app = App();
  try {
    if (app != nullptr) {
      app->SetExtraLogOutput(nullptr);
      hr = S_OK;
    }
    if (app != nullptr && fileName != nullptr && *fileName != 0) {
      std::unique_ptr<C_BasicLog_LogOut_File> output =
          MakeExtraOutput(EncryptedName(fileName), level, minSize, maxSize, delayed);
      hr = CopyRingBuffer(*app, *output) ? S_OK : E_FAIL;
      if (SUCCEEDED(hr)) app->SetExtraLogOutput(output.release());
    }
  } catch (...) {
    hr = CaughtLogfileError(__LINE__);
  }
  scope.SetExitText(LOG_DEBUG, u"HRESULT = 0x%08lx", hr);
  return hr;
}
