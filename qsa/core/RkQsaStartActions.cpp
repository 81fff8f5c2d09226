// The start actions of the run: the album pages with the mandators, print order, services update and partner
// download; each runs on OLE and reports errors through the run's error edge.
#include <utility>
#include <vector>

#include "orvekqsa/IRkQsaImpersonation.h"
#include "platform/inet/WinInet.h"
#include "qsa/base/RegistryTimestamp.h"
#include "qsa/base/RkIniParser.h"
#include "qsa/base/SettingsAccess.h"
#include "qsa/core/OleInitScope.h"
#include "qsa/core/RkQsa.h"
#include "qsa/dialogs/RkQsaDlg.h"
#include "qsa/dialogs/RkQuimbrel.h"
#include "qsa/dialogs/RkServicesUpdate.h"
#include "qsa/dialogs/RkVkdDlg.h"
#include "qsa_helper/BasicLogLog.h"
#include "qsa_helper/BasicLogScopeLog.h"

namespace {

constexpr UINT IDS_NO_PRINT_CLIENT = 75;
constexpr UINT IDS_NO_INTERNET = 68;
constexpr DWORD kPrintClientKindPartner = 2;
// A list whose entries each start with \x02; the services variant picks one, 0 the oservices key
// and 1 the ringtoneinfo key. An entry beginning with a hex digit would be read as part of the
// escape and needs a split literal.
constexpr LPCWSTR kDefaultTimestampKey = u"\x02Software\\Orvek\\oservices\x02Software\\Orvek\\ringtoneinfo";
constexpr LPCWSTR kDefaultTimeSpan = u"7,0,0,0";
constexpr LPCWSTR kTimestampValue = u"timestamp";

}  // namespace

void CRkQsa::QSA_StartAction_Default() {
  C_BasicLog_ScopeLog scope(LOG_DEBUG, g_pBasicLog, u"CRkQsa::QSA_StartAction_Default(this=0x%08lx)", this);
  COleInitScope ole;
  if ((m_Flags & QSA_RUNFLAG_NO_MANDATOR_REGISTER) == 0) {
    // Registering is optional here: an error in finding the name, address or mandator is dropped,
    // and the pages still open.
    try {
      CString name;
      GetUserVisibleName(name, false);
      CString startUrl;
      GetStartUrl(startUrl);
      CString mandator;
      GetMandator(&mandator, nullptr);
      RegisterMandator(mandator, startUrl, name, true);
    } catch (CException* ignored) {
      ignored->Delete();
    }
  }
  // Tested after the registration, so the list sent to the host can already include the mandator
  // registered above.
  if ((m_Flags & QSA_RUNFLAG_LIST_MANDATORS) != 0) {
    ListMandatorsToHost();
    return;
  }
  CRkQsaDlg dialog(this, GetDialogParent());
  CString name;
  GetUserVisibleName(name, false);
  dialog.SetTitle(name);
  RunServiceDialog(dialog);
  // The copies are deleted before the kept exception is thrown, since the throw leaves the method
  // and would skip the deletion.
  QSA_DeleteThumbnails();
  ThrowKeptException(dialog, true);
}

// Throws when there is no host, when it lacks the interface, or when it refuses the list.
void CRkQsa::ListMandatorsToHost() {
  void* found = nullptr;
  if (m_pCallback == nullptr || FAILED(m_pCallback->QueryInterface(IID_IRkQsaCB_Impersonation, &found)) ||
      found == nullptr) {
    ThrowError(kErrorSource, __LINE__, E_NOINTERFACE);
  }
  auto* impersonation = static_cast<IRkQsaCB_Impersonation*>(found);
  std::vector<_TMandatorInfo> list;
  HRESULT hr = E_FAIL;
  try {
    GetRegisteredMandatorList(list);
    // An empty list is passed as a null pointer with count 0.
    hr = impersonation->QSA_SetMandatorList(list.empty() ? nullptr : list.data(), static_cast<DWORD>(list.size()));
  } catch (CException*) {
    // QueryInterface gave a reference that no smart pointer holds, so it is released here by hand
    // before the same exception travels on.
    impersonation->Release();
    throw;
  }
  impersonation->Release();
  LogPrintf(g_pBasicLog, FAILED(hr) ? LOG_ERR : LOG_DEBUG,
            u"*callback* QSA_SetMandatorList(this=0x%08lx, count=%ld) -> hres=0x%08lx", this,
            static_cast<LONG>(list.size()), hr);
  // Comes last because it throws: the interface is already released and the host's result logged.
  if (FAILED(hr)) ThrowError(kErrorSource, __LINE__, hr);
}

