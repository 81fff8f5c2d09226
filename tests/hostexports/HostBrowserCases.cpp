// A host program that asks the component, loaded with dlopen, for a browser window in a window of its own and
// drives it through IRkQsa_WebBrowserEx: the services start page it shows, the names and sizes of the answers its
// MIME filter catches and the transfer texts on the host's clock. It links the platform library for what a host
// gets from its system (its window, its message loop, the clock a test moves). "hostbrowser CASE LIBRARY" runs one
// case in a fresh process with a root folder of its own and answers 0 when every step gave what the host relies on.
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "HostBrowser.h"
#include "HostLibrary.h"
#include "orvekqsa/IRkQsaWebBrowser.h"
#include "platform/ui/WindowTypes.h"
#include "support/HttpTestServer.h"

namespace hostexports {

namespace {

// No blank page before each page: the host's calls show only the pages it asked for.
constexpr DWORD kNoBlankFirst = 0x4;
constexpr HRESULT kNotImplemented = static_cast<HRESULT>(0x80004001u);

// Runs body with the browser interface of a central object whose browser window the host made in a window of its
// own; the browser window goes with DestroyBrowser, and the object lets the host go with its last release.
template <class Body>
void WithHostBrowser(const CaseArguments& arguments, Body body) {
  BrowserHost host;
  const ParentWindow parent;
  WithCentralPart<IRkQsa_WebBrowserEx>(
      arguments, IID_IRkQsa_WebBrowserEx, "IRkQsa_WebBrowserEx", [&](IRkQsa_WebBrowserEx* browser, IRkQsa* object) {
        const RECT rect{0, 0, 600, 400};
        HOST_CHECK(browser->CreateBrowser(host.Unknown(), parent.Handle(), &rect, u"hostbrowser", kNoBlankFirst) ==
                   kOk);
        HOST_CHECK(host.CallsOf("Create") == std::vector<std::string>{"Create"});
        body(browser, object, host);
        HOST_CHECK(browser->DestroyBrowser() == kOk);
        HOST_CHECK(host.Saw("Destroy", ""));
      });
  HOST_CHECK(host.refs == 0);
}

std::string LastError(IRkQsa* object) {
  WCHAR text[1024] = {};
  DWORD length = 1024;
  return object->QSA_GetLastError(text, &length) == kOk ? Utf8(text) : "";
}

void RunBrowserPage(const CaseArguments& arguments) {
  const std::filesystem::path services = DriveC() / "services";
  std::filesystem::create_directories(services);
  std::ofstream(services / "welcome.htm") << "<html><body>welcome</body></html>";
  std::ofstream(DriveC() / "outside.htm") << "<html><body>outside</body></html>";
  WriteOverrides("rkserv*directory=" + Narrow(WindowsName(services)) + "\n");
  testsupport::HttpTestServer server;
  server.Get("/page", [](const httplib::Request&, httplib::Response& response) {
    response.set_content("<html><body>page</body></html>", "text/html");
  });
  WithHostBrowser(arguments, [&](IRkQsa_WebBrowserEx* browser, IRkQsa* object, BrowserHost& host) {
    HOST_CHECK(browser->ShowServicesPage(nullptr) == kInvalidArgument);
    HOST_CHECK(browser->ShowServicesPage(u"") == kFail);
    HOST_CHECK(LastError(object).rfind("Die Services-Informationsdatei (services.ini)", 0) == 0);
    for (const char* name : {"../outside.htm", "..\\outside.htm", "C:\\outside.htm", "sub/welcome.htm", "x.exe"}) {
      std::ofstream(services / "services.ini") << "[version]\nstart=" << name << "\n";
      HOST_CHECK(browser->ShowServicesPage(u"") == kFail);
      HOST_CHECK(LastError(object).rfind("Die Startseite konnte nicht gefunden werden.", 0) == 0);
    }
    HOST_CHECK(host.CallsOf("BeforeNavigate").empty());
    std::ofstream(services / "services.ini") << "[version]\nstart=welcome.htm\n";
    HOST_CHECK(browser->ShowServicesPage(u"") == kOk);
    HOST_CHECK(PumpUntil([&] { return host.Saw("NavigateComplete", "welcome.htm"); }));
    const std::u16string page = server.WideUrl("/page");
    HOST_CHECK(browser->ShowServicesPage(page.c_str()) == kOk);
    HOST_CHECK(PumpUntil([&] { return host.Saw("NavigateComplete", server.Url("/page")); }));
    HOST_CHECK(host.Saw("Secure", "0"));
  });
}

struct Case {
  const char* name;
  void (*run)(const CaseArguments&);
};

constexpr Case kCases[] = {
    {"browser-page", RunBrowserPage},
};

}  // namespace

}  // namespace hostexports

int main(int argc, char** argv) {
  using namespace hostexports;
  const Case* chosen = nullptr;
  for (const Case& c : kCases) {
    if (argc == 3 && std::strcmp(argv[1], c.name) == 0) chosen = &c;
  }
  if (chosen == nullptr) {
    std::fprintf(stderr, "usage: %s CASE LIBRARY\ncases:", argv[0]);
    for (const Case& c : kCases) std::fprintf(stderr, " %s", c.name);
    std::fprintf(stderr, "\n");
    return 2;
  }
  char root[] = "/tmp/orvek-hostbrowser-XXXXXX";
  if (mkdtemp(root) == nullptr || setenv("ORVEK_ROOT", root, 1) != 0) return 3;
  std::filesystem::create_directories(DriveC());
  WriteOverrides("");
  chosen->run(CaseArguments{argv[2], ""});
  std::error_code ignored;
  std::filesystem::remove_all(root, ignored);
  return g_failures == 0 ? 0 : 1;
}
