// The shared library's static objects, built at load in the order the component relies on and destroyed at unload
// in the reverse order, and the application object's start and end, run as a Windows library's entry point runs
// them: start once the objects are built, end before the first of them is destroyed.
//
// Order: the string pools, the formatting scratch texts and the component's resource table (init priority 101, in
// their own units: every string and every resource load below needs them), then the objects of this unit
// (priority 102, in the order written; the last starts the application object), then the remaining globals of the
// component's units (default priority). The start-up thus runs before those initialisers: a global that the
// start-up may reach has to be constant-initialised or built on first use, as the list of live central objects
// and its lock are (qsa/core/RkQsaLiveObjects.cpp).
#include "platform/mfc/CArray.h"
#include "platform/mfc/CSyncObject.h"
#include "platform/types/BaseTypes.h"
#include "qsa/core/BasicLogLogOutByCallback.h"
#include "qsa/core/OrvekQsaApp.h"
#include "qsa/core/UdpInfo.h"
#include "rklog4cplus/RkLog4CPlus.h"

namespace {

class LibraryEntry;

// The entry that still has to end the application object; plain, so that it can be read once the static objects
// are gone.
constinit const LibraryEntry* g_pendingExit = nullptr;

// Runs the application object's start-up when it is built and its exit once, at the unload or when it is
// destroyed, whichever comes first; a start-up that fails is ended at once, as the class library ends a library
// whose start-up fails.
class LibraryEntry {
 public:
  explicit LibraryEntry(CWinApp& app) : m_app(app) {
    if (m_app.InitInstance()) {
      g_pendingExit = this;
    } else {
      m_app.ExitInstance();
    }
  }
  ~LibraryEntry() { Exit(); }
  LibraryEntry(const LibraryEntry&) = delete;
  LibraryEntry& operator=(const LibraryEntry&) = delete;

  void Exit() const {
    if (g_pendingExit != this) return;
    g_pendingExit = nullptr;
    m_app.ExitInstance();
    // The host log output's delivery thread calls into the host; it ends here, while the host still stands.
    C_BasicLog_LogOutByCallback::Instance().Stop();
  }

 private:
  CWinApp& m_app;
};

// Builds the mobile-sync state where the load order puts it.
struct UdpInfoInitializer {
  UdpInfoInitializer() { InitUdpInfo(); }
};

}  // namespace

// The application object: settings store, logger (its ring buffer records from here on) and keyboard hook.
COrvekQsaApp theApp __attribute__((init_priority(102)));
// The music shop's windows and their in-place active objects, used by its keyboard hook.
CArray<HWND, HWND> g_musicShopWindows __attribute__((init_priority(102)));
CPtrArray g_musicShopActiveObjects __attribute__((init_priority(102)));

namespace {

const UdpInfoInitializer g_udpInfoInitializer __attribute__((init_priority(102)));
// log4cplus is shut down at unload before the application object and its log go.
const rklog4cplus::RkLog4CPlus g_log4cplus __attribute__((init_priority(102)));
const LibraryEntry g_libraryEntry __attribute__((init_priority(102)))(theApp);

// The unload runs the library's finalisers before any static object's destructor, so the application object ends
// here, with every global of the library still standing, as on Windows. At the process's exit the destructors run
// first, and g_libraryEntry has ended it already.
__attribute__((destructor)) void EndLibrary() {
  if (g_pendingExit != nullptr) g_pendingExit->Exit();
}

}  // namespace
