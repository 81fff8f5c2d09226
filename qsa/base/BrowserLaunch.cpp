#include "qsa/base/BrowserLaunch.h"

#include <sys/stat.h>

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "platform/fs/ShellFolders.h"
#include "platform/mfc/AfxResource.h"
#include "platform/mfc/CString.h"
#include "platform/system/LinuxHooks.h"
#include "platform/system/Module.h"
#include "platform/system/ProcessApi.h"
#include "platform/system/ShellExecute.h"
#include "platform/types/ErrorCodes.h"
#include "platform/types/LastError.h"
#include "platform/types/WideCrt.h"
#include "platform/types/WideString.h"
#include "platform/ui/WindowPlacement.h"
#include "platform/ui/WindowStyles.h"
#include "platform/ui/WindowTree.h"
#include "qsa/base/CommandLineQuoting.h"
#include "qsa/base/MessagePump.h"
#include "qsa/base/Registry.h"

namespace {

// The shell's results above this are success.
constexpr INT_PTR kShellSuccessAbove = 32;
// Room for the file type's class name and its command line, as the registry reads them.
constexpr int kMaxHandlerChars = MAX_PATH;
// How long each wait for the reset program lasts before the thread's messages are dispatched again.
constexpr DWORD kResetWaitSlice = 200;
constexpr const WCHAR* kBrowserMainKey = u"Software\\Microsoft\\Internet Explorer\\Main";
// The component's own data folders below the application-data folders.
constexpr const WCHAR* kDataFolderName = u"\\Orvek";
// The shared data folder where the installed online services keep their pages.
constexpr const WCHAR* kSharedDataFolderName = u"\\Orvek Shared";
// Longest path of the component's own module file.
constexpr DWORD kModulePathChars = 4096;

bool Succeeded(HINSTANCE result) { return reinterpret_cast<INT_PTR>(result) > kShellSuccessAbove; }

bool HasPrefixNoCase(std::u16string_view text, std::u16string_view prefix) {
  return text.size() > prefix.size() && _wcsnicmp(std::u16string(text.substr(0, prefix.size())).c_str(),
                                                  std::u16string(prefix).c_str(), prefix.size()) == 0;
}

bool IsWebAddress(std::u16string_view address) {
  for (const char16_t ch : address) {
    if (ch < 0x20 || ch == 0x7F) return false;
  }
  return HasPrefixNoCase(address, u"http://") || HasPrefixNoCase(address, u"https://");
}

bool IsBelow(const std::string& path, const std::string& folder) {
  return !folder.empty() && path.size() > folder.size() && path.compare(0, folder.size(), folder) == 0 &&
         (folder.back() == '/' || path[folder.size()] == '/');
}

std::string DataFolder(int csidl, const WCHAR* name = kDataFolderName) {
  WCHAR folder[MAX_PATH] = {};
  if (!SHGetSpecialFolderPathW(nullptr, folder, csidl, FALSE)) return {};
  return platform::hooks::LinuxFileName((std::u16string(folder) + name).c_str());
}

// The Linux folder of the component's own module file, links resolved; empty when it cannot be told.
std::string ComponentFolder() {
  std::vector<WCHAR> path(kModulePathChars, u'\0');
  const DWORD length = GetModuleFileNameW(AfxGetInstanceHandle(), path.data(), kModulePathChars);
  if (length == 0 || length >= kModulePathChars) return {};
  const std::u16string file(path.data(), length);
  const size_t separator = file.rfind(u'\\');
  if (separator == std::u16string::npos) return {};
  return platform::hooks::LinuxFileName(file.substr(0, separator + 1).c_str());
}

// The Linux location of one of the component's own local pages, or empty when the address names none.
std::string LocalPageLocation(std::u16string_view address) {
  const bool fullPath =
      address.size() > 3 && iswalpha(address[0]) && address[1] == u':' && (address[2] == u'\\' || address[2] == u'/');
  const size_t dot = address.rfind(u'.');
  if (!fullPath || dot == std::u16string_view::npos) return {};
  const std::u16string extension(address.substr(dot));
  if (_wcsicmp(extension.c_str(), u".htm") != 0 && _wcsicmp(extension.c_str(), u".html") != 0) return {};
  const std::string page = platform::hooks::LinuxFileName(std::u16string(address).c_str());
  struct stat facts {};
  if (page.empty() || stat(page.c_str(), &facts) != 0 || !S_ISREG(facts.st_mode)) return {};
  for (const std::string& folder : {ComponentFolder(), DataFolder(CSIDL_APPDATA), DataFolder(CSIDL_COMMON_APPDATA),
                                    DataFolder(CSIDL_COMMON_APPDATA, kSharedDataFolderName)}) {
    if (IsBelow(page, folder)) return page;
  }
  return {};
}

// The command line of the HTML file type's "open" command, or empty when the registry has none.
CString HtmlOpenCommand() {
  CRegistry classes(HKEY_CLASSES_ROOT);
  CString className;
  if (!classes.ReadString(u".htm", nullptr, className) || className.IsEmpty() ||
      className.GetLength() >= kMaxHandlerChars) {
    return CString();
  }
  CString command;
  if (!classes.ReadString(className + u"\\shell\\open\\command", nullptr, command) ||
      command.GetLength() >= kMaxHandlerChars) {
    return CString();
  }
  return command;
}

// Runs the HTML file type's command with the address in place of its "%1" (quoted or not), as one argument.
void RunHtmlOpenCommand(const std::u16string& address) {
  CString command = HtmlOpenCommand();
  if (command.IsEmpty()) return;
  int cut = command.Find(u"\"%1\"");
  if (cut < 0) cut = command.Find(u"%1");
  if (cut >= 0) command = command.Left(cut);
  std::u16string commandLine = std::u16string(command.GetString()) + u" " + QuotedArgument(address);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESHOWWINDOW;
  startup.wShowWindow = SW_SHOWMAXIMIZED;
  PROCESS_INFORMATION started{};
  if (CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &started)) {
    CloseHandle(started.hThread);
    CloseHandle(started.hProcess);
  }
}

