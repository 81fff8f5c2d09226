// The component's library as the host program loads it: the exports found by name, the run's own root folder with
// the host's settings file, and the Windows names of the files below that root that the host hands over.
#pragma once

#include <filesystem>
#include <string>

#include "HostCheck.h"
#include "orvekqsa/ClassFactory.h"
#include "orvekqsa/IRkQsa.h"
#include "orvekqsa/IRkUserData.h"
#include "orvekqsa/OrvekQsaExports.h"

namespace hostexports {

struct Exports {
  PFN_RKSetHost setHost = nullptr;
  PFN_CreateQSAInstanceW create = nullptr;
  PFN_DllGetClassObject getClassObject = nullptr;
  PFN_DllCanUnloadNow canUnloadNow = nullptr;
  PFN_DllRegisterServer registerServer = nullptr;
  PFN_DllRegisterServer unregisterServer = nullptr;
};

// The library loaded from its path until the object goes; every export is looked up at once.
class HostLibrary {
 public:
  explicit HostLibrary(const std::string& path);
  ~HostLibrary();
  HostLibrary(const HostLibrary&) = delete;
  HostLibrary& operator=(const HostLibrary&) = delete;

  // Loaded, with every export found.
  bool IsComplete() const;
  const Exports& Functions() const { return m_exports; }

 private:
  void* m_handle = nullptr;
  Exports m_exports;
};

// The arguments of one case: the library's path and, for the cases that need it, the local service program.
struct CaseArguments {
  std::string library;
  std::string localService;
};

// Loads the library, makes one central object and runs body with its part T (asked by iid) and the object; the
// part is released after the body, and the object must go with the last reference.
template <class T, class Body>
void WithCentralPart(const CaseArguments& arguments, REFIID iid, const char* partName, Body body) {
  const HostLibrary library(arguments.library);
  HOST_CHECK(library.IsComplete());
  if (!library.IsComplete()) return;
  IRkQsa* object = library.Functions().create();
  HOST_CHECK(object != nullptr);
  if (object == nullptr) return;
  if (T* part = Query<T>(object, iid)) {
    body(part, object);
    part->Release();
  } else {
    std::fprintf(stderr, "the object offers no %s\n", partName);
    ++g_failures;
  }
  HOST_CHECK(object->Release() == 0);
}

// Runs body with the user data of a central object of a freshly loaded library.
template <class Body>
void WithUserData(const CaseArguments& arguments, Body body) {
  WithCentralPart<IRkUserData>(arguments, IID_IRkUserData, "IRkUserData",
                               [&](IRkUserData* userData, IRkQsa*) { body(userData); });
}

// The run's root folder ($ORVEK_ROOT), made by main and removed after the case.
std::filesystem::path RunRoot();
// The Linux folder of drive C: below the run's root.
std::filesystem::path DriveC();
// The Windows name of a file below drive C:.
std::u16string WindowsName(const std::filesystem::path& linuxPath);
// Writes the host program's settings file with the given lines in the component's override section
// ("section*key=value" each) and the run's defaults for the names they leave out; the component reads it when its
// first object is made.
void WriteOverrides(const std::string& lines);

}  // namespace hostexports
