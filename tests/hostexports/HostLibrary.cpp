/*
 * Loads the component's library with the dynamic loader, resolves its exports into one table, and
 * lays out the folders and settings file of a run. A failed load or lookup is reported on stderr
 * and leaves null entries, which IsComplete turns into one answer. The paths derive from
 * ORVEK_ROOT, read anew on each call, so it must be set before they are used.
 */
#include "HostLibrary.h"

#include <dlfcn.h>
#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <vector>

namespace hostexports {

namespace {

template <class T>
T Find(void* library, const char* name) {
  void* symbol = dlsym(library, name);
  if (symbol == nullptr) std::fprintf(stderr, "no export %s\n", name);
  return reinterpret_cast<T>(symbol);
}

std::string UserName() {
  std::vector<char> strings(16384);
  passwd record{};
  passwd* found = nullptr;
  if (getpwuid_r(geteuid(), &record, strings.data(), strings.size(), &found) == 0 && found != nullptr) {
    // The name points into strings, so it is copied into the returned string before that buffer
    // goes.
    return found->pw_name;
  }
  const char* fromEnvironment = std::getenv("USER");
  return fromEnvironment != nullptr ? fromEnvironment : "";
}

}  // namespace

HostLibrary::HostLibrary(const std::string& path) : m_handle(dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL)) {
  if (m_handle == nullptr) {
    std::fprintf(stderr, "%s\n", dlerror());
    return;
  }
  // The order must match the fields of Exports, since the values are assigned by position.
  m_exports = {Find<PFN_RKSetHost>(m_handle, "RKSetHost"),
               Find<PFN_CreateQSAInstanceW>(m_handle, "CreateQSAInstanceW"),
               Find<PFN_DllGetClassObject>(m_handle, "DllGetClassObject"),
               Find<PFN_DllCanUnloadNow>(m_handle, "DllCanUnloadNow"),
               Find<PFN_DllRegisterServer>(m_handle, "DllRegisterServer"),
               Find<PFN_DllRegisterServer>(m_handle, "DllUnregisterServer")};
}

HostLibrary::~HostLibrary() {
  if (m_handle != nullptr) dlclose(m_handle);
}

bool HostLibrary::IsComplete() const {
  return m_handle != nullptr && m_exports.setHost && m_exports.create && m_exports.getClassObject &&
         m_exports.canUnloadNow && m_exports.registerServer && m_exports.unregisterServer;
}

std::filesystem::path RunRoot() {
  const char* root = std::getenv("ORVEK_ROOT");
  return root != nullptr ? root : "";
}

std::filesystem::path DriveC() { return RunRoot() / "drive_c"; }

std::u16string WindowsName(const std::filesystem::path& linuxPath) {
  const std::string relative = linuxPath.lexically_relative(DriveC()).string();
  std::u16string name = u"C:\\";
  // With drive_c/a/b.txt below the root, this gives C:\a\b.txt. The cast through unsigned char
  // keeps bytes above 0x7F from being sign-extended.
  for (char c : relative) name += c == '/' ? u'\\' : static_cast<char16_t>(static_cast<unsigned char>(c));
  return name;
}

void WriteOverrides(const std::string& lines) {
  // The user-data settings file of a host is named after its program.
  const std::filesystem::path folder = DriveC() / "users" / UserName() / "AppData/Roaming/Orvek/UserData";
  std::filesystem::create_directories(folder);
  // Truncating makes each call replace the settings of the one before.
  std::ofstream out(folder / (std::string(program_invocation_short_name) + ".ini"), std::ios::trunc);
  // No case reaches past the loopback: unless a case names its own, the connectivity probe and the service API's
  // start address point at a port where nothing listens.
  out << "[orvekqsa-overrides]\n" << lines;
  for (const char* fallback :
       {"Internet_Settings*ping_url=http://127.0.0.1:1/", "userdata*starturl=http://127.0.0.1:1/"}) {
    const std::string text = fallback;
    // The search includes the equals sign: empty lines get both defaults, while a case naming
    // userdata*starturl= keeps its own. Given lines must end in a newline, or a default would join
    // the last one.
    if (lines.find(text.substr(0, text.find('=') + 1)) == std::string::npos) out << text << "\n";
  }
}

}  // namespace hostexports
