// A host program that asks the component, loaded with dlopen, for a browser window in a window of its own and
// drives it through IRkQsa_WebBrowserEx: the services start page it shows, the names and sizes of the answers its
// MIME filter catches, the window's control called through the public interfaces and the transfer texts on the
// host's clock. It links the platform library for what a host gets from its system (its window, its message loop,
// the automation strings, the clock a test moves). "hostbrowser CASE LIBRARY" runs one
// case in a fresh process with a root folder of its own and answers 0 when every step gave what the host relies on.
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>

#include "HostBrowser.h"
#include "HostLibrary.h"
#include "orvekqsa/IRkQsaWebBrowser.h"
#include "orvekqsa/Variant.h"
#include "orvekqsa/WebBrowser.h"
#include "platform/com/Bstr.h"
#include "platform/kernel/Clock.h"
#include "platform/ui/WindowTypes.h"
#include "support/HttpTestServer.h"

namespace hostexports {

namespace {

// No blank page before each page: the host's calls show only the pages it asked for.
constexpr DWORD kNoBlankFirst = 0x4;
// The first part of the status case's answer (the XML declaration, the opening tag, filler); one byte follows.
constexpr size_t kFirstPartBytes = 2047;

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

// The address the control shows, asked of the control itself.
std::string ShownAddress(IWebBrowser2* control) {
  BSTR url = nullptr;
  if (control->get_LocationURL(&url) != kOk) return "";
  const std::string text = Utf8(url);
  SysFreeString(url);
  return text;
}

bool PageComplete(IWebBrowser2* control) {
  READYSTATE state = READYSTATE_UNINITIALIZED;
  VARIANT_BOOL busy = VARIANT_TRUE;
  return control->get_ReadyState(&state) == kOk && state == READYSTATE_COMPLETE && control->get_Busy(&busy) == kOk &&
         busy == VARIANT_FALSE;
}

void RunBrowserPage(const CaseArguments& arguments) {
  const std::filesystem::path services = DriveC() / "services";
  std::filesystem::create_directories(services);
  std::ofstream(services / "welcome.htm") << "<html><body>welcome</body></html>";
  std::ofstream(DriveC() / "outside.htm") << "<html><body>outside</body></html>";
  WriteOverrides("rkserv*directory=" + Narrow(WindowsName(services)) + "\n");
  testsupport::HttpTestServer server;
  for (const char* path : {"/page", "/other"}) {
    server.Get(path, [](const httplib::Request&, httplib::Response& response) {
      response.set_content("<html><body>page</body></html>", "text/html");
    });
  }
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
    // The host navigates the control itself with an address of its own making; the window's events report it.
    HOST_CHECK(host.control != nullptr);
    HOST_CHECK(PumpUntil([&] { return PageComplete(host.control); }));
    HOST_CHECK(ShownAddress(host.control) == server.Url("/page"));
    const std::u16string other = server.WideUrl("/other");
    VARIANT address{};
    address.vt = VT_BSTR;
    address.bstrVal = SysAllocString(other.c_str());
    HOST_CHECK(host.control->Navigate2(&address, nullptr, nullptr, nullptr, nullptr) == kOk);
    SysFreeString(address.bstrVal);
    HOST_CHECK(PumpUntil([&] { return host.Saw("NavigateComplete", server.Url("/other")); }));
    HOST_CHECK(host.Saw("BeforeNavigate", server.Url("/other")));
    HOST_CHECK(PumpUntil([&] { return PageComplete(host.control); }));
    HOST_CHECK(ShownAddress(host.control) == server.Url("/other"));
  });
}

// The XML answer of /get, whatever its query.
constexpr char kAnswer[] = "<?xml version=\"1.0\"?><result>caught</result>";

