// Makes the environment name a chosen user locale for the length of a test, and finds a locale whose decimal
// separator is a comma: one installed on the machine, else one compiled with localedef into a temporary folder.
#pragma once

#include <optional>
#include <string>

namespace testlocale {

// The name of a locale with "," as decimal separator (LOCPATH is set for a compiled one); nothing when there is none.
std::optional<std::string> CommaLocale();

// Sets LC_ALL to the locale name while it lives and restores the previous value.
class ScopedUserLocale {
 public:
  explicit ScopedUserLocale(const std::string& name);
  ScopedUserLocale(const ScopedUserLocale&) = delete;
  ScopedUserLocale& operator=(const ScopedUserLocale&) = delete;
  ~ScopedUserLocale();

 private:
  std::optional<std::string> m_previous;
};

}  // namespace testlocale
