// The component's one application object: the class library's application, the settings store, the logger and the
// magic-word keyboard hook in one. Its start-up names the registry profile, registers the nine settings files,
// chooses the language resource library, configures the ring buffer and registers the hidden words; its message box
// takes the caption a setting may override.
#pragma once

#include "platform/com/Unknown.h"
#include "platform/mfc/CStringArray.h"
#include "platform/mfc/CWinApp.h"
#include "platform/types/BaseTypes.h"
#include "qsa/base/RkHook.h"
#include "qsa/base/RkIniParser.h"
#include "qsa_helper/BasicLogLogOut.h"
#include "qsa/base/RkLogger.h"

class COrvekQsaApp : public CWinApp, public RkIniParser, public CRkLogger, public CRkHook {
 public:
  // The registry profile: HKEY_CURRENT_USER\Software\Orvek\OrvekQsa.
  static constexpr const WCHAR* kCompanyKey = u"Orvek";
  static constexpr const WCHAR* kProfileName = u"OrvekQsa";
  // The string resource with the application name.
  static constexpr UINT kAppNameStringId = 4;

  COrvekQsaApp() = default;
  // Takes the connectivity probe out of the online check, and the web dialog out of the HTTP client, when the
  // object goes without ExitInstance.
  ~COrvekQsaApp() override;

  // FALSE when the chosen language resource library cannot be loaded (the user is told).
  BOOL InitInstance() override;
  // Stops logging and deletes the extra log output; nothing is logged afterwards.
  int ExitInstance() override;
  // Takes the caption from setting `applname_override` of section `main` when it is set, then shows the box.
  int DoMessageBox(LPCWSTR prompt, UINT type, UINT promptId) override;
  // "Setting modifying ini files" and one line per settings file, whether it takes part and its path.
  void WriteAppHeader() override;

  // Replaces the one extra output of the log: the previous one is taken out of the multiplier and deleted, the new
  // one (null for none) is owned and appended. The change is made under the log's lock, so no line is being fanned
  // out meanwhile.
  void SetExtraLogOutput(C_BasicLog_LogOut* output);
  // Ignores an empty name.
  void SetAppName(LPCWSTR name);
  // Makes the module the one every string, dialog and page resource is taken from, and logs its path and version.
  void SetResourceHandle(HINSTANCE module);

  // The codes a language code is looked for as: "D" means "DE"; a five-character code such as "de-DE" gives the
  // whole code, its first two and its last two characters; any other code only itself.
  static void LanguageLibraryCandidates(const CString& code, CStringArray& candidates);

  // The host interface RKSetHost handed over for the next central object, with a reference of its own; null when
  // none is pending.
  IUnknown* m_pPendingHost = nullptr;

 private:
  void RegisterSettingsFiles();
  // `UserDataDir` of section `install` in the files registered so far, else the host product's name with blanks
  // turned into "_".
  CString ProductFolderName();
  // The file name of the language library: setting `localization`, else the first "*-<code>.dll" in the
  // component's folder for the candidates of `language`; empty when there is none.
  CString FindLanguageLibrary();
  BOOL LoadLanguageLibrary();

  // Keeps a box raised while the caption setting is read from reading it again.
  LONG m_messageBoxNesting = 0;
  // Whether InitInstance put the connectivity probe into the online check (and the web dialog into the HTTP
  // client) and nothing took them out yet.
  bool m_probeInstalled = false;
};
