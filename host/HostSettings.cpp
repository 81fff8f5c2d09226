#include "HostSettings.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <stdexcept>
#include <vector>

namespace qsahost {

namespace {

// The section the component reads its overrides from; each override is named section*key.
constexpr const char* kOverrideSection = "orvekqsa-overrides";
constexpr const char* kPingKey = "Internet_Settings*ping_url";
constexpr const char* kStartKey = "userdata*starturl";
constexpr const char* kAlbumPagesKey = "qsa*starturl";
// Where the local service serves the album pages' start document.
constexpr const char* kAlbumPagesPath = "/service/start_zem/retail_info.xml";
// Where the local service, like the maker's, serves the service directory's redirect document.
constexpr const char* kRedirectPath = "/user/client_redirects/service_api/extservices.php";
constexpr const char* kFileName = "qsa-host.ini";
// The host's settings file is a few lines; a longer one is not the host's.
constexpr size_t kSettingsFileCap = 1 << 20;

// The service's server root: scheme, host and port of the address.
std::string ServerRoot(const std::string& serviceUrl) {
  const size_t scheme = serviceUrl.find("://");
  if (scheme == std::string::npos || (serviceUrl.rfind("http://", 0) != 0 && serviceUrl.rfind("https://", 0) != 0)) {
    throw std::invalid_argument("the service address is not an http or https address: " + serviceUrl);
  }
  return serviceUrl.substr(0, serviceUrl.find('/', scheme + 3));
}

std::string Lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
  return text;
}

std::string Trimmed(const std::string& text) {
  const size_t first = text.find_first_not_of(" \t\r");
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
}

// The section a "[name]" line opens, in lower case; none for any other line.
std::optional<std::string> SectionOf(const std::string& line) {
  const std::string text = Trimmed(line);
  if (text.size() < 2 || text.front() != '[' || text.back() != ']') return std::nullopt;
  return Lower(Trimmed(text.substr(1, text.size() - 2)));
}

std::string KeyOf(const std::string& line) {
  const size_t equals = line.find('=');
  return equals == std::string::npos ? std::string() : Lower(Trimmed(line.substr(0, equals)));
}

std::vector<std::string> ReadLines(const std::filesystem::path& file) {
  std::vector<std::string> lines;
  std::ifstream in(file, std::ios::binary);
  if (!in) return lines;
  size_t total = 0;
  for (std::string line; std::getline(in, line);) {
    total += line.size() + 1;
    if (total > kSettingsFileCap) throw std::runtime_error(file.string() + " is too large for a settings file");
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

// The lines with the override keys of values set (an empty value removes the key), in the override section,
// which is added when it is missing.
std::vector<std::string> WithOverrides(const std::vector<std::string>& lines,
                                       const std::vector<std::pair<std::string, std::string>>& values) {
  std::vector<std::string> out;
  std::vector<bool> written(values.size(), false);
  bool inOverrides = false;
  bool sawOverrides = false;
  const auto addMissing = [&] {
    for (size_t i = 0; i < values.size(); ++i) {
      if (!written[i] && !values[i].second.empty()) out.push_back(values[i].first + "=" + values[i].second);
      written[i] = true;
    }
  };
  for (const std::string& line : lines) {
    if (const auto section = SectionOf(line)) {
      if (inOverrides) addMissing();
      inOverrides = *section == kOverrideSection;
      sawOverrides = sawOverrides || inOverrides;
      out.push_back(line);
      continue;
    }
    const std::string key = KeyOf(line);
    size_t match = values.size();
    for (size_t i = 0; inOverrides && i < values.size(); ++i) {
      if (key == Lower(values[i].first)) match = i;
    }
    if (match == values.size()) {
      out.push_back(line);
    } else if (!written[match] && !values[match].second.empty()) {
      out.push_back(values[match].first + "=" + values[match].second);
      written[match] = true;
    }
  }
  if (!sawOverrides) out.push_back(std::string("[") + kOverrideSection + "]");
  addMissing();
  return out;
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

std::filesystem::path HostDataFolder() { return ComponentRoot().parent_path() / "qsa-host"; }

std::filesystem::path HostSettingsFile() { return HostDataFolder() / kFileName; }

std::filesystem::path WriteHostSettings(const std::string& serviceUrl, bool albumPages) {
  const std::string root = ServerRoot(serviceUrl);
  const bool https = serviceUrl.rfind("https://", 0) == 0;
  const std::filesystem::path file = HostSettingsFile(), written = file.string() + ".new";
  std::filesystem::create_directories(file.parent_path());
  const std::vector<std::string> lines =
      WithOverrides(ReadLines(file), {{kPingKey, root + "/"},
                                      {kStartKey, https ? root + kRedirectPath : ""},
                                      {kAlbumPagesKey, albumPages ? root + kAlbumPagesPath : ""}});
  {
    std::ofstream out(written, std::ios::binary | std::ios::trunc);
    for (const std::string& line : lines) out << line << "\n";
    if (!out.flush()) throw std::runtime_error("cannot write " + written.string());
  }
  std::filesystem::rename(written, file);
  return file;
}

}  // namespace qsahost
