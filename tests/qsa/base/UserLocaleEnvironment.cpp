#include "UserLocaleEnvironment.h"

#include <langinfo.h>
#include <locale.h>
#include <stdlib.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>

namespace testlocale {
namespace {

bool HasCommaDecimal(const std::string& name) {
  locale_t locale = newlocale(LC_NUMERIC_MASK, name.c_str(), static_cast<locale_t>(0));
  if (locale == static_cast<locale_t>(0)) return false;
  const bool comma = std::strcmp(nl_langinfo_l(RADIXCHAR, locale), ",") == 0;
  freelocale(locale);
  return comma;
}

std::optional<std::string> InstalledCommaLocale() {
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen("locale -a 2>/dev/null", "r"), pclose);
  if (pipe == nullptr) return std::nullopt;
  char line[256];
  while (std::fgets(line, sizeof line, pipe.get()) != nullptr) {
    std::string name(line);
    while (!name.empty() && (name.back() == '\n' || name.back() == '\r')) name.pop_back();
    if (!name.empty() && HasCommaDecimal(name)) return name;
  }
  return std::nullopt;
}

// Removes the compiled locale's folder when the test program ends.
struct TemporaryFolder {
  std::filesystem::path path;
  ~TemporaryFolder() {
    std::error_code ignored;
    if (!path.empty()) std::filesystem::remove_all(path, ignored);
  }
};

std::optional<std::string> CompiledCommaLocale() {
  static TemporaryFolder folder;
  std::error_code error;
  std::string pattern = (std::filesystem::temp_directory_path(error) / "orvek-locale-XXXXXX").string();
  if (error || mkdtemp(pattern.data()) == nullptr) return std::nullopt;
  folder.path = pattern;
  const std::string name = "de_DE.UTF-8";
  const std::string command = "localedef -i de_DE -f UTF-8 '" + (folder.path / name).string() + "' >/dev/null 2>&1";
  if (std::system(command.c_str()) != 0) return std::nullopt;
  setenv("LOCPATH", folder.path.c_str(), 1);
  if (HasCommaDecimal(name)) return name;
  unsetenv("LOCPATH");
  return std::nullopt;
}

}  // namespace

std::optional<std::string> CommaLocale() {
  static const std::optional<std::string> found = [] {
    std::optional<std::string> name = InstalledCommaLocale();
    return name ? name : CompiledCommaLocale();
  }();
  return found;
}

ScopedUserLocale::ScopedUserLocale(const std::string& name) {
  if (const char* previous = getenv("LC_ALL")) m_previous = previous;
  setenv("LC_ALL", name.c_str(), 1);
}

ScopedUserLocale::~ScopedUserLocale() {
  if (m_previous) {
    setenv("LC_ALL", m_previous->c_str(), 1);
  } else {
    unsetenv("LC_ALL");
  }
}

}  // namespace testlocale
