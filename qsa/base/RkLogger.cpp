/*
 * Keeps the process's log and fans its lines out through a multiplier to a ring buffer and, when a
 * file name is configured, to a log file. The constructor publishes the log and attaches the ring
 * buffer; Init then sizes the buffer, starts the file log and registers the export word. Starts
 * and stops of the file log are counted, and the last stop removes the file output. WriteLogHeader
 * describes the host, system and internet settings in the log. ExportLogFile copies the ring
 * buffer's text into a file the user picks, going through a staging folder.
 */
#include "qsa/base/RkLogger.h"

#include <vector>

#include "platform/fs/FileAttributes.h"
#include "platform/fs/FileManagement.h"
#include "platform/inet/WinInet.h"
#include "platform/mfc/AfxMessageBox.h"
#include "platform/mfc/AfxResource.h"
#include "platform/mfc/CException.h"
#include "platform/mfc/CFileFind.h"
#include "platform/mfc/CWinApp.h"
#include "platform/system/SystemInfo.h"
#include "platform/types/LastError.h"
#include "qsa/base/BasicLogLogOutFileDelayed.h"
#include "qsa/base/BasicLogLogOutFileStaging.h"
#include "qsa/base/BuildConfiguration.h"
#include "qsa/base/FileHelpers.h"
#include "qsa/base/MyFileDialog.h"
#include "qsa/base/RkHook.h"
#include "qsa/base/RkSystemManager.h"
#include "qsa/base/SettingsAccess.h"
#include "qsa/base/SystemFacts.h"
#include "qsa/base/UserAgent.h"
#include "qsa/base/VersionInfo.h"
#include "qsa_helper/BasicLogScopeLog.h"
#include "qsa_helper/BasicLogSingleLock.h"
#include "qsa_helper/LogRedaction.h"

