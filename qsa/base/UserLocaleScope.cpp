#include "qsa/base/UserLocaleScope.h"

#include <langinfo.h>

#include "platform/types/WideString.h"

CUserLocaleScope::CUserLocaleScope()
    : m_previous(uselocale(static_cast<locale_t>(0))), m_user(newlocale(LC_ALL_MASK, "", static_cast<locale_t>(0))) {
  if (m_user != static_cast<locale_t>(0)) uselocale(m_user);
}

CUserLocaleScope::~CUserLocaleScope() {
  if (m_user == static_cast<locale_t>(0)) return;
  uselocale(m_previous);
  freelocale(m_user);
}

CString CUserLocaleScope::GetDecimalSeparator() {
  const char* radix = nl_langinfo(RADIXCHAR);
  if (radix == nullptr || *radix == '\0') return CString(u".");
  return CString(Utf8ToUtf16(radix));
}
