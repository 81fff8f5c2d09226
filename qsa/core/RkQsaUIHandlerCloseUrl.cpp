// The close address of the album pages: the page host turns it into the component's closing page and ends the
// album page dialog. Every other address a page navigates to is left to the browser.
#include <cstring>
#include <iterator>

#include "platform/kernel/Memory.h"
#include "platform/mfc/AfxResource.h"
#include "platform/system/Module.h"
#include "platform/types/WideCrt.h"
#include "qsa/base/UrlHelpers.h"
#include "qsa/core/RkQsa.h"
#include "qsa/dialogs/RkQsaDlg.h"
#include "qsa_helper/BasicLogLog.h"

namespace {

constexpr WCHAR kCloseAddress[] = u"orvek://close";
constexpr size_t kCloseAddressLength = std::size(kCloseAddress) - 1;
constexpr WCHAR kClosePage[] = u"do_close.html";
// Room for the resource module's file name.
constexpr DWORD kModulePathChars = 4096;

bool IsCloseAddress(const WCHAR* url) {
  return url != nullptr && _wcsnicmp(url, kCloseAddress, kCloseAddressLength) == 0;
}

// The module's file name; empty when it has none that fits (a library opened as data has none).
CString ModuleFile(HMODULE module) {
  WCHAR path[kModulePathChars] = {};
  const DWORD length = GetModuleFileNameW(module, path, kModulePathChars);
  return CString(path, length < kModulePathChars ? static_cast<int>(length) : 0);
}

// The closing page in the module that supplies the component's resources now: a loaded language library, else
// the component itself. A language library opened as data has no file name the browser could load it by, so the
// component's own page stands in.
CString ClosePageAddress() {
  CString moduleFile = ModuleFile(AfxGetResourceHandle());
  if (moduleFile.IsEmpty()) moduleFile = ModuleFile(AfxGetInstanceHandle());
  LogPrintf(g_pBasicLog, LOG_DEBUG, u"ModuleFileName=%s", static_cast<LPCWSTR>(moduleFile));
  CString address;
  address.Format(u"res://%s/%s", static_cast<LPCWSTR>(EscapeUrl(moduleFile)), kClosePage);
  return address;
}

// A copy the browser frees with CoTaskMemFree; null when there is no memory.
WCHAR* TaskMemCopy(const CString& text) {
  const size_t bytes = (static_cast<size_t>(text.GetLength()) + 1) * sizeof(WCHAR);
  auto* copy = static_cast<WCHAR*>(CoTaskMemAlloc(bytes));
  if (copy != nullptr) std::memcpy(copy, static_cast<LPCWSTR>(text), bytes);
  return copy;
}

// The album page dialog ends at its next step; any other running service dialog goes on.
void EndAlbumPages(CRkQsaDlgBase* running) {
  if (auto* pages = dynamic_cast<CRkQsaDlg*>(running)) pages->SetState(QSADLG_ST_CLOSE);
}

}  // namespace

HRESULT STDMETHODCALLTYPE CRkQsa::TranslateUrl(DWORD, WCHAR* url, WCHAR** translated) {
  LogPrintf(g_pBasicLog, LOG_DEBUG, u"*iecb* IDocHostUIHandler::TranslateUrl url=%s", url != nullptr ? url : u"");
  if (!IsCloseAddress(url)) {
    if (translated != nullptr) *translated = nullptr;
    return E_FAIL;
  }
  const CString address = ClosePageAddress();
  EndAlbumPages(m_pActiveDlg);
  if (translated == nullptr) return E_FAIL;
  *translated = TaskMemCopy(address);
  return *translated != nullptr ? S_OK : E_OUTOFMEMORY;
}
