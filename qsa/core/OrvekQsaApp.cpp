/*
 * Starts and ends the component: it collects the settings files, loads the language library and
 * installs the hooks through which the transport code probes and shows servers. The settings files
 * come first, since the language choice and the later steps read from them. A language library is
 * found by a setting or by a search in the component's folder, and its module then becomes the
 * source of the resources. ExitInstance takes the hooks and the extra log output away again; the
 * destructor removes the hooks if that did not happen.
 */
#include "qsa/core/OrvekQsaApp.h"

#include "platform/fs/FileAttributes.h"
#include "platform/fs/FindFile.h"
#include "platform/mfc/AfxMessageBox.h"
#include "platform/mfc/AfxResource.h"
#include "platform/system/Module.h"
#include "platform/system/Resources.h"
#include "qsa/base/FileHelpers.h"
#include "qsa/base/OnlineState.h"
#include "qsa/base/RkSystemManager.h"
#include "qsa/base/VersionInfo.h"
#include "qsa/dialogs/ServerVisitDialog.h"
#include "qsa/transport/ConnectivityProbe.h"
#include "qsa/transport/ServerVisit.h"
#include "qsa_helper/BasicLogScopeLog.h"
#include "rkosal/RkPath.h"

namespace {

// The settings files of the host program's folder, in lookup order.
constexpr const WCHAR* kHostSettingsFiles[] = {u"Install.cfg", u"bitmaps\\default\\surface.ini", u"strummo.cfg",
                                               u"kadrix.cfg", u"orvekqsa.cfg"};

// String id of a module's own resources; empty when it has none.
CString ModuleString(HINSTANCE module, UINT id) {
  LPWSTR text = nullptr;
  // With a buffer size of 0 LoadStringW copies nothing and sets the pointer to the text inside the
  // module's resources. That text need not end in a zero, so the returned length decides where it
  // stops.
  const int length = LoadStringW(module, id, reinterpret_cast<LPWSTR>(&text), 0);
  return length > 0 && text != nullptr ? CString(text, length) : CString();
}

CString ComponentFolder() { return GetDirectoryFromPath(GetModulePath(AfxGetInstanceHandle())); }

// A code is searched for only when it is made of letters, digits, "-" and "_", so that it cannot widen the pattern
// or leave the folder.
bool IsPlainCode(const CString& code) {
  // An empty code would turn the search pattern into "*-.dll".
  if (code.IsEmpty()) return false;
  for (int i = 0; i < code.GetLength(); ++i) {
    const WCHAR c = code[i];
    if (!(c == u'-' || c == u'_' || (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'))) {
      return false;
    }
  }
  return true;
}

// The path the library is loaded from: a full path as it stands, a base name below the component's folder; empty
// for a name that would climb out of the folder.
CString LanguageLibraryPath(const CString& name) {
  if (RkOSAL::RkPath(name.GetString()).IsFullPath()) return name;
  if (name.FindOneOf(u"\\/:") >= 0 || name == u"." || name == u"..") return CString();
  return ComponentFolder() + name;
}

}  // namespace

BOOL COrvekQsaApp::InitInstance() {
  if (!CWinApp::InitInstance()) return FALSE;
  SetRegistryKey(kCompanyKey);
  SetProfileNameText(kProfileName);
  // The name comes from the component's own resources first, so it is there while the language
  // library is still being looked for; the library's translation may replace it below.
  SetAppName(ModuleString(AfxGetInstanceHandle(), kAppNameStringId));
  RegisterSettingsFiles();
  if (!LoadLanguageLibrary()) return FALSE;
  CString appName;
  if (appName.LoadString(kAppNameStringId)) SetAppName(appName);
  Init(u"", kDefaultFileLevel, kDefaultDelayed, kDefaultMinSize, kDefaultMaxSize);
  // The hidden words read their settings, so they follow the settings files.
  CRkSystemManager().RegisterMagicWords();
  // The probe reads this object's settings, so it is installed for as long as the object runs.
  SetServerReachableProbe([](const CString& url) { return CheckServerReachable(url) != FALSE; });
  // The HTTP client shows servers (HTTPS verification, proxy log-in) in the web dialog.
  RegisterServerVisitDialog();
  // Set only after the hooks are in, so that the destructor leaves them alone when the start
  // failed earlier.
  m_probeInstalled = true;
  return TRUE;
}

COrvekQsaApp::~COrvekQsaApp() {
  if (m_pPendingHost != nullptr) m_pPendingHost->Release();
  if (!m_probeInstalled) return;
  SetServerReachableProbe(nullptr);
  SetServerVisit(nullptr);
}

int COrvekQsaApp::ExitInstance() {
  Exit();
  SetServerReachableProbe(nullptr);
  SetServerVisit(nullptr);
  m_probeInstalled = false;
  SetExtraLogOutput(nullptr);
  return CWinApp::ExitInstance();
}

int COrvekQsaApp::DoMessageBox(LPCWSTR prompt, UINT type, UINT promptId) {
  // Reading the setting may itself end in a message box. The count is 1 during that time, so such
  // a nested box skips the lookup and does not recurse.
  if (m_messageBoxNesting == 0) {
    m_messageBoxNesting = 1;
    CString caption;
    // Without an override the text is empty, and SetAppName then keeps the present name.
    SetAppName(GetString(caption, u"main", u"applname_override", u"", FALSE, 0));
    --m_messageBoxNesting;
  }
  return CWinApp::DoMessageBox(prompt, type, promptId);
}

void COrvekQsaApp::WriteAppHeader() {
  C_BasicLog_ScopeLog scope(LOG_INFO, g_pBasicLog, u"Setting modifying ini files");
  CStringArray paths;
  CByteArray enabled;
  GetIniFiles(paths, enabled);
  for (INT_PTR i = 0; i < paths.GetSize(); ++i) {
    LogPrintf(g_pBasicLog, LOG_INFO, u"%s -> %s", enabled[i] ? u"YES" : u"no ", paths[i]);
  }
}

// Takes ownership of the output: it is deleted when another one or null replaces it. Passing the
// present output again changes nothing, as it would otherwise be deleted while in use.
void COrvekQsaApp::SetExtraLogOutput(C_BasicLog_LogOut* output) {
  C_BasicLog_LogOut* previous = nullptr;
  {
    CSingleLock hold(&m_log.GetLock(), TRUE);
    if (output == m_pExtraOutput) return;
    previous = m_pExtraOutput;
    m_multiplier.RemoveOutput(previous);
    m_pExtraOutput = output;
    m_multiplier.AddOutput(output);
  }
  // Deleted after the lock is released; by then the multiplier no longer holds it, so no line can
  // reach it.
  delete previous;
}

void COrvekQsaApp::SetAppName(LPCWSTR name) {
  if (name != nullptr && *name != 0) SetAppNameText(name);
}

void COrvekQsaApp::SetResourceHandle(HINSTANCE module) {
  C_BasicLog_ScopeLog scope(LOG_INFO, g_pBasicLog, u"SetResourceHandle hInstResource=0x%08lx",
                            static_cast<ULONG>(reinterpret_cast<ULONG_PTR>(module)));
  const CString path = GetModulePath(module);
  LogPrintf(g_pBasicLog, LOG_INFO, u"Resource Name   : %s", path);
  LogPrintf(g_pBasicLog, LOG_INFO, u"Resource Version: %s", GetProductVersion(path));
  AfxSetResourceHandle(module);
}

void COrvekQsaApp::LanguageLibraryCandidates(const CString& code, CStringArray& candidates) {
  candidates.RemoveAll();
  if (code == u"D") {
    // "D" is the one code that is translated, to the "DE" the file names carry.
    candidates.Add(CString(u"DE"));
  } else if (code.GetLength() == 5) {
    // From the most exact to the least: "de-AT" gives "de-AT", "de" and "AT".
    candidates.Add(code);
    candidates.Add(code.Left(2));
    candidates.Add(code.Right(2));
  } else {
    candidates.Add(code);
  }
}

CString COrvekQsaApp::ProductFolderName() {
  CString name;
  GetIniFileString(name, u"install", u"UserDataDir", u"");
  if (name.IsEmpty()) {
    // A configured folder name is taken as it stands; only the product name has its blanks
    // replaced, so "My Product" becomes "My_Product".
    name = GetProductName(CString());
    name.Replace(u' ', u'_');
  }
  return name;
}

void COrvekQsaApp::RegisterSettingsFiles() {
  const CString host = GetHostExecutablePath();
  if (!host.IsEmpty()) {
    const CString hostFolder = GetDirectoryFromPath(host);
    for (LPCWSTR name : kHostSettingsFiles) AddIniFile(hostFolder + name, FALSE, FALSE);
  }
  if (const CString component = GetModulePath(AfxGetInstanceHandle()); !component.IsEmpty()) {
    AddIniFile(GetDirectoryFromPath(component) + u"Install.cfg", FALSE, FALSE);
  }
  // ProductFolderName reads the settings files itself, so those of the host and the component have
  // to be registered before this line.
  AddIniFile(GetProductDataFolder(ProductFolderName(), FALSE, FALSE) + u"orvekqsa.cfg", TRUE, FALSE);
  CString userData = ProductFolderName();
  AppendMissingBackslash(userData);
  userData += u"UserData";
  const RkOSAL::RkString iniName(GetFileNameFromPath(host, FALSE).GetString());
  for (const BOOL common : {FALSE, TRUE}) {
    RkOSAL::RkPath path(GetProductDataFolder(userData, common, FALSE).GetString());
    path.SetFileName(iniName);
    // The file is named after the host program: "Tool.exe" leads to "Tool.ini", looked for in the
    // user's folder and then in the common one.
    path.SetExt(RkOSAL::RkString(u".ini"));
    AddIniFile(path, TRUE, FALSE);
  }
}

CString COrvekQsaApp::FindLanguageLibrary() {
  CString name;
  GetString(name, u"main", u"localization", u"", FALSE, 0);
  // A configured name wins without a search; whether it can be loaded shows only in
  // LoadLanguageLibrary.
  if (!name.IsEmpty()) return name;
  CString code;
  GetIniFileString(code, u"install", u"language", u"DE");
  CStringArray candidates;
  LanguageLibraryCandidates(code, candidates);
  const CString folder = ComponentFolder();
  for (INT_PTR i = 0; i < candidates.GetSize(); ++i) {
    if (!IsPlainCode(candidates[i])) continue;
    CString pattern;
    pattern.Format(u"%s*-%s.dll", folder, candidates[i]);
    WIN32_FIND_DATAW found;
    const HANDLE search = FindFirstFileW(pattern, &found);
    if (search == INVALID_HANDLE_VALUE) continue;
    // A folder may match the pattern too and is passed over. When nothing but folders match, more
    // ends as FALSE and the next candidate is tried.
    BOOL more = TRUE;
    while (more && (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) more = FindNextFileW(search, &found);
    FindClose(search);
    // The bare file name is returned; LanguageLibraryPath puts the component's folder before it.
    if (more) return CString(found.cFileName);
  }
  return CString();
}

BOOL COrvekQsaApp::LoadLanguageLibrary() {
  const CString name = FindLanguageLibrary();
  // Finding no library is no failure: the resource handle stays as it is and the start goes on.
  if (name.IsEmpty()) return TRUE;
  const CString path = LanguageLibraryPath(name);
  // A refused name gives an empty path and is treated like a library that does not load: it is
  // logged and shown, and InitInstance fails.
  const HMODULE module = path.IsEmpty() ? nullptr : LoadLibraryW(path);
  if (module == nullptr) {
    CString message;
    message.Format(u"...can not load %s", name);
    LogPrintf(g_pBasicLog, LOG_ERR, u"%s", message);
    DoMessageBox(message, MB_OK | MB_ICONERROR, 0);
    return FALSE;
  }
  SetResourceHandle(module);
  return TRUE;
}
