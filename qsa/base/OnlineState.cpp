// The online check and the offline switch over WinINet's connection state.
#include "qsa/base/OnlineState.h"

#include <algorithm>
#include <atomic>
#include <utility>
#include <vector>

#include "platform/inet/WinInet.h"
#include "platform/mfc/AfxMessageBox.h"
#include "platform/types/LastError.h"
#include "qsa/base/InternetErrorText.h"
#include "qsa/base/SettingsAccess.h"
#include "qsa_helper/BasicLogLog.h"

namespace {

// The source name of this unit's log reports and the most characters of one piece.
constexpr WCHAR kLogSourceFile[] = u"OnlineState";
constexpr int kLogPieceChars = 5120;

// Process-wide for the life of the process: the answer to the warning is set by the thread that showed it and read by
// the checks of every other thread.
std::atomic<bool> g_offlineCheckIgnored{false};
std::atomic<bool> g_offlineMessageAllowed{true};
ServerReachableProbe g_probe = nullptr;

void WriteReport(int level, LPCWSTR head, int line, const CString& message) {
  if (g_pBasicLog == nullptr) return;
  CString block;
  block.Format(head, kLogSourceFile, line);
  block += message;
  for (int start = 0; start < block.GetLength(); start += kLogPieceChars) {
    LogPrintf(g_pBasicLog, level, u"%s", block.Mid(start, kLogPieceChars));
  }
}

void LogDebugReport(int line, const CString& message) {
  WriteReport(LOG_DEBUG, u"LOG_WRITE[File: %s, Line: %d]\n", line, message);
}

// The system's text for the last error, or the Internet layer's text when the system has none.
void LogLastErrorReport(int line) {
  const DWORD error = GetLastError();
  const CString system = GetSystemErrorMessage(error);
  const CString text = system.IsEmpty() ? GetWinInetErrorText(error) : system;
  WriteReport(LOG_ERR, u"LOG_WRITE_ERROR_2[File: %s, Line: %d]\n", line, text);
}

int ReadMainSetting(LPCWSTR key, int defaultValue) {
  return ReadSettingInt(u"main", key, defaultValue, FALSE, 0);
}

LPCWSTR TrueFalse(bool value) { return value ? u"TRUE" : u"FALSE"; }

void LogConnectedState(BOOL connected, DWORD flags) {
  CString text;
  text.Format(u"InternetGetConnectedState() returned %s (flags=0x%08lx)\n", TrueFalse(connected != FALSE), flags);
  const struct {
    const WCHAR* name;
    DWORD bit;
  } bits[] = {{u"CS_INTERNET_CONNECTION_CONFIGURED", INTERNET_CONNECTION_CONFIGURED},
              {u"CS_INTERNET_CONNECTION_OFFLINE", INTERNET_CONNECTION_OFFLINE},
              {u"CS_INTERNET_CONNECTION_MODEM", INTERNET_CONNECTION_MODEM},
              {u"CS_INTERNET_CONNECTION_LAN", INTERNET_CONNECTION_LAN},
              {u"CS_INTERNET_RAS_INSTALLED", INTERNET_RAS_INSTALLED},
              {u"CS_INTERNET_CONNECTION_PROXY", INTERNET_CONNECTION_PROXY}};
  for (const auto& row : bits) text.AppendFormat(u"\t %s returned %s\n", row.name, TrueFalse((flags & row.bit) != 0));
  LogDebugReport(__LINE__, text);
}

// Without a probe the server counts as reachable, so WinINet's offline state decides alone.
bool ServerReachable(const CString& url) {
  if (g_probe == nullptr) return true;
  if (g_probe(url)) return true;
  LogLastErrorReport(__LINE__);
  return false;
}

DWORD ReadConnectedFlags() {
  DWORD flags = 0;
  InternetGetConnectedState(&flags, 0);
  return flags;
}

BOOL SetConnectedState(DWORD state, DWORD flags) {
  INTERNET_CONNECTED_INFO info{state, flags};
  return InternetSetOptionW(nullptr, INTERNET_OPTION_CONNECTED_STATE, &info, sizeof(info));
}

// Dials the modem with the window given, else reconnects WinINet when it was put offline; then probes again.
bool TryGoOnline(const CString& url, DWORD flags, HWND window) {
  if ((flags & INTERNET_CONNECTION_MODEM) != 0) {
    std::vector<WCHAR> buffer(std::max(kGoOnlineUrlChars, url.GetLength() + 1), u'\0');
    std::copy_n(url.GetString(), url.GetLength(), buffer.begin());
    InternetGoOnlineW(buffer.data(), window, 0);
  } else if ((ReadConnectedFlags() & INTERNET_CONNECTION_OFFLINE) != 0) {
    SetConnectedState(INTERNET_STATE_CONNECTED, 0);
  }
  return ServerReachable(url);
}

}  // namespace

ServerReachableProbe SetServerReachableProbe(ServerReachableProbe probe) { return std::exchange(g_probe, probe); }

bool CheckOnlineState(const CString& url, bool showMessage, bool goOnline, HWND parent) {
  if (g_offlineCheckIgnored) return false;
  if (ReadMainSetting(u"checkoffline", 1) == 0) return false;
  const bool show = ReadMainSetting(u"show_offline_message", showMessage ? 1 : 0) != 0;
  const bool go = ReadMainSetting(u"go_online", goOnline ? 1 : 0) != 0;
  DWORD flags = 0;
  const BOOL connected = InternetGetConnectedState(&flags, 0);
  if (!connected) LogLastErrorReport(__LINE__);
  LogConnectedState(connected, flags);
  bool online = ServerReachable(url) && (flags & INTERNET_CONNECTION_OFFLINE) == 0;
  // The layer keeps no main window per thread, so a missing parent stays none.
  const HWND window = parent;
  if (!online && go) online = TryGoOnline(url, flags, window);
  if (!online && show && g_offlineMessageAllowed) {
    switch (AfxMessageBox(IDS_OFFLINE_MESSAGE, MB_ABORTRETRYIGNORE | MB_ICONEXCLAMATION, IDS_OFFLINE_MESSAGE)) {
      case IDRETRY:
        return CheckOnlineState(url, show, go, window);
      case IDIGNORE:
        g_offlineCheckIgnored = true;
        return false;
      default:
        g_offlineMessageAllowed = false;
        return true;
    }
  }
  return !online;
}

bool SetInternetOfflineMode(bool offline, bool force) {
  const bool offlineNow = (ReadConnectedFlags() & INTERNET_CONNECTION_OFFLINE) != 0;
  if (offline) {
    if (offlineNow) return true;
    return SetConnectedState(INTERNET_STATE_DISCONNECTED_BY_USER, force ? ISO_FORCE_DISCONNECTED : 0) != FALSE;
  }
  if (!offlineNow) return false;
  return SetConnectedState(INTERNET_STATE_CONNECTED, 0) != FALSE;
}
