// Start action 5: settings downloaded through the partner dialog are written into the settings store.
#include "platform/fs/FileAttributes.h"
#include "platform/fs/FileManagement.h"
#include "platform/mfc/AfxMessageBox.h"
#include "platform/mfc/CMapStringToString.h"
#include "platform/mfc/CWinApp.h"
#include "platform/ui/MessageBox.h"
#include "qsa/base/DataFolders.h"
#include "qsa/base/RkIniParser.h"
#include "qsa/core/AutoSettingFilter.h"
#include "qsa/core/OleInitScope.h"
#include "qsa/core/RkQsa.h"
#include "qsa/dialogs/RkQuimbrel.h"
#include "qsa_helper/BasicLogLog.h"
#include "qsa_helper/BasicLogScopeLog.h"

namespace {

// Asks the user to confirm, runs the partner dialog and merges the file it downloaded into the
// settings store, which is the application object itself seen as an ini parser. The product's own
// settings file joins the store before the dialog runs, so it is there when entries are written.
// Entries are filtered one by one, and one failed write turns the final success message into an
// error.
constexpr UINT IDS_AUTOSETTING_NEEDS_INTERNET = 95;
constexpr UINT IDS_AUTOSETTING_DONE = 96;
constexpr LPCWSTR kSettingsFileName = u"orvekqsa.cfg";
constexpr WCHAR kMapKeySeparator = 0x01;

// Null when the application object is no RkIniParser; both users of it test for that.
RkIniParser* SettingsStore() { return dynamic_cast<RkIniParser*>(AfxGetApp()); }

// The per-product data folder's settings file, named as the application object names it.
CString ProductSettingsFile(RkIniParser& settings) {
  CString folderName;
  settings.GetIniFileString(folderName, u"install", u"UserDataDir", u"");
  return GetProductDataFolder(folderName, FALSE, TRUE) + kSettingsFileName;
}

}  // namespace

void CRkQsa::QSA_StartAction_AutoSetting() {
  C_BasicLog_ScopeLog scope(LOG_DEBUG, g_pBasicLog, u"CRkQsa::QSA_StartAction_AutoSetting(this=0x%08lx)", this);
  COleInitScope ole;
  GetPendingQuimbrel();
  if (AfxMessageBox(IDS_AUTOSETTING_NEEDS_INTERNET, MB_OKCANCEL) != IDOK) return;
  if (RkIniParser* settings = SettingsStore()) settings->AddIniFile(ProductSettingsFile(*settings), TRUE, TRUE);
  RunPendingQuimbrel(true);
  const CString file = m_pPendingQuimbrel->GetDownloadFileName();
  if (!file.IsEmpty() && GetFileAttributesW(file) != INVALID_FILE_ATTRIBUTES) ApplyDownloadedSettings(file);
  EndQuimbrelRun();
}

void CRkQsa::ApplyDownloadedSettings(const CString& file) {
  RkIniParser* settings = SettingsStore();
  CMapStringToString entries;
  RkIniParser reader;
  const BOOL read = reader.LoadIniFileSections(entries, file);
  // A failed read that still gave entries is used; just a failed read with none ends here, without
  // a message.
  if (!read && entries.IsEmpty()) {
    DeleteFileW(file);
    return;
  }
  // A setting no file of the store took is not configured: the user must not be told it is.
  bool allWritten = true;
  for (POSITION at = entries.GetStartPosition(); at != nullptr;) {
    CString key;
    CString value;
    entries.GetNextAssoc(at, key, value);
    const int separator = key.Find(kMapKeySeparator);
    // A key must hold the separator exactly once: "a", 0x01, "b" splits into section "a" and name
    // "b", while a key with none or two is passed over.
    if (separator < 0 || key.Find(kMapKeySeparator, separator + 1) >= 0) continue;
    const CString section = key.Left(separator);
    const CString name = key.Mid(separator + 1);
    // Entries skipped here leave allWritten true, so a file of nothing but refused entries still
    // ends with the success message.
    if (section.IsEmpty() || name.IsEmpty() || !CAutoSettingFilter::IsAllowed(section, name, value)) continue;
    if (settings == nullptr || !settings->WriteString(section, name, value.IsEmpty() ? nullptr : value.GetString())) {
      LogPrintf(g_pBasicLog, LOG_ERR, u"CRkQsa: setting %s/%s could not be written", section.GetString(),
                name.GetString());
      allWritten = false;
    }
  }
  // Deleted before the error is thrown, so the download does not stay behind when a write failed.
  DeleteFileW(file);
  if (!allWritten) ThrowError(kErrorSource, __LINE__, E_FAIL);
  AfxMessageBox(IDS_AUTOSETTING_DONE, MB_OK);
}
