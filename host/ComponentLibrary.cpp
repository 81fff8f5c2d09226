/*
 * Loads the component's library, looks up its exports by name and calls them through typed
 * function pointers. The handle is opened first, since the lookups need it, and its owner unloads
 * the library again if one of them throws.
 */
#include "ComponentLibrary.h"

#include <dlfcn.h>

#include <stdexcept>

#include "HostResult.h"

namespace qsahost {

namespace {

template <class T>
T Find(void* handle, const char* name) {
  void* symbol = dlsym(handle, name);
  if (symbol == nullptr) throw std::runtime_error(std::string("the component library has no export ") + name);
  return reinterpret_cast<T>(symbol);
}

void* Open(const std::string& path) {
  // RTLD_NOW resolves undefined functions here, so an unresolved one fails at load rather than at
  // a later call.
  void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) throw std::runtime_error(std::string("cannot load the component library: ") + dlerror());
  return handle;
}

}  // namespace

// The responder's export belongs to the platform library the component brings along; the component's handle finds
// it among the library's dependencies.
ComponentLibrary::ComponentLibrary(const std::string& path, PFN_OrvekMessageBoxResponder boxes, void* context)
    : m_handle(Open(path), dlclose),
      m_setHost(Find<PFN_RKSetHost>(m_handle.get(), "RKSetHost")),
      m_create(Find<PFN_CreateQSAInstanceW>(m_handle.get(), "CreateQSAInstanceW")) {
  Find<PFN_OrvekSetMessageBoxResponder>(m_handle.get(), "OrvekSetMessageBoxResponder")(boxes, context);
}

IRkQsa* ComponentLibrary::CreateCentralObject(IUnknown* host) const {
  // The create export takes no arguments, so the host has to be set before it.
  CheckResult(m_setHost(host), "handing over the host interface");
  IRkQsa* object = m_create();
  if (object == nullptr) throw std::runtime_error("the component made no central object");
  return object;
}

}  // namespace qsahost
