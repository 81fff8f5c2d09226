// A host program of its own: loads the component's shared library by its path, finds the exports by name and drives
// them exactly as a host does (host interface, central objects, their interfaces, the class factory, the unload
// check), with nothing but the public headers. "hostexports CASE LIBRARY [LOCALSERVICE]" runs one case in a fresh
// process with a root folder of its own, and answers 0 when every step gave what the host relies on.
#include <stdlib.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <set>
#include <string>

#include "FakeHost.h"
#include "HostCases.h"
#include "HostCheck.h"
#include "orvekqsa/IRkQsa.h"
#include "orvekqsa/IRkQsaFeatures.h"
#include "orvekqsa/IRkQsaServiceInfo.h"
#include "orvekqsa/IRkQsaWebBrowser.h"

namespace hostexports {

namespace {

// The host's interface: it offers no callback, only its references are counted.
class Host : public IUnknown {
 public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
    if (object == nullptr) return kNoInterface;
    *object = iid == IID_IUnknown ? this : nullptr;
    if (*object == nullptr) return kNoInterface;
    AddRef();
    return kOk;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return static_cast<ULONG>(++refs); }
  ULONG STDMETHODCALLTYPE Release() override { return static_cast<ULONG>(--refs); }

  std::atomic<LONG> refs{0};
};

void DriveCentralObject(const Exports& exports) {
  Host host;
  HOST_CHECK(exports.canUnloadNow() == kOk);
  HOST_CHECK(exports.setHost(&host) == kOk);
  HOST_CHECK(host.refs == 1);
  IRkQsa* object = exports.create();
  HOST_CHECK(object != nullptr);
  if (object == nullptr) return;
  HOST_CHECK(host.refs == 0);
  HOST_CHECK(exports.canUnloadNow() == kFalse);

  IRkQsaServiceInfo* services = Query<IRkQsaServiceInfo>(object, IID_IRkQsaServiceInfo);
  HOST_CHECK(services != nullptr);
  DWORD count = 0;
  HOST_CHECK(services != nullptr && services->GetServiceCount(&count) == kOk && count == 6);
  IRkQsaServiceInfo::_TServiceInfo* record = nullptr;
  HOST_CHECK(services != nullptr && services->GetServiceById(4, &record) == kOk && record->m_cbSize == 781);
  IUnknown* first = Query<IUnknown>(object, IID_IUnknown);
  IUnknown* second = Query<IUnknown>(object, IID_IUnknown);
  HOST_CHECK(first != nullptr && first == second);
  IRkQsa_WebBrowser* browser = Query<IRkQsa_WebBrowser>(object, IID_IRkQsa_WebBrowser);
  IRkQsa_WebBrowserEx* browserEx = Query<IRkQsa_WebBrowserEx>(object, IID_IRkQsa_WebBrowserEx);
  HOST_CHECK(browser != nullptr && static_cast<IRkQsa_WebBrowser*>(browserEx) == browser);
  void* none = &none;
  HOST_CHECK(object->QueryInterface(IID_IRkQsaCB_GetProductInfo, &none) == kNoInterface && none == nullptr);
  IRkCustomExportPreset* preset = Query<IRkCustomExportPreset>(object, IID_IRkCustomExportPreset);
  HOST_CHECK(preset != nullptr && preset->Release() == 0);

  // Released in reverse: each part's Release counts down the one object.
  for (IUnknown* part : {static_cast<IUnknown*>(browserEx), static_cast<IUnknown*>(browser), second, first,
                         static_cast<IUnknown*>(services)}) {
    if (part != nullptr) part->Release();
  }
  HOST_CHECK(object->Release() == 0);
  HOST_CHECK(exports.canUnloadNow() == kOk);
}

void DriveClassFactory(const Exports& exports) {
  IClassFactory* factory = nullptr;
  HOST_CHECK(exports.getClassObject(IID_IClassFactory, IID_IClassFactory, reinterpret_cast<void**>(&factory)) == kOk);
  if (factory == nullptr) return;
  HOST_CHECK(factory->LockServer(1) == kOk);
  HOST_CHECK(exports.canUnloadNow() == kFalse);
  IRkQsa* object = nullptr;
  HOST_CHECK(factory->CreateInstance(nullptr, IID_IRkQsa, reinterpret_cast<void**>(&object)) == kOk);
  HOST_CHECK(object != nullptr && object->Release() == 0);
  HOST_CHECK(factory->LockServer(0) == kOk);
  HOST_CHECK(factory->Release() == 0);
  HOST_CHECK(exports.canUnloadNow() == kOk);
  HOST_CHECK(exports.registerServer() == kOk && exports.unregisterServer() == kOk);
}

struct Case {
  const char* name;
  void (*run)(const CaseArguments&);
};

constexpr Case kCases[] = {
    {"exports", RunExports},
    {"defined-exports", RunDefinedExports},
    {"references-reset", RunReferencesReset},
    {"references-kept", RunReferencesKept},
    {"services", RunServices},
    {"log-threads", RunLogThreads},
    {"log-reentrant", RunLogReentrant},
    {"log-blocked", RunLogBlocked},
    {"user-data", RunUserData},
    {"directory", RunDirectory},
    {"logfile", RunLogfile},
    {"planted", RunPlanted},
};

// The C names the library defines as functions, as nm lists its dynamic symbols; C++ names and the names a sanitizer
// build adds are left out. Every name of another kind counts as a failure.
std::set<std::string> DefinedCNames(const std::string& library) {
  std::set<std::string> names;
  const std::string command = "nm -D --defined-only '" + library + "'";
  std::unique_ptr<FILE, int (*)(FILE*)> listing(popen(command.c_str(), "r"), pclose);
  HOST_CHECK(listing != nullptr);
  if (listing == nullptr) return names;
  char line[4096];
  while (std::fgets(line, sizeof line, listing.get()) != nullptr) {
    char kind = 0;
    char name[4000] = {};
    if (std::sscanf(line, "%*s %c %3999s", &kind, name) != 2) continue;
    const std::string text = name;
    if (text.rfind("_Z", 0) == 0 || text.rfind("__asan", 0) == 0 || text.rfind("__odr_asan", 0) == 0 ||
        text.rfind("__ubsan", 0) == 0 || text.rfind("__sancov", 0) == 0) {
      continue;
    }
    if (kind != 'T') std::fprintf(stderr, "%s is no function (%c)\n", name, kind);
    HOST_CHECK(kind == 'T');
    names.insert(text);
  }
  return names;
}

}  // namespace

