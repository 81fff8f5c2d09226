// The service directory as a host gets it: fetched from the real local service program on the loopback, then served
// from the cache in the registry profile while the service is gone (no request can be answered any more), also by
// an object of a library loaded anew; an alias never fetched, or the same alias for a host of another language,
// cannot be served without the service.
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "FakeHost.h"
#include "HostCases.h"
#include "HostCheck.h"
#include "orvekqsa/IRkQsa.h"
#include "orvekqsa/IRkUserData.h"

extern char** environ;

namespace hostexports {

namespace {

// Service ids with a directory of their own, fetched from the service API.
constexpr DWORD kDirectJumpService = 3;
constexpr DWORD kOtherDirectJumpService = 4;

// The local service program on 127.0.0.1, port 0, with a data folder below the run's root, until Stop or the end.
class LocalServiceProcess {
 public:
  explicit LocalServiceProcess(const std::string& program) {
    const std::string data = (RunRoot() / "localservice").string();
    std::filesystem::create_directories(data);
    int fds[2];
    if (pipe(fds) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    posix_spawn_file_actions_addclose(&actions, fds[1]);
    std::vector<char*> argv = {
        const_cast<char*>(program.c_str()), const_cast<char*>("--data"), const_cast<char*>(data.c_str()),
        const_cast<char*>("--port"),        const_cast<char*>("0"),      nullptr};
    if (posix_spawn(&m_pid, program.c_str(), &actions, nullptr, argv.data(), environ) != 0) m_pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    // The service prints its address once it listens: that line is the handshake.
    std::unique_ptr<FILE, int (*)(FILE*)> out(fdopen(fds[0], "r"), std::fclose);
    char line[256] = {};
    if (m_pid > 0 && out && std::fgets(line, sizeof line, out.get()) != nullptr) m_address = line;
    while (!m_address.empty() && (m_address.back() == '\n' || m_address.back() == '\r')) m_address.pop_back();
  }
  ~LocalServiceProcess() { Stop(); }
  LocalServiceProcess(const LocalServiceProcess&) = delete;
  LocalServiceProcess& operator=(const LocalServiceProcess&) = delete;

  // Scheme, host and port, without the path of the album interface; empty when the service did not start.
  std::string Root() const {
    const size_t path = m_address.rfind("/xml");
    return m_address.rfind("http://127.0.0.1:", 0) == 0 && path != std::string::npos ? m_address.substr(0, path) : "";
  }

  void Stop() {
    if (m_pid <= 0) return;
    kill(m_pid, SIGTERM);
    int status = 0;
    waitpid(m_pid, &status, 0);
    m_pid = -1;
  }

 private:
  pid_t m_pid = -1;
  std::string m_address;
};

struct DirectoryTexts {
  HRESULT result;
  std::u16string serviceUrl, registerUrl, windowTitle;
};

DirectoryTexts Read(IRkUserData* userData, CountingHost& host, DWORD id) {
  WCHAR alias[64] = {};
  HOST_CHECK(userData->GetServiceAlias(id, alias, 64) == kOk);
  TServiceUrls urls{};
  urls.cbSize = sizeof urls;
  const HRESULT result = userData->GetServiceURL(&host, &urls, alias);
  return {result, FieldText(urls.serviceUrl, sizeof urls.serviceUrl),
          FieldText(urls.registerUrl, sizeof urls.registerUrl), FieldText(urls.windowTitle, sizeof urls.windowTitle)};
}

std::u16string Wide(const std::string& text) { return std::u16string(text.begin(), text.end()); }

bool SameTexts(const DirectoryTexts& a, const DirectoryTexts& b) {
  return a.result == b.result && a.serviceUrl == b.serviceUrl && a.registerUrl == b.registerUrl &&
         a.windowTitle == b.windowTitle;
}

}  // namespace

void RunDirectory(const CaseArguments& arguments) {
  LocalServiceProcess service(arguments.localService);
  const std::string root = service.Root();
  HOST_CHECK(!root.empty());
  if (root.empty()) return;
  WriteOverrides("Internet_Settings*ping_url=" + root + "/\nuserdata*starturl=" + root +
                 "/user/client_redirects/service_api/extservices.php\n");
  // The user data keeps the last host it was handed until its object goes: every host outlives the objects.
  CountingHost host, otherLanguage, otherMandator;
  otherLanguage.languages.languageIds = {0x040C};
  otherMandator.product.productName = u"prod*alpha#shop";
  DirectoryTexts fetched{};
  WCHAR alias[64] = {};
  WithUserData(arguments, [&](IRkUserData* userData) {
    userData->GetServiceAlias(kDirectJumpService, alias, 64);
    fetched = Read(userData, host, kDirectJumpService);
    HOST_CHECK(fetched.result == kOk);
    HOST_CHECK(fetched.windowTitle == u"Local " + std::u16string(alias));
    HOST_CHECK(fetched.registerUrl == Wide(root) + u"/pages/" + alias + u"/register");
    HOST_CHECK(fetched.serviceUrl.rfind(Wide(root) + u"/pages/" + alias + u"/jump", 0) == 0);
    // Gone: whatever is read now cannot have been asked of it.
    service.Stop();
    HOST_CHECK(SameTexts(Read(userData, host, kDirectJumpService), fetched));
    HOST_CHECK(Read(userData, host, kOtherDirectJumpService).result != kOk);
    // The cache is kept per language: a host whose first language is another finds nothing cached.
    HOST_CHECK(Read(userData, otherLanguage, kDirectJumpService).result != kOk);
    // This service's entries are its own whatever the host's mandator.
    HOST_CHECK(SameTexts(Read(userData, otherMandator, kDirectJumpService), fetched));
  });
  // The cache lives in the registry profile, not in the object or the loaded library.
  WithUserData(arguments, [&](IRkUserData* userData) {
    HOST_CHECK(SameTexts(Read(userData, host, kDirectJumpService), fetched));
  });
  HOST_CHECK(host.Balanced() && otherLanguage.Balanced() && otherMandator.Balanced());
}

}  // namespace hostexports
