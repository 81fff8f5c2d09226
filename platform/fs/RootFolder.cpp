#include "platform/fs/RootFolder.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

namespace {

// Room for the strings of one passwd record.
constexpr size_t kPasswdBufferSize = 16384;

std::string NonEmptyEnvironment(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : "";
}

}  // namespace

namespace platform {

std::string HomeFolder() {
  if (std::string home = NonEmptyEnvironment("HOME"); !home.empty()) return home;
  std::vector<char> strings(kPasswdBufferSize);
  passwd record{};
  passwd* found = nullptr;
  if (getpwuid_r(geteuid(), &record, strings.data(), strings.size(), &found) == 0 && found != nullptr &&
      found->pw_dir != nullptr && found->pw_dir[0] != '\0') {
    return found->pw_dir;
  }
  return "/";
}

std::string OrvekRoot() {
  if (std::string root = NonEmptyEnvironment("ORVEK_ROOT"); !root.empty()) return root;
  return HomeFolder() + "/.local/share/orvek";
}

}  // namespace platform
