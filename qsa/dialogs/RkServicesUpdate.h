// The services update dialog of run action 3, and where the installed services live: the services folder and the
// language-specific services ini file, which the show-services action reads too. Fetching and unpacking a newer
// services archive is not part of the component yet: the dialog only ends at once, cancelled when the host asked
// to abort.
#pragma once

#include "qsa/dialogs/RkQsaDlgBase.h"

inline constexpr UINT IDD_QSA_SERVICESUPDATE = 12213;

class CRkServicesUpdate : public CRkQsaDlgBase {
 public:
  CRkServicesUpdate(CRkQsaDlgOwner* owner, CWnd* parent);

  // The services folder (settings of section rkserv, indexed by the owner's services variant), created when
  // missing: setting directory when it names an existing folder; else the folder the registry names, or directory
  // below the common application-data folder, which is then written into the registry.
  static void GetServicesPath(CString& folder, CRkQsaDlgOwner& owner);
  // Setting ininame formatted with the services folder and the installed file's language suffix.
  static void GetServicesIniName(CString& path, CRkQsaDlgOwner& owner);
  // The language suffix of the installed services ini file that fits the first desired language (and the
  // mandator); empty when none is installed.
  static void GetServicesLangExt(CString& suffix, CRkQsaDlgOwner& owner);

  void ShowStatusLine(bool shown) override;
  void Step() override;
  void OnOK() override;
  void OnCancel() override;

 private:
};