void BringBrowserToFront() {
  static const std::array<const WCHAR*, 3> kBrowserClasses = {u"IEFrame", u"MozillaWindowClass",
                                                              u"{1C03B488-D53B-4a81-97F8-754559640193}"};
  for (const WCHAR* browserClass : kBrowserClasses) {
    const HWND window = FindWindowW(browserClass, nullptr);
    if (window != nullptr) {
      SetForegroundWindow(window);
      return;
    }
  }
}

// The browser's own defaults of the script-error values the component changes.
BOOL RestoreBrowserDefaults() {
  CRegistry user(HKEY_CURRENT_USER);
  const BOOL errorDialogs = user.WriteString(kBrowserMainKey, u"Error Dlg Displayed On Every Error", u"no");
  const BOOL debugger = user.WriteString(kBrowserMainKey, u"Disable Script Debugger", u"yes");
  const BOOL browserDebugger = user.WriteString(kBrowserMainKey, u"DisableScriptDebuggerIE", u"yes");
  return errorDialogs && debugger && browserDebugger;
}

}  // namespace

BOOL IsBrowsableAddress(LPCWSTR address) {
  if (address == nullptr) return FALSE;
  const std::u16string_view text(address);
  return IsWebAddress(text) || !LocalPageLocation(text).empty();
}

void OpenUrlInDefaultBrowser(LPCWSTR address) {
  if (!IsBrowsableAddress(address)) return;
  if (!Succeeded(ShellExecuteW(nullptr, u"open", address, nullptr, nullptr, SW_SHOWMAXIMIZED))) {
    // A program gets a local page by its Linux location, which it can open.
    const std::string page = LocalPageLocation(address);
    RunHtmlOpenCommand(page.empty() ? std::u16string(address) : Utf8ToUtf16(page));
  }
  BringBrowserToFront();
}

BOOL OpenHomePageInInternetExplorer() {
  if (Succeeded(ShellExecuteW(nullptr, u"open", u"iexplore.exe", kMakerHomePage, nullptr, SW_SHOWNORMAL))) {
    return TRUE;
  }
  if (GetLastError() != ERROR_FILE_NOT_FOUND) return FALSE;
  return Succeeded(ShellExecuteW(nullptr, u"open", kMakerHomePage, nullptr, nullptr, SW_SHOWNORMAL));
}

BOOL ResetInternetExplorer() {
  SHELLEXECUTEINFOW info{};
  info.cbSize = sizeof info;
  info.fMask = SEE_MASK_NOCLOSEPROCESS | SEE_MASK_FLAG_NO_UI;
  info.lpVerb = u"open";
  info.lpFile = u"RunDll32.exe";
  info.lpParameters = u"InetCpl.cpl, ResetIEtoDefaults";
  info.nShow = SW_HIDE;
  if (!ShellExecuteExW(&info)) return GetLastError() == ERROR_FILE_NOT_FOUND ? RestoreBrowserDefaults() : FALSE;
  DWORD exitCode = STILL_ACTIVE;
  for (;;) {
    PumpMessages(0, 0);
    const DWORD wait = WaitForSingleObject(info.hProcess, kResetWaitSlice);
    if (wait == WAIT_FAILED || !GetExitCodeProcess(info.hProcess, &exitCode)) break;
    if (wait == WAIT_OBJECT_0 && exitCode != STILL_ACTIVE) break;
  }
  CloseHandle(info.hProcess);
  return exitCode == 0;
}
