// What stays in the process after the shared library is unloaded: log4cplus, which the library brought in, runs
// worker threads of its own, so its code must stay mapped after the unload; nothing the library keeps per thread
// holds the library itself.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <string>

#include "orvekqsa/IRkQsa.h"
#include "orvekqsa/IRkQsaSyncInfo.h"
#include "orvekqsa/OrvekQsaExports.h"
#include "platform/registry/Registry.h"
#include "platform/types/ErrorCodes.h"
#include "support/HttpTestServer.h"
#include "support/ProcessMaps.h"
#include "support/TempRoot.h"

namespace {

using testsupport::IsMapped;

// A host interface that offers nothing but itself.
class BareHost final : public IUnknown {
 public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
    if (object == nullptr) return E_NOINTERFACE;
    *object = iid == IID_IUnknown ? this : nullptr;
    return *object != nullptr ? S_OK : E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
  ULONG STDMETHODCALLTYPE Release() override { return 1; }
};

// Points the library's connectivity probe at the test's own server, so nothing leaves the machine.
void SetPingUrl(const std::u16string& url) {
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyW(HKEY_CURRENT_USER, u"Software\\Orvek\\OrvekQsa\\Internet_Settings", &key), ERROR_SUCCESS);
  ASSERT_EQ(RegSetValueExW(key, u"ping_url", 0, REG_SZ, reinterpret_cast<const BYTE*>(url.c_str()),
                           static_cast<DWORD>((url.size() + 1) * sizeof(char16_t))),
            ERROR_SUCCESS);
  RegCloseKey(key);
}

// The host lets the library go on the thread that sent requests through it.
TEST(ComponentLibraryUnloadTest, NothingKeptPerThreadHoldsTheLibrary) {
  const testsupport::TempRoot root;
  testsupport::HttpTestServer service;
  service.Post("/xml", [](const httplib::Request&, httplib::Response& response) {
    response.set_content("<zem><response status=\"1\"><error id=\"10006\"/></response></zem>", "text/xml");
  });
  service.Get("/", [](const httplib::Request&, httplib::Response& response) { response.set_content("up", "text/plain"); });
  SetPingUrl(service.WideUrl("/"));
  void* library = dlopen(ORVEK_COMPONENT_LIBRARY, RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(library, nullptr) << dlerror();
  const auto create = reinterpret_cast<PFN_CreateQSAInstanceW>(dlsym(library, "CreateQSAInstanceW"));
  ASSERT_NE(create, nullptr);
  IRkQsa* object = create();
  ASSERT_NE(object, nullptr);
  IRkQsaSyncInfo* albums = nullptr;
  ASSERT_EQ(object->QueryInterface(IID_IRkQsaSyncInfo, reinterpret_cast<void**>(&albums)), S_OK);
  BareHost host;
  const std::u16string url = service.WideUrl("/xml");
  const HRESULT login = albums->Login(&host, url.c_str(), u"anna", u"Geheim123");
  EXPECT_NE(login, S_OK);
  EXPECT_GE(service.RequestCount(), 1u) << "the log-in was sent and its answer read: " << std::hex << login;
  albums->Release();
  object->Release();
  dlclose(library);
  EXPECT_FALSE(IsMapped("liborvekqsa"));
}

TEST(ComponentLibraryUnloadTest, Log4cplusStaysForItsThreads) {
  const testsupport::TempRoot root;
  void* library = dlopen(ORVEK_COMPONENT_LIBRARY, RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(library, nullptr) << dlerror();
  ASSERT_TRUE(IsMapped("liblog4cplus"));
  ASSERT_EQ(dlclose(library), 0);
  EXPECT_FALSE(IsMapped("liborvekqsa"));
  EXPECT_TRUE(IsMapped("liblog4cplus"));
}

}  // namespace
