#include "platform/mfc/AfxResource.h"

#include <atomic>

#include "platform/system/Module.h"

namespace {

// Null while the component's own module is current.
std::atomic<HINSTANCE> g_resourceModule{nullptr};

}  // namespace

HINSTANCE AfxGetResourceHandle() {
  const HINSTANCE module = g_resourceModule.load();
  return module ? module : AfxGetInstanceHandle();
}

void AfxSetResourceHandle(HINSTANCE module) { g_resourceModule.store(module); }

HINSTANCE AfxGetInstanceHandle() { return platform::ComponentModule(); }
