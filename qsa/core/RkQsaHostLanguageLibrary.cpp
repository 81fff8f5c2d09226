// The language resource library: found in the component's folder by the host's language code, replaced by the
// name the host gives, overridden by setting localization, and opened as a resource bundle, never as code.
#include <vector>

#include "orvekqsa/IRkQsaHostCallbacks.h"
#include "platform/fs/FindFile.h"
#include "platform/mfc/AfxResource.h"
#include "platform/mfc/CWinApp.h"
#include "platform/system/Module.h"
#include "qsa/base/FileHelpers.h"
#include "qsa/base/SettingsAccess.h"
#include "qsa/core/OrvekQsaApp.h"
#include "qsa/core/RkQsa.h"
#include "qsa_helper/BasicLogLog.h"

namespace {

// The start of every language library's name: the component's own.
constexpr LPCWSTR kComponentBaseName = u"orvekqsa";
// The host's buffer for the library's name, in characters with the terminator.
constexpr DWORD kResourceNameChars = 260;

// The codes a language library may carry: a five-character code also as its language and its country.
std::vector<CString> LanguageCandidates(const CString& code) {
  if (code == u"D") return {CString(u"DE")};
  if (code.GetLength() == 5) return {code, code.Left(2), code.Right(2)};
  if (code.IsEmpty()) return {};
  return {code};
}

// The first library of the folder for the code; its name without the folder, empty when none.
CString FindLanguageLibrary(const CString& folder, const CString& code) {
  for (LPCWSTR extension : {u".dll", u".so"}) {
    WIN32_FIND_DATAW found{};
    const CString pattern = folder + kComponentBaseName + u"*-" + code + extension;
    HANDLE search = FindFirstFileW(pattern, &found);
    if (search == INVALID_HANDLE_VALUE) continue;
    FindClose(search);
    return CString(found.cFileName);
  }
  return CString();
}

bool IsPlainFileName(const CString& name) {
  return name.Find(u'\\') < 0 && name.Find(u'/') < 0 && name.Find(u':') < 0 && name != u"." && name != u"..";
}

// The host's name for the library when it names one; a name that leaves the component's folder is refused.
void AskHostsLibraryName(IUnknown* host, CString& name) {
  void* found = nullptr;
  if (host == nullptr || FAILED(host->QueryInterface(IID_IRkQsaCB_GetResourceFileName, &found))) return;
  auto* resourceName = static_cast<IRkQsaCB_GetResourceFileName*>(found);
  WCHAR buffer[kResourceNameChars + 1] = {};
  const HRESULT hr = resourceName->QSA_GetResourceFileName(buffer, kResourceNameChars);
  resourceName->Release();
  if (FAILED(hr)) return;
  LogPrintf(g_pBasicLog, LOG_DEBUG, u"QSA_GetResourceFileName hres=0x%08lx fname=%s", hr, buffer);
  const CString given(buffer);
  if (IsPlainFileName(given)) {
    name = given;
  } else {
    LogPrintf(g_pBasicLog, LOG_ERR, u"QSA_GetResourceFileName: '%s' is no file name of the component's folder", buffer);
  }
}

}  // namespace

void CRkQsa::MakeResourcesCurrent(HINSTANCE module) {
  if (auto* app = dynamic_cast<COrvekQsaApp*>(AfxGetApp())) {
    app->SetResourceHandle(module);
  } else {
    AfxSetResourceHandle(module);
  }
}

HINSTANCE STDMETHODCALLTYPE CRkQsa::LoadResourceLibrary(IUnknown* callback) {
  IUnknown* host = m_pCallback != nullptr ? m_pCallback : callback;
  const CString folder = GetDirectoryFromPath(GetModulePath(AfxGetInstanceHandle()));
  CString code;
  GetAppLanguageText(code, host);
  CString name;
  for (const CString& candidate : LanguageCandidates(code)) {
    if (name.IsEmpty()) name = FindLanguageLibrary(folder, candidate);
  }
  AskHostsLibraryName(host, name);
  name = ReadSettingString(u"main", u"localization", name);
  if (name.IsEmpty()) return nullptr;
  // A setting may name a library anywhere; every other name is one of the component's folder.
  const CString path = IsPlainFileName(name) ? folder + name : name;
  HINSTANCE library = LoadLibraryExW(path, nullptr, LOAD_LIBRARY_AS_DATAFILE);
  LogPrintf(g_pBasicLog, LOG_DEBUG, u"LoadLibrary %s hNewRes=0x%08lx", path.GetString(), library);
  if (library == nullptr) return nullptr;
  HINSTANCE previous = AfxGetResourceHandle();
  MakeResourcesCurrent(library);
  return previous;
}
