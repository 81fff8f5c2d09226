#include <gtest/gtest.h>

#include <thread>

#include "CountedObject.h"
#include "platform/com/ClassTable.h"
#include "platform/com/ComPtr.h"
#include "platform/kernel/Memory.h"
#include "platform/msxml/Msxml.h"
#include "platform/types/Guid.h"
#include "platform/types/WideString.h"

namespace {

// Runs body on a thread of its own, so each test starts with a thread that has not started COM.
template <class Body>
void OnFreshThread(Body body) {
  std::thread thread(body);
  thread.join();
}

TEST(ComApartmentTest, CountsPerThreadAndKeepsTheFirstKind) {
  OnFreshThread([] {
    EXPECT_FALSE(IsComInitializedOnThread());
    EXPECT_EQ(CoInitialize(nullptr), S_OK);
    EXPECT_EQ(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED), S_FALSE);
    EXPECT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), RPC_E_CHANGED_MODE);
    EXPECT_EQ(OleInitialize(nullptr), S_FALSE);
    OleUninitialize();
    CoUninitialize();
    EXPECT_TRUE(IsComInitializedOnThread());
    CoUninitialize();
    EXPECT_FALSE(IsComInitializedOnThread());
    CoUninitialize();
    EXPECT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_OK);
    EXPECT_EQ(OleInitialize(nullptr), RPC_E_CHANGED_MODE);
    CoUninitialize();
  });
}

TEST(ComApartmentTest, OleStartsComOnAFreshThread) {
  OnFreshThread([] {
    EXPECT_EQ(OleInitialize(nullptr), S_OK);
    EXPECT_TRUE(IsComInitializedOnThread());
    OleUninitialize();
    EXPECT_FALSE(IsComInitializedOnThread());
  });
}

struct ProgIdRow {
  const char16_t* progId;
  CLSID clsid;
};

class ProgIdTest : public testing::TestWithParam<ProgIdRow> {};

TEST_P(ProgIdTest, MapsBothWays) {
  CLSID clsid{};
  ASSERT_EQ(CLSIDFromProgID(GetParam().progId, &clsid), S_OK);
  EXPECT_EQ(GuidToString(clsid), GuidToString(GetParam().clsid));
  LPOLESTR progId = nullptr;
  ASSERT_EQ(ProgIDFromCLSID(clsid, &progId), S_OK);
  EXPECT_EQ(std::u16string(progId), GetParam().progId);
  CoTaskMemFree(progId);
}

INSTANTIATE_TEST_SUITE_P(Documents, ProgIdTest,
                         testing::Values(ProgIdRow{u"Msxml2.DOMDocument.6.0", CLSID_DOMDocument60},
                                         ProgIdRow{u"Msxml2.DOMDocument.4.0", CLSID_DOMDocument40},
                                         ProgIdRow{u"Msxml2.FreeThreadedDOMDocument.6.0",
                                                   CLSID_FreeThreadedDOMDocument60},
                                         ProgIdRow{u"Msxml2.FreeThreadedDOMDocument.4.0",
                                                   CLSID_FreeThreadedDOMDocument40}));

TEST(ClassTableTest, ProgIdsMatchWithoutRegardToCase) {
  CLSID clsid{};
  EXPECT_EQ(CLSIDFromProgID(u"MSXML2.domdocument.6.0", &clsid), S_OK);
  EXPECT_EQ(GuidToString(clsid), GuidToString(CLSID_DOMDocument60));
}

// A class id that no class of the layer has.
constexpr CLSID kUnregisteredClass = {0x5B2E9C41, 0x7D13, 0x4F6A, {0x9E, 0x20, 0x41, 0xC7, 0x3A, 0x88, 0x0D, 0x6F}};

TEST(ClassTableTest, XmlHttpRequestsAreCreatedByTheirProgIds) {
  OnFreshThread([] {
    ASSERT_EQ(CoInitialize(nullptr), S_OK);
    for (const char16_t* progId : {u"Msxml2.XMLHTTP.6.0", u"Msxml2.XMLHTTP.4.0", u"Microsoft.XMLHTTP"}) {
      CLSID clsid{};
      ASSERT_EQ(CLSIDFromProgID(progId, &clsid), S_OK) << Utf16ToUtf8(progId);
      IXMLHTTPRequest* request = nullptr;
      ASSERT_EQ(CoCreateInstance(clsid, nullptr, CLSCTX_ALL, IID_IXMLHTTPRequest, reinterpret_cast<void**>(&request)),
                S_OK);
      ASSERT_NE(request, nullptr);
      EXPECT_EQ(request->Release(), 0u);
    }
    CLSID clsid{};
    EXPECT_EQ(CLSIDFromProgID(u"Msxml2.XMLHTTP.6.0", &clsid), S_OK);
    EXPECT_EQ(GuidToString(clsid), GuidToString(CLSID_XMLHTTP60));
    CoUninitialize();
  });
}