void RunDefinedExports(const CaseArguments& arguments) {
  const std::set<std::string> expected = {"CreateQSAInstanceW", "DllCanUnloadNow",     "DllGetClassObject",
                                          "DllRegisterServer",  "DllUnregisterServer", "RKSetHost"};
  const std::set<std::string> defined = DefinedCNames(arguments.library);
  for (const std::string& name : defined) {
    if (expected.count(name) == 0) std::fprintf(stderr, "unexpected C export %s\n", name.c_str());
  }
  HOST_CHECK(defined == expected);
}

void RunExports(const CaseArguments& arguments) {
  const HostLibrary library(arguments.library);
  HOST_CHECK(library.IsComplete());
  if (!library.IsComplete()) return;
  DriveCentralObject(library.Functions());
  DriveClassFactory(library.Functions());
}

}  // namespace hostexports

int main(int argc, char** argv) {
  using namespace hostexports;
  const Case* chosen = nullptr;
  for (const Case& c : kCases) {
    if (argc >= 3 && std::strcmp(argv[1], c.name) == 0) chosen = &c;
  }
  if (chosen == nullptr || argc > 4) {
    std::fprintf(stderr, "usage: %s CASE LIBRARY [LOCALSERVICE]\ncases:", argv[0]);
    for (const Case& c : kCases) std::fprintf(stderr, " %s", c.name);
    std::fprintf(stderr, "\n");
    return 2;
  }
  // The library keeps its registry and files below a root of the run's own.
  char root[] = "/tmp/orvek-hostexports-XXXXXX";
  if (mkdtemp(root) == nullptr || setenv("ORVEK_ROOT", root, 1) != 0) return 3;
  std::filesystem::create_directories(DriveC());
  WriteOverrides("");
  chosen->run(CaseArguments{argv[2], argc == 4 ? argv[3] : ""});
  std::error_code ignored;
  std::filesystem::remove_all(root, ignored);
  return g_failures == 0 ? 0 : 1;
}
