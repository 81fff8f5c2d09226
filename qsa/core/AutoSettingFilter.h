// Which entries of a settings file downloaded by the automatic settings may reach the settings store: a table of
// refused sections and keys, and addresses only of the web.
#pragma once

#include "platform/mfc/CString.h"

class CAutoSettingFilter {
 public:
  // True when the entry may be written; a refused one is logged at level 3. Section and key compare without
  // regard to case; a value that is an address is allowed only when it is http or https.
  static bool IsAllowed(const CString& section, const CString& key, const CString& value);

 private:
  static bool IsRefusedKey(const CString& section, const CString& key);
  static bool IsRefusedAddress(const CString& value);
};
