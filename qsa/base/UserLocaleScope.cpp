#include "qsa/base/UserLocaleScope.h"

#include <langinfo.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/types/WideString.h"
#include "qsa_helper/ThreadSlot.h"

namespace {

// The variables from which the C library builds the user's locale.
constexpr const char* kLocaleVariables[] = {"LC_ALL",     "LC_CTYPE", "LC_NUMERIC", "LC_TIME",      "LC_COLLATE",
                                            "LC_MONETARY", "LC_MESSAGES", "LC_PAPER", "LC_NAME", "LC_ADDRESS",
                                            "LC_TELEPHONE", "LC_MEASUREMENT", "LC_IDENTIFICATION", "LANG"};

// The user's locale of one thread, made once and made again only when the environment names another one: making a
// locale reads the locale files, which costs more than the formatting done under it (a rate text per transfer
// chunk). A locale that was replaced stays alive until the thread ends, since an outer scope may still use it.
class UserLocaleCache {
 public:
  UserLocaleCache() = default;
  UserLocaleCache(const UserLocaleCache&) = delete;
  UserLocaleCache& operator=(const UserLocaleCache&) = delete;
  ~UserLocaleCache() {
    for (locale_t made : m_made) freelocale(made);
  }

  locale_t Get() {
    std::string names;
    for (const char* variable : kLocaleVariables) {
      const char* value = std::getenv(variable);
      names += value != nullptr ? value : "";
      names += '\0';
    }
    if (m_current == static_cast<locale_t>(0) || names != m_names) {
      m_current = newlocale(LC_ALL_MASK, "", static_cast<locale_t>(0));
      if (m_current != static_cast<locale_t>(0)) m_made.push_back(m_current);
      m_names = names;
    }
    return m_current;
  }

 private:
  locale_t m_current = static_cast<locale_t>(0);
  std::string m_names;
  std::vector<locale_t> m_made;
};

// Each thread's user locale.
CThreadSlot<UserLocaleCache> g_userLocales;

locale_t UserLocale() {
  UserLocaleCache* cache = g_userLocales.Get();
  return cache != nullptr ? cache->Get() : static_cast<locale_t>(0);
}

}  // namespace

CUserLocaleScope::CUserLocaleScope() : m_previous(uselocale(static_cast<locale_t>(0))), m_user(UserLocale()) {
  if (m_user != static_cast<locale_t>(0)) uselocale(m_user);
}

CUserLocaleScope::~CUserLocaleScope() {
  if (m_user != static_cast<locale_t>(0)) uselocale(m_previous);
}

CString CUserLocaleScope::GetDecimalSeparator() {
  const char* radix = nl_langinfo(RADIXCHAR);
  if (radix == nullptr || *radix == '\0') return CString(u".");
  return CString(Utf8ToUtf16(radix));
}
