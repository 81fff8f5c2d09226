// A host program of its own: loads the component's shared library by its path, finds the exports by name and drives
// them exactly as a host does (host interface, central objects, their interfaces, the class factory, the unload
// check), with nothing but the public headers. It answers 0 when every step gave what the host relies on.
#include <dlfcn.h>
#include <stdlib.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <string>

#include "orvekqsa/ClassFactory.h"
#include "orvekqsa/IRkQsa.h"
#include "orvekqsa/IRkQsaFeatures.h"
#include "orvekqsa/IRkQsaHostCallbacks.h"
#include "orvekqsa/IRkQsaServiceInfo.h"
#include "orvekqsa/IRkQsaWebBrowser.h"
#include "orvekqsa/OrvekQsaExports.h"

namespace {

constexpr HRESULT kOk = 0;
constexpr HRESULT kFalse = 1;
constexpr HRESULT kNoInterface = static_cast<HRESULT>(0x80004002u);

int g_failures = 0;

#define HOST_CHECK(condition)                                             \
  do {                                                                    \
    if (!(condition)) {                                                   \
      std::fprintf(stderr, "line %d: %s failed\n", __LINE__, #condition); \
      ++g_failures;                                                       \
    }                                                                     \
  } while (false)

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

struct Exports {
  PFN_RKSetHost setHost;
  PFN_CreateQSAInstanceW create;
  PFN_DllGetClassObject getClassObject;
  PFN_DllCanUnloadNow canUnloadNow;
  PFN_DllRegisterServer registerServer;
  PFN_DllRegisterServer unregisterServer;
};

template <class T>
T Find(void* library, const char* name) {
  void* symbol = dlsym(library, name);
  if (symbol == nullptr) std::fprintf(stderr, "no export %s\n", name);
  return reinterpret_cast<T>(symbol);
}

template <class T>
T* Query(IUnknown* object, REFIID iid) {
  void* part = nullptr;
  return object->QueryInterface(iid, &part) == kOk ? static_cast<T*>(part) : nullptr;
}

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

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s LIBRARY\n", argv[0]);
    return 2;
  }
  // The library keeps its registry and files below a root of the run's own.
  char root[] = "/tmp/orvek-hostexports-XXXXXX";
  if (mkdtemp(root) == nullptr || setenv("ORVEK_ROOT", root, 1) != 0) return 3;
  void* library = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) {
    std::fprintf(stderr, "%s\n", dlerror());
    return 4;
  }
  const Exports exports = {Find<PFN_RKSetHost>(library, "RKSetHost"),
                           Find<PFN_CreateQSAInstanceW>(library, "CreateQSAInstanceW"),
                           Find<PFN_DllGetClassObject>(library, "DllGetClassObject"),
                           Find<PFN_DllCanUnloadNow>(library, "DllCanUnloadNow"),
                           Find<PFN_DllRegisterServer>(library, "DllRegisterServer"),
                           Find<PFN_DllRegisterServer>(library, "DllUnregisterServer")};
  if (exports.setHost && exports.create && exports.getClassObject && exports.canUnloadNow && exports.registerServer &&
      exports.unregisterServer) {
    DriveCentralObject(exports);
    DriveClassFactory(exports);
  } else {
    ++g_failures;
  }
  dlclose(library);
  std::error_code ignored;
  std::filesystem::remove_all(root, ignored);
  return g_failures == 0 ? 0 : 1;
}