namespace {

// The export's output: every line, a banner, and its own sizes.
constexpr int kExportMinSize = 0x100000;
// The two sizes are 1 MiB and 32 MiB.
constexpr int kExportMaxSize = 0x2000000;
// "Datei erfolgreich gespeichert."
constexpr UINT kExportSavedMessageId = 92;
constexpr WCHAR kExportFailedText[] = u"Die Datei %s konnte nicht gespeichert werden.";
constexpr WCHAR kExportDefaultName[] = u"orvekqsa.CRP";

// The options of the header's hex dumps, in the order they are written, with the names the titles show.
struct TInternetOption {
  DWORD option;
  LPCWSTR name;
};
// The first use of name expands to the option's number, while the # operator keeps the identifier
// as spelled, so a dump is titled INTERNET_OPTION_URL and not with a number.
#define ORVEK_OPTION(name) {name, u## #name}
constexpr TInternetOption kLoggedOptions[] = {
    ORVEK_OPTION(INTERNET_OPTION_CALLBACK),
    ORVEK_OPTION(INTERNET_OPTION_CONNECT_RETRIES),
    ORVEK_OPTION(INTERNET_OPTION_CONNECT_TIME),
    ORVEK_OPTION(INTERNET_OPTION_CONNECT_TIMEOUT),
    ORVEK_OPTION(INTERNET_OPTION_CONNECTED_STATE),
    ORVEK_OPTION(INTERNET_OPTION_CONTEXT_VALUE),
    ORVEK_OPTION(INTERNET_OPTION_CONTROL_RECEIVE_TIMEOUT),
    ORVEK_OPTION(INTERNET_OPTION_CONTROL_SEND_TIMEOUT),
    ORVEK_OPTION(INTERNET_OPTION_DATAFILE_NAME),
    ORVEK_OPTION(INTERNET_OPTION_ERROR_MASK),
    ORVEK_OPTION(INTERNET_OPTION_EXTENDED_ERROR),
    ORVEK_OPTION(INTERNET_OPTION_HTTP_VERSION),
    ORVEK_OPTION(INTERNET_OPTION_READ_BUFFER_SIZE),
    ORVEK_OPTION(INTERNET_OPTION_RECEIVE_TIMEOUT),
    ORVEK_OPTION(INTERNET_OPTION_REQUEST_FLAGS),
    ORVEK_OPTION(INTERNET_OPTION_REQUEST_PRIORITY),
    ORVEK_OPTION(INTERNET_OPTION_SECONDARY_CACHE_KEY),
    ORVEK_OPTION(INTERNET_OPTION_SECURITY_CERTIFICATE),
    ORVEK_OPTION(INTERNET_OPTION_SECURITY_CERTIFICATE_STRUCT),
    ORVEK_OPTION(INTERNET_OPTION_SECURITY_FLAGS),
    ORVEK_OPTION(INTERNET_OPTION_SECURITY_KEY_BITNESS),
    ORVEK_OPTION(INTERNET_OPTION_SEND_TIMEOUT),
    ORVEK_OPTION(INTERNET_OPTION_SETTINGS_CHANGED),
    ORVEK_OPTION(INTERNET_OPTION_URL),
    ORVEK_OPTION(INTERNET_OPTION_USER_AGENT),
    ORVEK_OPTION(INTERNET_OPTION_USERNAME),
    ORVEK_OPTION(INTERNET_OPTION_VERSION),
    ORVEK_OPTION(INTERNET_OPTION_WRITE_BUFFER_SIZE),
};
#undef ORVEK_OPTION

constexpr WCHAR kDashLine[] = u"---------------------------------------------------------";

// The value of a process-wide option; empty when the system does not answer it.
std::vector<BYTE> QueryOption(DWORD option) {
  DWORD size = 0;
  // The call without a buffer only asks for the size, so ERROR_INSUFFICIENT_BUFFER is the expected
  // answer here and any other error means there is no value.
  if (!InternetQueryOptionW(nullptr, option, nullptr, &size) && GetLastError() != ERROR_INSUFFICIENT_BUFFER) return {};
  std::vector<BYTE> value(size);
  if (size == 0 || !InternetQueryOptionW(nullptr, option, value.data(), &size)) return {};
  // The second call may report fewer bytes than the first asked for; the surplus must not show up
  // in a dump.
  value.resize(size);
  return value;
}

void WriteBanner(C_BasicLog_Log& log) {
  LogPrintf(&log, LOG_EMERG, u"");
  LogPrintf(&log, LOG_EMERG, u"");
  LogPrintf(&log, LOG_EMERG, u"%s", kDashLine);
  LogPrintf(&log, LOG_EMERG, u"   BEGIN OF LOGFILE");
  LogPrintf(&log, LOG_EMERG, u"%s", kDashLine);
  LogPrintf(&log, LOG_EMERG, u"");
}

void WriteHostLines(C_BasicLog_Log& log) {
  LogPrintf(&log, LOG_INFO, u"HOST-Appl   : %s", GetHostExecutablePath());
  LogPrintf(&log, LOG_INFO, u"HOST-Version: %s", GetProductVersion(CString()));
  LogPrintf(&log, LOG_INFO, u"HOST-Loc-DLL : %s", GetModulePath(AfxGetResourceHandle()));
}

void WriteOsSection(C_BasicLog_Log& log) {
  const C_BasicLog_ScopeLog scope(LOG_INFO, &log, u"\r\nOS Version Info");
  OSVERSIONINFOEXW version{};
  version.dwOSVersionInfoSize = sizeof version;
  // The structure size tells the system which layout to fill. If the extended one is refused, the
  // structure is cleared and the call repeated with the basic size; the service pack line then
  // shows 0.0, as the basic layout lacks those fields.
  if (!GetVersionExW(reinterpret_cast<LPOSVERSIONINFOW>(&version))) {
    version = OSVERSIONINFOEXW{};
    version.dwOSVersionInfoSize = sizeof(OSVERSIONINFOW);
    GetVersionExW(reinterpret_cast<LPOSVERSIONINFOW>(&version));
  }
  LogPrintf(&log, LOG_INFO, u"Windows Version : %ld.%ld", version.dwMajorVersion, version.dwMinorVersion);
  LogPrintf(&log, LOG_INFO, u"Build number    : %ld", version.dwBuildNumber);
  LogPrintf(&log, LOG_INFO, u"Plattform ID    : %ld", version.dwPlatformId);
  LogPrintf(&log, LOG_INFO, u"CSD Version     : %s", version.szCSDVersion);
  LogPrintf(&log, LOG_INFO, u"Service Pack    : %ld.%ld", static_cast<LONG>(version.wServicePackMajor),
            static_cast<LONG>(version.wServicePackMinor));
  CString number;
  GetOsVersionNumber(number);
  LogPrintf(&log, LOG_INFO, u"OS Version      : %s", number);
  LogPrintf(&log, LOG_INFO, u"OS Product      : %s", GetOsVersionText());
}

void WriteHardwareSection(C_BasicLog_Log& log) {
  const C_BasicLog_ScopeLog scope(LOG_INFO, &log, u"\r\nHardware information");
  LogPrintf(&log, LOG_INFO, u"CPU      : %s", GetProcessorName());
  LogPrintf(&log, LOG_INFO, u"RAM      : %s", GetPhysicalMemoryText());
  MEMORYSTATUSEX memory{};
  memory.dwLength = sizeof memory;
  // On failure the section ends after the CPU and RAM lines, so no zeroed figures are logged.
  if (!GlobalMemoryStatusEx(&memory)) return;
  LogPrintf(&log, LOG_INFO, u"There is  %ld%% of memory in use.", memory.dwMemoryLoad);
  const struct {
    LPCWSTR format;
    ULONGLONG bytes;
  } lines[] = {{u"There are %I64d total Kbytes of physical memory.", memory.ullTotalPhys},
               {u"There are %I64d free Kbytes of physical memory.", memory.ullAvailPhys},
               {u"There are %I64d total Kbytes of paging file.", memory.ullTotalPageFile},
               {u"There are %I64d free Kbytes of paging file.", memory.ullAvailPageFile},
               {u"There are %I64d total Kbytes of virtual memory.", memory.ullTotalVirtual},
               {u"There are %I64d free Kbytes of virtual memory.", memory.ullAvailVirtual},
               {u"There are %I64d free Kbytes of extended memory.", memory.ullAvailExtendedVirtual}};
  // Each format takes exactly one 64-bit signed argument. Dividing before the cast keeps every
  // value within the signed range; 8589934592 bytes print as 8388608.
  for (const auto& line : lines) LogPrintf(&log, LOG_INFO, line.format, static_cast<INT64>(line.bytes / 1024));
}

void WriteUserAndBrowserSections(C_BasicLog_Log& log) {
  {
    // The inner block destroys this scope object before the next one is created, so the two
    // sections follow each other and don't nest.
    const C_BasicLog_ScopeLog scope(LOG_INFO, &log, u"\r\nUser information");
    LogPrintf(&log, LOG_INFO, u"Computer Name: %s", GetComputerNameText());
    LogPrintf(&log, LOG_INFO, u"User Name    : %s", GetUserNameText());
  }
  const C_BasicLog_ScopeLog scope(LOG_INFO, &log, u"\r\nInternet Explorer Version");
  CString version;
  CString build;
  GetInternetExplorerVersion(version, build);
  LogPrintf(&log, LOG_INFO, u"IE-Version : %s", version);
  LogPrintf(&log, LOG_INFO, u"Build      : %s", build);
}

void WriteXmlVersions(C_BasicLog_Log& log) {
  const C_BasicLog_ScopeLog scope(LOG_INFO, &log, u"MS XML Version");
  CString pattern = GetSpecialFolderPath(RkOSAL::RkPath::eSystem);
  AppendMissingBackslash(pattern);
  CFileFind find;
  BOOL more = find.FindFile(pattern + u"msxml*.dll");
  while (more) {
    // FindFile only starts the search; a file's path can be asked for after FindNextFile. That
    // call returns FALSE on the last match while still delivering it, so the body has to finish
    // before more is tested.
    more = find.FindNextFile();
    const CString version = GetProductVersion(find.GetFilePath());
    // The name is padded to 13 columns: a name of ten characters gets three spaces before the
    // colon.
    LogPrintf(&log, LOG_INFO, u"%-13s : %s", GetFileNameFromPath(find.GetFilePath(), TRUE),
              version.IsEmpty() ? CString(u"n/a") : version);
  }
}

void WriteInternetOptions(C_BasicLog_Log& log) {
  const C_BasicLog_ScopeLog scope(LOG_INFO, &log, u"Internet Options Logging");
  for (const TInternetOption& option : kLoggedOptions) {
    const std::vector<BYTE> value = QueryOption(option.option);
    // Options the system doesn't answer are left out without a line of their own.
    if (value.empty()) continue;
    // The title keeps its %ld unfilled; the size goes to HexDump as a separate argument.
    const CString title = CString(option.name) + u" (%ld bytes)";
    log.HexDump(LOG_INFO, title, value.data(), static_cast<DWORD>(value.size()), FALSE, FALSE);
  }
}

// The proxy settings the sessions start from; user and password of a proxy address never reach the log.
void WriteProxySection(C_BasicLog_Log& log) {
  const C_BasicLog_ScopeLog scope(LOG_INFO, &log, u"INTERNET_OPTION_PROXY");
  const std::vector<BYTE> value = QueryOption(INTERNET_OPTION_PROXY);
  // An unanswered query gives an empty vector, which fails this test too, so the cast below never
  // reads a structure that isn't fully there.
  if (value.size() < sizeof(INTERNET_PROXY_INFO)) {
    LogPrintf(&log, LOG_INFO, u"InternetQueryOption failed! (%d)", static_cast<int>(GetLastError()));
    return;
  }
  // The structure's string pointers lead into the same buffer, so value has to outlive every use
  // of proxy.
  const auto* proxy = reinterpret_cast<const INTERNET_PROXY_INFO*>(value.data());
  // The bypass list is logged before the proxy. Either pointer may be null, for instance with a
  // direct connection, and is then skipped.
  for (LPCWSTR text : {proxy->lpszProxyBypass, proxy->lpszProxy}) {
    if (text != nullptr && *text != u'\0') LogPrintf(&log, LOG_INFO, u"%s", RedactSecrets(CString(text)));
  }
}

// The application object is the logger when its class also derives from CRkLogger. Otherwise, or
// without an application object, the result is null and callers must test for it.
CRkLogger* CurrentLogger() { return dynamic_cast<CRkLogger*>(AfxGetApp()); }

bool FileExists(const CString& path) {
  const DWORD attributes = GetFileAttributesW(path);
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

// Callback for the ring buffer's ReadAll; context is the file stream WriteExport passes. The count
// is in characters and the stream takes bytes, so 100 characters are written as 200 bytes.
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
    // The name must be taken while output still exists. At the end of the block the stream is
    // destroyed first and then the output, and only after that is the kept file looked for.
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
  // Staging starts from the target's own folder, so the move below normally stays on one volume.
  // The object must live until the move is done, because the kept file lies in its folder.
  const C_BasicLog_StagingFolder staging(folder);
  if (!staging.IsReady()) return false;
  const CString kept = WriteExport(logger, target, staging.GetPath());
  return !kept.IsEmpty() && MoveFileExW(kept, folder + GetFileNameFromPath(kept, TRUE),
                                        MOVEFILE_REPLACE_EXISTING | MOVEFILE_COPY_ALLOWED);
}

}  // namespace