void CRkQsa::QSA_StartAction_PrintService() {
  C_BasicLog_ScopeLog scope(LOG_DEBUG, g_pBasicLog, u"CRkQsa::QSA_StartAction_PrintService(this=0x%08lx)", this);
  COleInitScope ole;
  CString client;
  DWORD kind = 0;
  CRkVkdDlg::SelectPrintClient(client, kind);
  // A check answers only through the exception: returning normally means a print client was found,
  // and no dialog is made.
  if ((m_Flags & QSA_RUNFLAG_CHECK_ONLY) != 0) {
    if (client.IsEmpty()) ThrowError(kErrorSource, __LINE__, CLASS_E_CLASSNOTAVAILABLE, IDS_NO_PRINT_CLIENT);
    return;
  }
  // Only kind 2 gets the second template; every other value, including the initial 0, gets the
  // ordinary one.
  const UINT templateId = kind == kPrintClientKindPartner ? IDD_QSA_PRINTORDER_KIND2 : IDD_QSA_PRINTORDER;
  CRkVkdDlg dialog(templateId, this, GetDialogParent());
  dialog.SetTitle(ReadSettingString(u"vkd", u"activatehotfixwintitle", u""));
  RunServiceDialog(dialog);
  QSA_DeleteThumbnails();
  ThrowKeptException(dialog, true);
}

void CRkQsa::QSA_StartAction_UpdateServices() {
  C_BasicLog_ScopeLog scope(LOG_DEBUG, g_pBasicLog, u"CRkQsa::QSA_StartAction_UpdateServices(this=0x%08lx)", this);
  COleInitScope ole;
  // The check tests only for an internet connection and leaves the cache and the timestamp alone.
  if ((m_Flags & QSA_RUNFLAG_CHECK_ONLY) != 0) {
    DWORD state = 0;
    if (!InternetGetConnectedState(&state, 0)) ThrowError(kErrorSource, __LINE__, E_FAIL, IDS_NO_INTERNET);
    return;
  }
  CRkServicesUpdate dialog(this, GetDialogParent());
  // Expired cache entries are purged on every full run, even when the dialog is not shown
  // afterwards.
  PurgeExpiredServiceCache();
  // The same variant indexes both settings below, so the registry key and its time span belong
  // together.
  const int variant = static_cast<int>(GetServicesVariant(this));
  if (ReadSettingInt(u"rkserv", u"enable", 0) != 0) {
    const CString key = ReadSettingString(u"rkserv", u"regpath_section", kDefaultTimestampKey, FALSE, variant);
    const CString span = ReadSettingString(u"rkserv", u"timespan", kDefaultTimeSpan, FALSE, variant);
    // The dialog runs only once the timestamp under the current user's key is older than the span;
    // until then the action ends without showing it.
    if (IsRegistryTimestampExpired(key, span, kTimestampValue, HKEY_CURRENT_USER)) RunServiceDialog(dialog);
  }
  QSA_DeleteThumbnails();
  ThrowKeptException(dialog, true);
}

void CRkQsa::QSA_StartAction_Quimbrel() {
  C_BasicLog_ScopeLog scope(LOG_DEBUG, g_pBasicLog, u"CRkQsa::QSA_StartAction_Quimbrel(this=0x%08lx)", this);
  COleInitScope ole;
  // Must come first: it creates or reuses the dialog in m_pPendingQuimbrel, which the next two
  // calls dereference without a test. EndQuimbrelRun deletes it if its window is gone, else keeps
  // it for a later run, and throws any exception it kept.
  GetPendingQuimbrel();
  RunPendingQuimbrel(false);
  EndQuimbrelRun();
}
