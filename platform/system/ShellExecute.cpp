#include "platform/system/ShellExecute.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "platform/fs/DriveMap.h"
#include "platform/fs/FullPath.h"
#include "platform/registry/Registry.h"
#include "platform/system/CommandLine.h"
#include "platform/system/ProcessApi.h"
#include "platform/types/ErrorCodes.h"
#include "platform/types/LastError.h"
#include "platform/types/WideCrt.h"
#include "platform/types/WideString.h"

namespace {

// What ShellExecuteW answers on success; any value above 32 means success.
constexpr INT_PTR kSuccessResult = 42;
// The longest program path an "App Paths" entry may give, in characters with the terminator.
constexpr DWORD kMaxAppPathChars = 32768;
constexpr std::u16string_view kAppPathsKey = u"Software\\Microsoft\\Windows\\CurrentVersion\\App Paths\\";
constexpr const char* kDesktopOpener = "xdg-open";

struct Launch {
  DWORD error = ERROR_SUCCESS;
  HANDLE process = nullptr;
};

bool IsOpenVerb(LPCWSTR verb) { return verb == nullptr || *verb == u'\0' || _wcsicmp(verb, u"open") == 0; }

// The scheme of an address ("http" of "http://..."), or empty when the text is a path: a scheme has two or more
// characters, so "C:" stays a drive.
std::u16string SchemeOf(std::u16string_view text) {
  const size_t colon = text.find(u':');
  if (colon == std::u16string_view::npos || colon < 2 || !iswalpha(text[0])) return {};
  for (size_t i = 0; i < colon; ++i) {
    const char16_t ch = text[i];
    const bool ascii = ch < 0x80 && (iswalnum(ch) || ch == u'+' || ch == u'-' || ch == u'.');
    if (!ascii) return {};
  }
  std::u16string scheme(text.substr(0, colon));
  _wcslwr(scheme.data());
  return scheme;
}

bool HasFolder(std::u16string_view name) { return name.find_first_of(u"\\/:") != std::u16string_view::npos; }

// The program an "App Paths" entry names for a bare program name, without surrounding quotes; empty when none.
std::u16string AppPathOf(std::u16string_view name) {
  std::vector<std::u16string> keys{std::u16string(kAppPathsKey) + std::u16string(name)};
  if (name.find(u'.') == std::u16string_view::npos) keys.push_back(keys[0] + u".exe");
  std::vector<WCHAR> value(kMaxAppPathChars);
  for (const HKEY root : {HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE}) {
    for (const std::u16string& key : keys) {
      DWORD size = kMaxAppPathChars * sizeof(WCHAR);
      if (RegGetValueW(root, key.c_str(), nullptr, RRF_RT_REG_SZ | RRF_RT_REG_EXPAND_SZ | RRF_NOEXPAND, nullptr,
                       value.data(), &size) != ERROR_SUCCESS) {
        continue;
      }
      std::u16string path(value.data());
      if (path.size() >= 2 && path.front() == u'"' && path.back() == u'"') path = path.substr(1, path.size() - 2);
      if (!path.empty()) return path;
    }
  }
  return {};
}

// The desktop's opener, looked for on PATH only: never in the current or the program's folder.
std::string FindDesktopOpener() {
  const char* searchPath = std::getenv("PATH");
  std::string_view rest = searchPath != nullptr ? searchPath : "";
  while (!rest.empty()) {
    const size_t colon = rest.find(':');
    const std::string_view folder = rest.substr(0, colon);
    rest = colon == std::string_view::npos ? std::string_view() : rest.substr(colon + 1);
    if (folder.empty() || folder[0] != '/') continue;
    const std::string candidate = std::string(folder) + "/" + kDesktopOpener;
    struct stat facts {};
    if (stat(candidate.c_str(), &facts) == 0 && S_ISREG(facts.st_mode) && access(candidate.c_str(), X_OK) == 0) {
      return candidate;
    }
  }
  return {};
}

Launch Start(LPCWSTR program, std::u16string commandLine, LPCWSTR directory) {
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION started{};
  Launch launch;
  if (!CreateProcessW(program, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, directory, &startup,
                      &started)) {
    launch.error = GetLastError();
    return launch;
  }
  CloseHandle(started.hThread);
  launch.process = started.hProcess;
  return launch;
}

// Hands one address or Linux path to the desktop's opener as its only argument.
Launch OpenOnDesktop(std::u16string_view target, LPCWSTR directory) {
  const std::string opener = FindDesktopOpener();
  if (opener.empty()) return Launch{ERROR_NO_ASSOCIATION, nullptr};
  const std::u16string program = platform::MapToWindows(opener);
  return Start(program.c_str(), Utf8ToUtf16(kDesktopOpener) + u" " + platform::QuoteCommandLineArgument(target),
               directory);
}

bool IsExecutable(const std::string& path) { return access(path.c_str(), X_OK) == 0; }

Launch OpenPath(std::u16string_view file, LPCWSTR parameters, LPCWSTR directory) {
  std::u16string name(file);
  if (!HasFolder(name)) {
    const std::u16string registered = AppPathOf(name);
    if (!registered.empty()) name = registered;
  }
  const platform::LinuxPath found = platform::FindProgramFile(name);
  if (found && IsExecutable(found.path)) {
    const std::u16string program = platform::MapToWindows(found.path);
    std::u16string commandLine = u"\"" + program + u"\"";
    if (parameters != nullptr && *parameters != u'\0') commandLine += u" " + std::u16string(parameters);
    return Start(program.c_str(), commandLine, directory);
  }
  if (found) return OpenOnDesktop(Utf8ToUtf16(found.path), directory);
  if (!HasFolder(name)) return Launch{found.error, nullptr};
  const platform::LinuxPath mapped = platform::MapToLinux(platform::FullWindowsPath(name));
  struct stat facts {};
  if (!mapped) return Launch{mapped.error, nullptr};
  if (stat(mapped.path.c_str(), &facts) != 0 || !S_ISDIR(facts.st_mode)) return Launch{ERROR_FILE_NOT_FOUND, nullptr};
  return OpenOnDesktop(Utf8ToUtf16(mapped.path), directory);
}

Launch Execute(LPCWSTR verb, LPCWSTR file, LPCWSTR parameters, LPCWSTR directory) {
  if (!IsOpenVerb(verb)) return Launch{ERROR_NO_ASSOCIATION, nullptr};
  if (file == nullptr || *file == u'\0') return Launch{ERROR_FILE_NOT_FOUND, nullptr};
  const std::u16string scheme = SchemeOf(file);
  if (scheme.empty()) return OpenPath(file, parameters, directory);
  if (scheme == u"http" || scheme == u"https") return OpenOnDesktop(file, directory);
  return Launch{ERROR_NO_ASSOCIATION, nullptr};
}

INT_PTR ResultCode(DWORD error) {
  switch (error) {
    case ERROR_SUCCESS:
      return kSuccessResult;
    case ERROR_FILE_NOT_FOUND:
      return SE_ERR_FNF;
    case ERROR_PATH_NOT_FOUND:
    case ERROR_BAD_NETPATH:
    case ERROR_DIRECTORY:
      return SE_ERR_PNF;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
      return SE_ERR_OOM;
    case ERROR_BAD_EXE_FORMAT:
      return SE_ERR_BADFORMAT;
    case ERROR_NO_ASSOCIATION:
      return SE_ERR_NOASSOC;
    default:
      return SE_ERR_ACCESSDENIED;
  }
}

HINSTANCE AsInstance(INT_PTR code) { return reinterpret_cast<HINSTANCE>(code); }

}  // namespace