TEST(ClassTableTest, UnknownProgIdsFailAsOnWindows) {
  for (const char16_t* progId : {u"Msxml2.DOMDocument.3.0", u" Msxml2.DOMDocument.6.0", u"", u"Msxml2.XMLHTTP.5.0"}) {
    CLSID clsid = CLSID_DOMDocument60;
    EXPECT_EQ(CLSIDFromProgID(progId, &clsid), CO_E_CLASSSTRING);
    EXPECT_EQ(clsid, GUID{});
  }
  CLSID clsid{};
  EXPECT_EQ(CLSIDFromProgID(nullptr, &clsid), E_INVALIDARG);
  LPOLESTR progId = nullptr;
  EXPECT_EQ(ProgIDFromCLSID(kUnregisteredClass, &progId), REGDB_E_CLASSNOTREG);
  EXPECT_EQ(progId, nullptr);
}

TEST(ClassTableTest, CreationNeedsComOnTheThread) {
  OnFreshThread([] {
    IUnknown* object = reinterpret_cast<IUnknown*>(1);
    EXPECT_EQ(CoCreateInstance(CLSID_DOMDocument60, nullptr, CLSCTX_ALL, IID_IUnknown, reinterpret_cast<void**>(&object)),
              CO_E_NOTINITIALIZED);
    EXPECT_EQ(object, nullptr);
  });
}

TEST(ClassTableTest, CreatesDocumentsAndRefusesWhatWindowsRefuses) {
  OnFreshThread([] {
    ASSERT_EQ(CoInitialize(nullptr), S_OK);
    IXMLDOMDocument* document = nullptr;
    ASSERT_EQ(CoCreateInstance(CLSID_DOMDocument60, nullptr, CLSCTX_ALL, IID_IXMLDOMDocument,
                               reinterpret_cast<void**>(&document)),
              S_OK);
    ASSERT_NE(document, nullptr);
    EXPECT_EQ(document->Release(), 0u);

    void* object = nullptr;
    bool gone = false;
    auto* outer = new CountedObject(&gone);
    EXPECT_EQ(CoCreateInstance(CLSID_DOMDocument60, outer, CLSCTX_ALL, IID_IUnknown, &object), CLASS_E_NOAGGREGATION);
    outer->Release();
    EXPECT_EQ(CoCreateInstance(kUnregisteredClass, nullptr, CLSCTX_ALL, IID_IUnknown, &object), REGDB_E_CLASSNOTREG);
    EXPECT_EQ(CoCreateInstance(CLSID_DOMDocument60, nullptr, CLSCTX_LOCAL_SERVER, IID_IUnknown, &object),
              REGDB_E_CLASSNOTREG);
    EXPECT_EQ(CoCreateInstance(CLSID_DOMDocument60, nullptr, CLSCTX_ALL, IID_IXMLHTTPRequest, &object),
              E_NOINTERFACE);
    EXPECT_EQ(object, nullptr);
    CoUninitialize();
  });
}

// A class registered by a test, counting the objects it made.
int g_made = 0;
HRESULT MakeCounted(REFIID iid, void** object) {
  static bool gone;
  ++g_made;
  auto* made = new CountedObject(&gone);
  const HRESULT hr = made->QueryInterface(iid, object);
  made->Release();
  return hr;
}
constexpr CLSID kCountedClass = {0x1A2B3C4D, 0x0001, 0x0002, {1, 2, 3, 4, 5, 6, 7, 8}};

TEST(ClassTableTest, RegisteredClassesAreCreatedByProgIdAndKeepTheirFirstEntry) {
  const ComClassEntry entries[] = {{kCountedClass, u"Orvek.Test.Counted", MakeCounted},
                                   {CLSID_DOMDocument60, u"Orvek.Test.Counted", MakeCounted}};
  RegisterComClasses(entries, 2);
  OnFreshThread([] {
    CoInitialize(nullptr);
    CComPtr<IDispatch> object;
    EXPECT_EQ(object.CoCreateInstance(u"orvek.test.counted"), S_OK);
    EXPECT_TRUE(object);
    EXPECT_EQ(g_made, 1);
    CLSID clsid{};
    CLSIDFromProgID(u"Orvek.Test.Counted", &clsid);
    EXPECT_EQ(GuidToString(clsid), GuidToString(kCountedClass));
    CComPtr<IXMLDOMDocument> document;
    EXPECT_EQ(document.CoCreateInstance(u"Msxml2.DOMDocument.6.0"), S_OK);
    EXPECT_EQ(g_made, 1);
    object.Release();
    CoUninitialize();
  });
}

}  // namespace
