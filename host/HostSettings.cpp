#include "HostSettings.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <vector>

namespace qsahost {

namespace {

// The section the component reads its overrides from, and the override's name: section*key.
constexpr const char* kOverrideSection = "[orvekqsa-overrides]";
constexpr const char* kPingOverride = "Internet_Settings*ping_url=";

std::string UserName() {
  std::vector<char> strings(16384);
  passwd record{};
  passwd* found = nullptr;
  if (getpwuid_r(geteuid(), &record, strings.data(), strings.size(), &found) == 0 && found != nullptr &&
      found->pw_name[0] != '\0') {
    return found->pw_name;
  }
  const char* fromEnvironment = std::getenv("USER");
  if (fromEnvironment == nullptr || *fromEnvironment == '\0') throw std::runtime_error("cannot tell the user's name");
  return fromEnvironment;
}

// The service's server root: scheme, host and port of the address, then "/".
std::string ServerRoot(const std::string& serviceUrl) {
  const size_t scheme = serviceUrl.find("://");
  if (scheme == std::string::npos || (serviceUrl.rfind("http://", 0) != 0 && serviceUrl.rfind("https://", 0) != 0)) {
    throw std::invalid_argument("the service address is not an http or https address: " + serviceUrl);
  }
  return serviceUrl.substr(0, serviceUrl.find('/', scheme + 3)) + "/";
}

}  // namespace

std::filesystem::path ComponentRoot() {
  if (const char* root = std::getenv("ORVEK_ROOT"); root != nullptr && *root != '\0') {
    return std::filesystem::path(root) / "drive_c";
  }
  const char* home = std::getenv("HOME");
  if (home == nullptr) throw std::runtime_error("neither ORVEK_ROOT nor HOME is set");
  return std::filesystem::path(home) / ".local/share/orvek/drive_c";
}

void PointConnectivityCheckAt(const std::string& serviceUrl) {
  const std::string root = ServerRoot(serviceUrl);
  // The user-data settings file of a host is named after its program.
  const std::filesystem::path folder = ComponentRoot() / "users" / UserName() / "AppData/Roaming/Orvek/UserData";
  std::filesystem::create_directories(folder);
  const std::filesystem::path file = folder / "qsa-host.ini", written = folder / "qsa-host.ini.new";
  {
    std::ofstream out(written, std::ios::trunc);
    out << kOverrideSection << "\n" << kPingOverride << root << "\n";
    if (!out.flush()) throw std::runtime_error("cannot write " + written.string());
  }
  std::filesystem::rename(written, file);
}

}  // namespace qsahost