// The log gets the multiplier as its output at once, and the ring buffer is attached here with no
// settings read yet; Init later gives it its capacity and level.
CRkLogger::CRkLogger() : m_log(&m_multiplier) {
  g_pBasicLog = &m_log;
  m_multiplier.AddOutput(&m_ringBuffer);
}

CRkLogger::~CRkLogger() {
  C_BasicLog_LogOut* extra = nullptr;
  {
    // Detaching under the log's lock keeps the multiplier from using the extra output while it is
    // taken away. It is deleted after the lock is released, when nothing in the multiplier refers
    // to it.
    CSingleLock hold(&m_log.GetLock(), TRUE);
    extra = m_pExtraOutput;
    m_multiplier.RemoveOutput(extra);
    m_pExtraOutput = nullptr;
  }
  delete extra;
  if (m_pStartedOutput != nullptr) {
    // Has to come before StopFileLog, which detaches the log's output. Starts without a matching
    // stop are reported with their count.
    LogPrintf(&m_log, LOG_ERR, u"APPL-ERR: There are %ld open object instances when freeing the DLL",
              static_cast<LONG>(m_startCount));
    // Forces the next stop to be the last one: with three starts open, the count goes from 3 to 1
    // here and to 0 in StopFileLog, which then really takes the file output down.
    m_startCount = 1;
    StopFileLog();
  }
  if (!m_exportWord.IsEmpty()) CRkHook::UnregisterMagicWord(m_exportWord);
  // Comes last because the steps above still log through m_log and take its lock.
  g_pBasicLog.Retire(&m_log);
}