HINSTANCE ShellExecuteW(HWND, LPCWSTR operation, LPCWSTR file, LPCWSTR parameters, LPCWSTR directory, INT) {
  const Launch launch = Execute(operation, file, parameters, directory);
  if (launch.process != nullptr) CloseHandle(launch.process);
  SetLastError(launch.error);
  return AsInstance(ResultCode(launch.error));
}

BOOL ShellExecuteExW(SHELLEXECUTEINFOW* info) {
  if (info == nullptr || info->cbSize != sizeof(SHELLEXECUTEINFOW)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  info->hProcess = nullptr;
  if ((info->fMask & (SEE_MASK_CLASSKEY | SEE_MASK_INVOKEIDLIST)) != 0) {
    info->hInstApp = AsInstance(SE_ERR_NOASSOC);
    SetLastError(ERROR_NOT_SUPPORTED);
    return FALSE;
  }
  const Launch launch = Execute(info->lpVerb, info->lpFile, info->lpParameters, info->lpDirectory);
  info->hInstApp = AsInstance(ResultCode(launch.error));
  if (launch.error != ERROR_SUCCESS) {
    SetLastError(launch.error);
    return FALSE;
  }
  if ((info->fMask & SEE_MASK_NOCLOSEPROCESS) != 0) {
    info->hProcess = launch.process;
  } else {
    CloseHandle(launch.process);
  }
  return TRUE;
}
