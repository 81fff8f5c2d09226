// The shared library's static objects, built at load in the order the component relies on and destroyed at unload
// in the reverse order, and the application object's start and end, run as a Windows library's entry point runs
// them: start once every static object is built, end before the first is destroyed.
//
// Order: the string pools and the component's resource table (init priority 101, in their own units: every string
// and every resource load below needs them), then the objects of this unit (priority 102, in the order written),
// then the remaining globals of the component's units (default priority).
#include "platform/mfc/CArray.h"
#include "platform/mfc/CList.h"
#include "platform/mfc/CSyncObject.h"
#include "platform/types/BaseTypes.h"
#include "qsa/core/BasicLogLogOutByCallback.h"
#include "qsa/core/OrvekQsaApp.h"
#include "qsa/core/UdpInfo.h"
#include "rklog4cplus/RkLog4CPlus.h"

class CRkQsa2;

namespace {

// Runs the application object's start-up when it is built and its exit when it is destroyed; a start-up that
// fails is ended at once, as the class library ends a library whose start-up fails.
class LibraryEntry {
 public:
  explicit LibraryEntry(CWinApp& app) : m_app(app), m_started(app.InitInstance() != FALSE) {
    if (!m_started) m_app.ExitInstance();
  }
  ~LibraryEntry() {
    if (m_started) m_app.ExitInstance();
  }
  LibraryEntry(const LibraryEntry&) = delete;
  LibraryEntry& operator=(const LibraryEntry&) = delete;

 private:
  CWinApp& m_app;
  const bool m_started;
};

// Builds the mobile-sync state where the load order puts it.
struct UdpInfoInitializer {
  UdpInfoInitializer() { InitUdpInfo(); }
};

}  // namespace

// The application object: settings store, logger (its ring buffer records from here on) and keyboard hook.
COrvekQsaApp theApp __attribute__((init_priority(102)));
// The central object's host log output; built without code, its destruction is registered here.
C_BasicLog_LogOutByCallback g_hostLogOutput __attribute__((init_priority(102)));
// Guards g_centralObjects.
CCriticalSection g_centralObjectsLock __attribute__((init_priority(102)));
// The live central objects.
CList<CRkQsa2*, CRkQsa2*> g_centralObjects __attribute__((init_priority(102)))(10);
// The music shop's windows and their in-place active objects, used by its keyboard hook.
CArray<HWND, HWND> g_musicShopWindows __attribute__((init_priority(102)));
CPtrArray g_musicShopActiveObjects __attribute__((init_priority(102)));

namespace {

const UdpInfoInitializer g_udpInfoInitializer __attribute__((init_priority(102)));
// log4cplus is shut down at unload before the application object and its log go.
const rklog4cplus::RkLog4CPlus g_log4cplus __attribute__((init_priority(102)));
const LibraryEntry g_libraryEntry __attribute__((init_priority(102)))(theApp);

}  // namespace