void CRkLogger::Init(LPCWSTR defaultLogFile, int defaultLevel, int defaultDelayed, int defaultMinSize,
                     int defaultMaxSize) {
  const int size = ReadSettingInt(u"logging", u"ringbufsize", C_BasicLog_LogOut_RingBuffer::kDefaultCapacity);
  const int level = ReadSettingInt(u"logging", u"ringbufloglevel", LOG_ERR);
  // The order of the tests matters: a negative size is turned away before the cast, which would
  // make 4294967295 out of -1. A failed InitQueue takes the same fallback as a size out of range.
  if (size <= 0 || size > kMaxRingBufferBytes || !m_ringBuffer.InitQueue(static_cast<UINT>(size))) {
    // The default capacity is set up before the refusal is logged, so that the message finds a
    // buffer.
    m_ringBuffer.InitQueue(C_BasicLog_LogOut_RingBuffer::kDefaultCapacity);
    LogPrintf(&m_log, LOG_ERR, u"Ring buffer size %ld refused; %lu bytes are used", static_cast<LONG>(size),
              C_BasicLog_LogOut_RingBuffer::kDefaultCapacity);
  }
  m_ringBuffer.SetLevel(level);
  // Counts as one start, so a call of Init needs its own StopFileLog; otherwise the destructor
  // reports it as open.
  StartFileLog(defaultLogFile, defaultLevel, defaultDelayed, defaultMinSize, defaultMaxSize);
  // When Init runs again, the old word has to go before the setting is read anew, or a changed
  // setting would leave both words registered.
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
  // No file name means no file output; StartFileLog then still counts as started and the ring
  // buffer alone receives the lines.
  if (file.IsEmpty()) return nullptr;
  if (delayed != 0) return std::make_unique<C_BasicLog_LogOut_File_Delayed>(file, level, minSize, maxSize);
  return std::make_unique<C_BasicLog_LogOut_File>(file, level, minSize, maxSize);
}

