// The component's shared library as the host holds it: loaded with dlopen from beside the program's build, its
// exports found by name, unloaded when the host is done.
#pragma once

#include <memory>
#include <string>

#include "orvekqsa/OrvekMessageBoxes.h"
#include "orvekqsa/OrvekQsaExports.h"

namespace qsahost {

class ComponentLibrary {
 public:
  // Throws std::runtime_error with dlopen's reason when the library or one of its exports is missing. Every message
  // box of the component goes to boxes, with context, from the moment the library is loaded; context must outlive
  // the library.
  ComponentLibrary(const std::string& path, PFN_OrvekMessageBoxResponder boxes, void* context);

  // Hands the host interface to the next central object and creates it; throws when it cannot be made.
  IRkQsa* CreateCentralObject(IUnknown* host) const;

 private:
  std::unique_ptr<void, int (*)(void*)> m_handle;
  PFN_RKSetHost m_setHost;
  PFN_CreateQSAInstanceW m_create;
};

}  // namespace qsahost
