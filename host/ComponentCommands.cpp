/*
 * Implements the commands that talk to the central object directly, without an album session.
 * Services and Log each query the interface they need, while Run calls the central object itself.
 * Failed results go through CheckResult, and ComponentCommands hands the functions out by name.
 */
#include <cstdio>
#include <cstring>
#include <stdexcept>

#include "Commands.h"
#include "WideText.h"
#include "orvekqsa/IRkQsaServiceInfo.h"

namespace qsahost {

namespace {

// The log file's bounds the host asks for when it sets one: every level, no size limits of its own.
constexpr DWORD kLogLevelAll = 7;
// Counted in WCHARs, not bytes, as both the array size and the length passed in.
constexpr DWORD kErrorTextSize = 512;

// The central object's last error text, for a failed operation of its own.
std::string LastError(IRkQsa* central) {
  WCHAR text[kErrorTextSize] = {};
  DWORD length = kErrorTextSize;
  if (central->QSA_GetLastError(text, &length) < 0) return {};
  return Narrow(text);
}

int Services(HostProgram& program, const HostOptions& options) {
  options.NoMoreOperands(0);
  auto services = InterfaceRef<IRkQsaServiceInfo>::Query(program.Central(), IID_IRkQsaServiceInfo, "its services");
  DWORD count = 0;
  CheckResult(services->GetServiceCount(&count), "counting the services");
  // Services are indexed from 0, unlike the album interface's positions, which start at 1.
  for (DWORD index = 0; index < count; ++index) {
    IRkQsaServiceInfo::_TServiceInfo* record = nullptr;
    CheckResult(services->GetServiceByIndex(index, &record), "reading a service");
    WCHAR name[256];
    std::memcpy(name, record->m_DisplayName, sizeof name);
    // Ends the copy even when the name fills all 256 units, which cuts it to 255.
    name[255] = 0;
    std::printf("service %u %s \"%s\"\n", record->m_ServiceId, record->m_Enabled ? "enabled " : "disabled",
                Narrow(name).c_str());
  }
  return 0;
}

// The text comes with a count, so it is copied into a string, which adds the terminator Narrow is
// given. The last parameter is unused; Log passes null for it.
void StreamText(const WCHAR* text, UINT count, void*) {
  std::fputs(Narrow(std::u16string(text, count).c_str()).c_str(), stdout);
}

int Log(HostProgram& program, const HostOptions& options) {
  const std::string what = options.Operand(0, "stream, save FILE or set FILE");
  auto log = InterfaceRef<IRkQsaGetLogfile>::Query(program.Central(), IID_IRkQsaGetLogfile, "its log");
  if (what == "stream") {
    CheckResult(log->QSA_Logfile_Stream(StreamText, nullptr, 0), "streaming the log");
  } else if (what == "save") {
    // The FILE operand is asked for only in the branches that use it, so stream works without one.
    CheckResult(log->QSA_Logfile_Save(WindowsPath(options.Operand(1, "a FILE")).c_str(), 0), "saving the log");
  } else if (what == "set") {
    CheckResult(log->QSA_Logfile_Set(WindowsPath(options.Operand(1, "a FILE")).c_str(), 1, kLogLevelAll, 0, 0, 0),
                "setting the log file");
  } else {
    throw std::invalid_argument("log takes stream, save FILE or set FILE, not " + what);
  }
  return 0;
}

int Run(HostProgram& program, const HostOptions& options) {
  const DWORD action = ParseNumber(options.Operand(0, "an ACTION"), "the action");
  const DWORD flags = options.NumberOr("flags", 0);
  const HRESULT result = program.Central()->QSA_RunQSA(program.Host().Unknown(), action, flags);
  // The error text is fetched only after a failure, straight after the run and before any other
  // call on the central object.
  CheckResult(result, "running action " + std::to_string(action), result < 0 ? LastError(program.Central()) : "");
  std::printf("action %u done\n", action);
  return 0;
}

}  // namespace

CommandTable ComponentCommands() { return {{"services", Services}, {"log", Log}, {"run", Run}}; }

}  // namespace qsahost