void CRkLogger::StartFileLog(LPCWSTR defaultLogFile, int defaultLevel, int defaultDelayed, int defaultMinSize,
                             int defaultMaxSize) {
  // The empty u"" literal joins with __FILE__ and makes the whole path a UTF-16 literal. This lock
  // guards the start count and the file output; the log's own lock is taken inside it, here and in
  // StopFileLog, and that order must stay the same to avoid a deadlock.
  C_BasicLog_SingleLock hold(u"" __FILE__, __LINE__, &m_lock, TRUE);
  ++m_startCount;
  // Only the first start creates an output. Later ones just raise the count, and their default
  // arguments have no effect.
  if (m_pStartedOutput != nullptr) return;
  m_pFileOutput = MakeFileOutput(defaultLogFile, defaultLevel, defaultDelayed, defaultMinSize, defaultMaxSize);
  if (m_pFileOutput) {
    CSingleLock logHold(&m_log.GetLock(), TRUE);
    m_multiplier.AddOutput(m_pFileOutput.get());
  }
  // Marks the log as started even when there is no file output, which is why the tests look at
  // this pointer and not at m_pFileOutput.
  m_pStartedOutput = &m_multiplier;
  C_BasicLog_Log::SetOutput(&m_multiplier);
}

void CRkLogger::AddOutputOnce(C_BasicLog_LogOut* output) {
  CSingleLock logHold(&m_log.GetLock(), TRUE);
  // Removing first makes a repeated call harmless: the output ends up in the list once. Both steps
  // share one hold of the lock, so no line can fall between them.
  m_multiplier.RemoveOutput(output);
  m_multiplier.AddOutput(output);
}

