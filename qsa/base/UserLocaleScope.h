// A stack object under which the calling thread formats and reads numbers in the user's locale.
#pragma once

#include <locale.h>

#include "platform/mfc/CString.h"

// Switches only the calling thread to the user's default locale (the one the environment names) for its lifetime
// and gives the thread its previous locale back when it ends, so other threads keep formatting as before. When the
// user's locale cannot be made the thread stays as it was.
class CUserLocaleScope {
 public:
  CUserLocaleScope();
  CUserLocaleScope(const CUserLocaleScope&) = delete;
  CUserLocaleScope& operator=(const CUserLocaleScope&) = delete;
  ~CUserLocaleScope();

  // The decimal separator of the locale now in force on the thread ("." when it names none).
  static CString GetDecimalSeparator();

 private:
  locale_t m_previous;  // the thread's locale before the switch
  locale_t m_user;      // the user's locale while in force; null when it could not be made
};
