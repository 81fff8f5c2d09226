#include "qsa/base/RkLogger.h"

#include "platform/fs/FileAttributes.h"
#include "platform/fs/FileManagement.h"
#include "platform/mfc/AfxMessageBox.h"
#include "platform/mfc/CException.h"
#include "platform/mfc/CWinApp.h"
#include "qsa/base/BasicLogLogOutFileDelayed.h"
#include "qsa/base/BasicLogLogOutFileStaging.h"
#include "qsa/base/BuildConfiguration.h"
#include "qsa/base/FileHelpers.h"
#include "qsa/base/MyFileDialog.h"
#include "qsa/base/RkHook.h"
#include "qsa/base/SettingsAccess.h"
#include "qsa_helper/BasicLogSingleLock.h"

namespace {

// The export's output: every line, a banner, and its own sizes.
constexpr int kExportMinSize = 0x100000;
constexpr int kExportMaxSize = 0x2000000;
// "Datei erfolgreich gespeichert."
constexpr UINT kExportSavedMessageId = 92;
constexpr WCHAR kExportFailedText[] = u"Die Datei %s konnte nicht gespeichert werden.";
constexpr WCHAR kExportDefaultName[] = u"orvekqsa.CRP";

CRkLogger* CurrentLogger() { return dynamic_cast<CRkLogger*>(AfxGetApp()); }

bool FileExists(const CString& path) {
  const DWORD attributes = GetFileAttributesW(path);
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

void AppendRingText(LPCWSTR text, UINT count, void* context) {
  if (count > 0) static_cast<C_BasicLog_FileStream*>(context)->WriteAll(text, count * sizeof(WCHAR));
}

// Writes the ring buffer's text, behind the banner, into a new output for the target's name inside the staging
// folder and stores it there; the kept file in the staging folder, or empty when anything failed.
CString WriteExport(CRkLogger& logger, const CString& target, const CString& staging) {
  CString kept;
  {
    C_BasicLog_LogOut_File output(staging + GetFileNameFromPath(target, TRUE), C_BasicLog_LogOut_File::kBannerLevel,
                                  kExportMinSize, kExportMaxSize, staging);
    C_BasicLog_FileStream file = output.OpenForAppend();
    if (!file) return CString();
    logger.GetRingBuffer().ReadAll(AppendRingText, &file);
    kept = output.GetKeptName();
  }
  return FileExists(kept) ? kept : CString();
}

// Saves the export beside the target under the name its mode keeps it by, replacing what was there; never the
// running log's own live file.
bool SaveExport(CRkLogger& logger, const CString& target) {
  const C_BasicLog_LogOut_File* running = logger.GetFileOutput();
  if (running != nullptr && running->GetFileName().CompareNoCase(target) == 0) return false;
  const CString folder = GetDirectoryFromPath(target);
  const C_BasicLog_StagingFolder staging(folder);
  if (!staging.IsReady()) return false;
  const CString kept = WriteExport(logger, target, staging.GetPath());
  return !kept.IsEmpty() && MoveFileExW(kept, folder + GetFileNameFromPath(kept, TRUE),
                                        MOVEFILE_REPLACE_EXISTING | MOVEFILE_COPY_ALLOWED);
}

}  // namespace

CRkLogger::CRkLogger() : m_log(&m_multiplier) {
  g_pBasicLog = &m_log;
  m_multiplier.AddOutput(&m_ringBuffer);
}

CRkLogger::~CRkLogger() {
  C_BasicLog_LogOut* extra = nullptr;
  {
    CSingleLock hold(&m_log.GetLock(), TRUE);
    extra = m_pExtraOutput;
    m_multiplier.RemoveOutput(extra);
    m_pExtraOutput = nullptr;
  }
  delete extra;
  if (m_pStartedOutput != nullptr) {
    LogPrintf(&m_log, LOG_ERR, u"APPL-ERR: There are %ld open object instances when freeing the DLL",
              static_cast<LONG>(m_startCount));
    m_startCount = 1;
    StopFileLog();
  }
  if (!m_exportWord.IsEmpty()) CRkHook::UnregisterMagicWord(m_exportWord);
  g_pBasicLog.Retire(&m_log);
}

void CRkLogger::Init(LPCWSTR defaultLogFile, int defaultLevel, int defaultDelayed, int defaultMinSize,
                     int defaultMaxSize) {
  const int size = ReadSettingInt(u"logging", u"ringbufsize", C_BasicLog_LogOut_RingBuffer::kDefaultCapacity);
  const int level = ReadSettingInt(u"logging", u"ringbufloglevel", LOG_ERR);
  if (size <= 0 || size > kMaxRingBufferBytes || !m_ringBuffer.InitQueue(static_cast<UINT>(size))) {
    m_ringBuffer.InitQueue(C_BasicLog_LogOut_RingBuffer::kDefaultCapacity);
    LogPrintf(&m_log, LOG_ERR, u"Ring buffer size %ld refused; %lu bytes are used", static_cast<LONG>(size),
              C_BasicLog_LogOut_RingBuffer::kDefaultCapacity);
  }
  m_ringBuffer.SetLevel(level);
  StartFileLog(defaultLogFile, defaultLevel, defaultDelayed, defaultMinSize, defaultMaxSize);
  if (!m_exportWord.IsEmpty()) CRkHook::UnregisterMagicWord(m_exportWord);
  m_exportWord = ReadSettingString(u"logging", u"hook_magic", kLogExportWord);
  CRkHook::RegisterMagicWord(m_exportWord, &ExportLogFile);
}

std::unique_ptr<C_BasicLog_LogOut_File> CRkLogger::MakeFileOutput(LPCWSTR defaultLogFile, int defaultLevel,
                                                                  int defaultDelayed, int defaultMinSize,
                                                                  int defaultMaxSize) {
  const CString file = ReadSettingString(u"logging", u"logfile", defaultLogFile);
  const int delayed = ReadSettingInt(u"logging", u"logdelayed", defaultDelayed);
  const int level = ReadSettingInt(u"logging", u"loglevel", defaultLevel);
  const int minSize = ReadSettingInt(u"logging", u"logminsize", defaultMinSize);
  const int maxSize = ReadSettingInt(u"logging", u"logmaxsize", defaultMaxSize);
  if (file.IsEmpty()) return nullptr;
  if (delayed != 0) return std::make_unique<C_BasicLog_LogOut_File_Delayed>(file, level, minSize, maxSize);
  return std::make_unique<C_BasicLog_LogOut_File>(file, level, minSize, maxSize);
}

void CRkLogger::StartFileLog(LPCWSTR defaultLogFile, int defaultLevel, int defaultDelayed, int defaultMinSize,
                             int defaultMaxSize) {
  C_BasicLog_SingleLock hold(u"" __FILE__, __LINE__, &m_lock, TRUE);
  ++m_startCount;
  if (m_pStartedOutput != nullptr) return;
  m_pFileOutput = MakeFileOutput(defaultLogFile, defaultLevel, defaultDelayed, defaultMinSize, defaultMaxSize);
  if (m_pFileOutput) {
    CSingleLock logHold(&m_log.GetLock(), TRUE);
    m_multiplier.AddOutput(m_pFileOutput.get());
  }
  m_pStartedOutput = &m_multiplier;
  C_BasicLog_Log::SetOutput(&m_multiplier);
}

void CRkLogger::StopFileLog() {
  C_BasicLog_SingleLock hold(u"" __FILE__, __LINE__, &m_lock, TRUE);
  if (m_startCount > 0) --m_startCount;
  if (m_startCount != 0 || m_pStartedOutput == nullptr) return;
  m_log.DetachOutput();
  m_pStartedOutput = nullptr;
  if (!m_pFileOutput) return;
  {
    CSingleLock logHold(&m_log.GetLock(), TRUE);
    m_multiplier.RemoveOutput(m_pFileOutput.get());
  }
  m_pFileOutput.reset();
}

void CRkLogger::WriteLogHeader() {}

void ExportLogFile() {
  CRkLogger* logger = CurrentLogger();
  if (logger == nullptr) return;
  CMyFileDialog dialog(GetDirectoryFromPath(GetHostExecutablePath()) + kExportDefaultName);
  if (dialog.DoModal() != IDOK) return;
  const CString target = dialog.GetPathName();
  try {
    if (SaveExport(*logger, target)) {
      AfxMessageBox(kExportSavedMessageId, MB_OK);
      return;
    }
    CString text;
    text.Format(kExportFailedText, target.GetString());
    AfxMessageBox(text, MB_OK | MB_ICONERROR);
  } catch (CException* exception) {
    exception->ReportError();
    exception->Delete();
  }
}