void CRkLogger::StopFileLog() {
  C_BasicLog_SingleLock hold(u"" __FILE__, __LINE__, &m_lock, TRUE);
  // A stop without a start leaves the count at 0 instead of going negative, which would upset the
  // next start. With two starts, the first stop only lowers the count to 1 and returns.
  if (m_startCount > 0) --m_startCount;
  if (m_startCount != 0 || m_pStartedOutput == nullptr) return;
  m_log.DetachOutput();
  m_pStartedOutput = nullptr;
  if (!m_pFileOutput) return;
  {
    CSingleLock logHold(&m_log.GetLock(), TRUE);
    // The multiplier holds a plain pointer, so the file output must leave its list before reset
    // destroys it. The ring buffer stays attached.
    m_multiplier.RemoveOutput(m_pFileOutput.get());
  }
  m_pFileOutput.reset();
}

void CRkLogger::WriteLogHeader() {
  // Spares all the system queries below when their lines would be dropped; the banner is skipped
  // with them.
  if (!m_log.IsLevelEnabled(LOG_INFO)) return;
  WriteBanner(m_log);
  // This scope object lives to the end of the function, so all sections after it lie inside the
  // product's section.
  const C_BasicLog_ScopeLog product(LOG_INFO, &m_log, u"%s", GetProductName(CString()));
  WriteHostLines(m_log);
  WriteAppHeader();
  WriteOsSection(m_log);
  WriteHardwareSection(m_log);
  WriteUserAndBrowserSections(m_log);
  LogInternetExplorerRegistry();
  WriteXmlVersions(m_log);
  WriteInternetOptions(m_log);
  WriteProxySection(m_log);
}

void ExportLogFile() {
  // The function is registered as a callback without arguments, so it has to find the logger
  // through the application object.
  CRkLogger* logger = CurrentLogger();
  if (logger == nullptr) return;
  CMyFileDialog dialog(GetDirectoryFromPath(GetHostExecutablePath()) + kExportDefaultName);
  if (dialog.DoModal() != IDOK) return;
  const CString target = dialog.GetPathName();
  // If an exception leaves SaveExport, its output and staging objects are destroyed before the
  // handler runs.
  try {
    if (SaveExport(*logger, target)) {
      AfxMessageBox(kExportSavedMessageId, MB_OK);
      return;
    }
    // Reached for every refusal of SaveExport, including the choice of the running log's own file;
    // the user sees the same text for all of them.
    CString text;
    text.Format(kExportFailedText, target.GetString());
    AfxMessageBox(text, MB_OK | MB_ICONERROR);
  } catch (CException* exception) {
    exception->ReportError();
    // MFC exceptions are caught by pointer and must be released with Delete, which frees only
    // those that were allocated on the heap.
    exception->Delete();
  }
}
