/*
 * Sets up everything one run needs, mostly in the constructor's initializer list. The password is
 * settled first, then the service address, for which a local service may be started, then the
 * settings file is written and handed over, and only then is the component's library loaded and
 * its central object made. LogIn later uses the same address, login and password.
 */
#include "HostProgram.h"

#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <random>
#include <stdexcept>

#include "AlbumSession.h"
#include "Commands.h"
#include "HostSettings.h"

namespace qsahost {

namespace {

constexpr DWORD kDefaultLanguage = 0x0409;
// The one CA file the component's HTTP engine trusts besides the system's.
constexpr const char* kCaFileVariable = "ORVEK_CA_FILE";
// A password read from a file is one line; a longer file is not a password file.
constexpr size_t kPasswordCap = 1024;

std::string ReadPassword(const HostOptions& options) {
  // The file wins over the environment, and only its first line is read. An empty result is no
  // error yet: ServiceAddress may replace it with a fresh password, and otherwise LogIn refuses
  // it.
  if (const auto file = options.Value("password-file")) {
    std::ifstream in(*file);
    std::string line;
    if (!in || !std::getline(in, line)) throw std::runtime_error("cannot read the password file " + *file);
    if (line.size() > kPasswordCap) throw std::runtime_error("the password file " + *file + " holds no password");
    return line;
  }
  const char* fromEnvironment = std::getenv("QSA_PASSWORD");
  return fromEnvironment == nullptr ? std::string() : fromEnvironment;
}

std::string FreshPassword() {
  std::random_device random;
  const char* digits = "0123456789abcdef";
  std::string password;
  for (int i = 0; i < 16; ++i) password.push_back(digits[random() % 16]);
  return password;
}

// The sample album folder the album pages get when --albums names none.
constexpr const char* kSampleAlbums = ORVEK_HOST_SAMPLES "/albums";

std::vector<DWORD> Languages(const HostOptions& options) {
  return {options.Value("language") ? options.Number("language") : kDefaultLanguage};
}

}  // namespace

// Members are made in the order the class declares them, not the order listed here. PrepareService
// already uses m_host, m_login, m_password and m_localService, so these must stay declared before
// m_serviceUrl. The options are kept by reference and must outlive this object.
HostProgram::HostProgram(const HostOptions& options, const std::atomic<bool>& abort, bool usesService)
    : m_options(options),
      m_display(stderr, isatty(STDERR_FILENO) != 0),
      m_boxes(options.answers, stderr),
      m_host(m_display, Languages(options), abort),
      m_login(options.Value("user").value_or("demo")),
      m_password(ReadPassword(options)),
      m_serviceUrl(PrepareService(usesService)),
      m_library((BuildFolder() / "lib/liborvekqsa.so").string(), &MessageBoxAnswers::Respond, &m_boxes),
      m_central(m_library.CreateCentralObject(m_host.Unknown())) {
  if (const auto albums = options.Value("albums")) {
    m_host.UseAlbums(*albums, stdout);
  } else if (ShowsAlbumPages(options)) {
    m_host.UseAlbums(kSampleAlbums, stdout);
  }
}

std::filesystem::path HostProgram::BuildFolder() {
  // Goes by the running executable, not the current folder: /x/build/host/qsa-host gives /x/build.
  // The program must therefore sit exactly one folder below the build folder.
  return std::filesystem::read_symlink("/proc/self/exe").parent_path().parent_path();
}

AlbumSession HostProgram::LogIn() {
  if (m_password.empty()) throw std::runtime_error("no password: give --password-file FILE or set QSA_PASSWORD");
  return AlbumSession(m_central.Get(), m_host, m_serviceUrl, m_login, m_password);
}

std::string HostProgram::PrepareService(bool usesService) {
  const std::string url = usesService ? ServiceAddress() : std::string();
  if (usesService) WriteHostSettings(url, ShowsAlbumPages(m_options));
  // Checked after the write, so a file just made is included; without a service, a file left by an
  // earlier run is still handed over as it stands.
  if (std::filesystem::exists(HostSettingsFile())) m_host.AppInfo().SetSettingsFiles({HostSettingsFile()});
  return url;
}

std::string HostProgram::ServiceAddress() {
  if (const auto given = m_options.Value("service")) {
    if (m_options.tls) throw std::invalid_argument("--tls is for the local service; give an https --service instead");
    return *given;
  }
  // Stored in the member because the local service and the later LogIn must use the same password.
  if (m_password.empty()) m_password = FreshPassword();
  m_localService = std::make_unique<LocalService>(BuildFolder() / "localservice/localservice",
                                                  ComponentRoot().parent_path() / "localservice", m_login, m_password,
                                                  m_options.tls);
  // The component's HTTP engine reads the extra CA file for every request, so it trusts the service from now on.
  if (m_options.tls) setenv(kCaFileVariable, m_localService->Certificate().c_str(), 1);
  return m_localService->Url();
}

}  // namespace qsahost