// Asks for each address in the host's browser window with the default MIME filter and checks the name and size
// the host is told: through QSA_OnResponseStart while it offers its MIME events, else with the bytes through QSA_OnData
// below the page the host showed.
void RunBrowserNames(const CaseArguments& arguments) {
  testsupport::HttpTestServer server;
  server.Get("/page", [](const httplib::Request&, httplib::Response& response) {
    response.set_content("<html><body>page</body></html>", "text/html");
  });
  server.Get("/get",
             [](const httplib::Request&, httplib::Response& response) { response.set_content(kAnswer, "text/xml"); });
  struct NameCase {
    const char* query;
    const char* started;
    const char* data;
  };
  const NameCase cases[] = {
      {"?fName=answer.xml&fSize=1234", "answer.xml 1234", "answer.xml"},
      {"?fName=../../etc/answer.xml&fSize=77", "..-..-etc-answer.xml 77", "..-..-etc-answer.xml"},
      {"?fName=..\\..\\answer.xml", "answer.xml 0", "answer.xml"},
      {"?fName=..&fSize=12kb", "Temp.tmp 12", "Temp.tmp"},
      {"?fSize=-5", "get 0", "get"},
  };
  WithHostBrowser(arguments, [&](IRkQsa_WebBrowserEx* browser, IRkQsa*, BrowserHost& host) {
    const std::u16string page = server.WideUrl("/page");
    HOST_CHECK(browser->ShowServicesPage(page.c_str()) == kOk);
    HOST_CHECK(PumpUntil([&] { return host.Saw("NavigateComplete", server.Url("/page")); }));
    HOST_CHECK(browser->RegisterDefaultMimeFilter() == kOk);
    for (const bool mime : {true, false}) {
      host.offersMime = mime;
      for (const NameCase& c : cases) {
        host.calls.clear();
        const std::u16string address = server.WideUrl(std::string("/get") + c.query);
        HOST_CHECK(browser->ShowServicesPage(address.c_str()) == kOk);
        const std::string expected =
            mime ? std::string("ResponseStart ") + c.started : "Data " + server.Url("/page/") + c.data + " " + kAnswer;
        const bool seen = PumpUntil([&] { return host.Saw(mime ? "ResponseStart" : "Data", expected); });
        if (!seen) std::fprintf(stderr, "%s: no '%s'\n", c.query, expected.c_str());
        HOST_CHECK(seen);
        HOST_CHECK(PumpUntil([&] { return host.Saw("NavigateComplete", server.Url("/page")); }));
      }
    }
    HOST_CHECK(browser->UnregisterMimeFilter() == kOk);
    HOST_CHECK(browser->UnregisterMimeFilter() == kFail);
  });
}

// The answer comes in two parts. The host's browser waits for the second inside the component, so the host moves
// its clock and lets the server go on from the callback that brings the first part's last chunk; the second part's
// progress then shows the transfer text and share of the host's clock.
void RunBrowserStatus(const CaseArguments& arguments) {
  std::mutex lock;
  std::condition_variable moved;
  bool sendRest = false;
  testsupport::HttpTestServer server;
  server.Get("/page", [](const httplib::Request&, httplib::Response& response) {
    response.set_content("<html><body>page</body></html>", "text/html");
  });
  server.Get("/big", [&](const httplib::Request&, httplib::Response& response) {
    response.set_chunked_content_provider("text/xml", [&](size_t offset, httplib::DataSink& sink) {
      if (offset == 0) {
        const std::string first = "<?xml version=\"1.0\"?><big>" + std::string(kFirstPartBytes - 26, 'x');
        return sink.write(first.data(), first.size());
      }
      std::unique_lock<std::mutex> hold(lock);
      moved.wait(hold, [&] { return sendRest; });
      sink.write(">", 1);
      sink.done();
      return true;
    });
  });
  platform::TestClock clock(SYSTEMTIME{2026, 12, 0, 27, 10, 0, 0, 0}, 5000000);
  WithHostBrowser(arguments, [&](IRkQsa_WebBrowserEx* browser, IRkQsa*, BrowserHost& host) {
    const std::u16string page = server.WideUrl("/page");
    HOST_CHECK(browser->ShowServicesPage(page.c_str()) == kOk);
    HOST_CHECK(PumpUntil([&] { return host.Saw("NavigateComplete", server.Url("/page")); }));
    HOST_CHECK(browser->RegisterDefaultMimeFilter() == kOk);
    host.calls.clear();
    bool released = false;
    host.onChunk = [&] {
      if (released || host.chunkBytes < static_cast<INT64>(kFirstPartBytes)) return;
      HOST_CHECK(host.Saw("OpenStatus", "100"));
      HOST_CHECK(host.CallsOf("SetAddInfo").empty());
      released = true;
      clock.Advance(2000);
      {
        std::lock_guard<std::mutex> hold(lock);
        sendRest = true;
      }
      moved.notify_all();
    };
    const std::u16string address = server.WideUrl("/big?fName=big.xml&fSize=4096");
    HOST_CHECK(browser->ShowServicesPage(address.c_str()) == kOk);
    HOST_CHECK(PumpUntil([&] { return host.Saw("CloseStatus", ""); }));
    HOST_CHECK(released);
    const std::vector<std::string> texts = host.CallsOf("SetAddInfo");
    HOST_CHECK(!texts.empty() && texts.front() == "SetAddInfo Datei-Übertragung (big.xml 2 KB von 4 KB; 00:00:02) ...");
    HOST_CHECK(host.CallsOf("SetStatus") == std::vector<std::string>{"SetStatus 49"});
    HOST_CHECK(host.Saw("TerminateReport", ""));
  });
}

struct Case {
  const char* name;
  void (*run)(const CaseArguments&);
};

constexpr Case kCases[] = {
    {"browser-page", RunBrowserPage},
    {"browser-names", RunBrowserNames},
    {"browser-status", RunBrowserStatus},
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
