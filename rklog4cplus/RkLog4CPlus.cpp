#include "rklog4cplus/RkLog4CPlus.h"

#include <log4cplus/configurator.h>
#include <log4cplus/initializer.h>
#include <log4cplus/hierarchy.h>
#include <log4cplus/logger.h>
#include <log4cplus/loggingmacros.h>

#include <string>

#include "platform/fs/FileAttributes.h"
#include "platform/system/LinuxHooks.h"
#include "platform/system/Module.h"
#include "platform/types/CodePage.h"
#include "rklog4cplus/EmptyConfigurator.h"
#include "rklog4cplus/RKRollingFileAppender.h"

namespace rklog4cplus {

namespace {

// The suffixes behind the program's own name, then the general names, in the order they are tried.
constexpr const WCHAR* kProgramSuffixes[] = {u".log.cfg.personal", u".log.cfg"};
constexpr const WCHAR* kGeneralNames[] = {u"log4cplus.cfg.personal", u"log4cplus.cfg"};

bool IsFile(const CString& path) {
  const DWORD attributes = GetFileAttributesW(path);
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

std::string ToUtf8(const CString& text) {
  const int length = WideCharToMultiByte(CP_UTF8, 0, text, text.GetLength(), nullptr, 0, nullptr, nullptr);
  std::string narrow(length > 0 ? static_cast<size_t>(length) : 0, '\0');
  if (length > 0) WideCharToMultiByte(CP_UTF8, 0, text, text.GetLength(), narrow.data(), length, nullptr, nullptr);
  return narrow;
}

void Configure(const CString& file) {
  log4cplus::PropertyConfigurator::doConfigure(platform::hooks::LinuxFileName(file));
  const log4cplus::Logger logger = log4cplus::Logger::getInstance(LOG4CPLUS_TEXT("rklog4cplus"));
  if (logger.isEnabledFor(log4cplus::TRACE_LOG_LEVEL)) {
    logger.forcedLog(log4cplus::TRACE_LOG_LEVEL, "log4cplus: Logging configured using " + ToUtf8(file), __FILE__,
                     __LINE__, LOG4CPLUS_MACRO_FUNCTION());
  }
}

}  // namespace

std::atomic<bool> RkLog4CPlus::s_done{false};

RkLog4CPlus::RkLog4CPlus() {
  if (!s_done.load()) Initialize();
}

RkLog4CPlus::~RkLog4CPlus() {
  log4cplus::Logger::shutdown();
  // The appenders and the factory are the component's code; log4cplus's library stays loaded after the
  // component's is gone, so none of them may be left behind in it.
  log4cplus::Logger::getDefaultHierarchy().resetConfiguration();
  RKRollingFileAppender::Withdraw();
}

void RkLog4CPlus::Initialize() {
  log4cplus::initialize();
  RKRollingFileAppender::Register();
  const CString file = FindConfigurationFile(ProgramPath());
  if (!file.IsEmpty()) {
    Configure(file);
  } else {
    EmptyConfigurator().configure();
  }
  s_done.store(true);
}

CString RkLog4CPlus::FindConfigurationFile(const CString& programPath) {
  if (programPath.IsEmpty()) return IsFile(u"log4cplus.cfg") ? CString(u"log4cplus.cfg") : CString();
  const int nameStart = programPath.ReverseFind(u'\\') + 1;
  const CString folder = programPath.Left(nameStart);
  CString name = programPath.Mid(nameStart);
  if (const int dot = name.ReverseFind(u'.'); dot >= 0) name = name.Left(dot);
  for (LPCWSTR suffix : kProgramSuffixes) {
    if (const CString path = folder + name + suffix; IsFile(path)) return path;
  }
  for (LPCWSTR general : kGeneralNames) {
    if (const CString path = folder + general; IsFile(path)) return path;
  }
  return CString();
}

CString RkLog4CPlus::ProgramPath() {
  WCHAR path[kProgramPathChars];
  const DWORD length = GetModuleFileNameW(nullptr, path, kProgramPathChars);
  return length == 0 || length >= kProgramPathChars ? CString() : CString(path, static_cast<int>(length));
}

}  // namespace rklog4cplus
