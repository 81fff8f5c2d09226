// The central object: QueryInterface over every id of its table, the shared reference count, the export-preset
// objects, the live objects, the host pointer's reset, the per-run reset, the last error and the service records.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "orvekqsa/IRkQsaHostCallbacks.h"
#include "orvekqsa/IRkQsaSyncInfo.h"
#include "orvekqsa/QsaHostCallbacks.h"
#include "platform/fs/FileAttributes.h"
#include "platform/fs/FileHandle.h"
#include "qsa/core/RkCustomExportPreset.h"
#include "tests/qsa/core/RkQsaTestSupport.h"

namespace {

using rkqsatest::AppFixture;
using rkqsatest::CountingHost;
using rkqsatest::ProbeQsa;
using rkqsatest::RefCount;

// {D9CBE858-D498-4992-A973-BAA5A553F2AA} and {A49D3E64-01D0-4C83-B81D-5623919B4ECC}
constexpr IID kCommunityId = {0xD9CBE858, 0xD498, 0x4992, {0xA9, 0x73, 0xBA, 0xA5, 0xA5, 0x53, 0xF2, 0xAA}};
// Rows of kParts refer to ids by address, so these two need storage of their own, like the named
// IID constants.
constexpr IID kUserDataId = {0xA49D3E64, 0x01D0, 0x4C83, {0xB8, 0x1D, 0x56, 0x23, 0x91, 0x9B, 0x4E, 0xCC}};

// Gives each test a central object without a host and with a count of one. A test that queries for
// parts must release them itself, because the destructor expects its own Release to be the last.
class RkQsaTest : public ::testing::Test {
 protected:
  RkQsaTest() : m_object(new ProbeQsa(nullptr)) {}
  ~RkQsaTest() override { EXPECT_EQ(m_object->Release(), 0u); }

  // The returned part carries a reference that the caller has to give back. The check is an EXPECT
  // because an ASSERT returns without a value and so can't stand in a function that returns one;
  // on failure the result is null.
  void* Query(REFIID iid) {
    void* part = nullptr;
    EXPECT_EQ(m_object->QueryInterface(iid, &part), S_OK);
    return part;
  }

  ProbeQsa* m_object;
};

// One row pairs an id with the function that works out which address the object must answer. It is
// a function and not an offset because the address depends on a cast to the exact interface type.
struct PartCase {
  const char* name;
  const IID* iid;
  void* (*part)(ProbeQsa&);
};

template <class Part>
void* PartOf(ProbeQsa& object) {
  // With several base classes, each interface sits at its own place inside the object. The
  // static_cast moves the pointer there before it becomes a void pointer; converting the object's
  // address directly would lose that step.
  return static_cast<Part*>(&object);
}

// The album client's HTTP part has an IRkNotifyStatus too: the one answered is the mobile-sync part's.
void* MobileSyncStatusPart(ProbeQsa& object) {
  // The cast goes through CRkMobileSyncPart first, since a direct cast to a base that occurs twice
  // is ambiguous and would not compile.
  return static_cast<IRkNotifyStatus*>(static_cast<CRkMobileSyncPart*>(&object));
}

// Some ids share a part: IRkNotifyMimeEvents is answered with the IRkNotifyMimeEvents2 pointer,
// IRkQsa_WebBrowser with the IRkQsa_WebBrowserEx pointer, and IUnknown with the IRkMobileSync
// part. An interface moved to another base class needs its row changed here.
const PartCase kParts[] = {
    {"IRkQsa", &IID_IRkQsa, PartOf<IRkQsa>},
    {"IDocHostUIHandler", &IID_IDocHostUIHandler, PartOf<IDocHostUIHandler>},
    {"IRkQsaServiceInfo", &IID_IRkQsaServiceInfo, PartOf<IRkQsaServiceInfo>},
    {"IRkQsaMusicShop", &IID_IRkQsaMusicShop, PartOf<IRkQsaMusicShop>},
    {"IRkQsaGetLogfile", &IID_IRkQsaGetLogfile, PartOf<IRkQsaGetLogfile>},
    {"IRkQsaSyncInfo", &IID_IRkQsaSyncInfo, PartOf<IRkQsaSyncInfo>},
    {"IRkQsa_PodcastInfo", &IID_IRkQsa_PodcastInfo, PartOf<IRkQsa_PodcastInfo>},
    {"IRkQsa_WebBrowserEx", &IID_IRkQsa_WebBrowserEx, PartOf<IRkQsa_WebBrowserEx>},
    {"IRkNotifyEvents", &IID_IRkNotifyEvents, PartOf<IRkNotifyEvents>},
    {"IRkNotifyMimeEvents", &IID_IRkNotifyMimeEvents, PartOf<IRkNotifyMimeEvents2>},
    {"IRkNotifyMimeEvents2", &IID_IRkNotifyMimeEvents2, PartOf<IRkNotifyMimeEvents2>},
    {"IRkQsa_NewsFeed", &IID_IRkQsa_NewsFeed, PartOf<IRkQsa_NewsFeed>},
    {"IRkCommunity", &kCommunityId, PartOf<IRkCommunity>},
    {"IRkQsa_WebBrowser", &IID_IRkQsa_WebBrowser, PartOf<IRkQsa_WebBrowserEx>},
    {"IRkNotifyExtendedMenuEvents", &IID_IRkNotifyExtendedMenuEvents, PartOf<IRkNotifyExtendedMenuEvents>},
    {"IRkUserData", &kUserDataId, PartOf<IRkUserData>},
    {"IRkScreenSharing", &IID_IRkScreenSharing, PartOf<IRkScreenSharing>},
    {"IRkKnowledgeBase", &IID_IRkKnowledgeBase, PartOf<IRkKnowledgeBase>},
    {"IRkCommunicator", &IID_IRkCommunicator, PartOf<IRkCommunicator>},
    {"IOleCommandTarget", &IID_IOleCommandTarget, PartOf<IOleCommandTarget>},
    {"IRkInternet", &IID_IRkInternet, PartOf<IRkInternet>},
    {"IRkMobileSync", &IID_IRkMobileSync, PartOf<IRkMobileSync>},
    {"IUnknown", &IID_IUnknown, PartOf<IRkMobileSync>},
    {"IRkNotifyStatusEx", &IID_IRkNotifyStatusEx, PartOf<IRkNotifyStatusEx>},
    {"IRkNotifyStatus", &IID_IRkNotifyStatus, MobileSyncStatusPart},
};

TEST_F(RkQsaTest, EveryIdOfTheTableGivesItsPartWithOneReference) {
  for (const PartCase& entry : kParts) {
    SCOPED_TRACE(entry.name);
    // Read anew for each row. With only the fixture's reference held, the count goes from 1 to 2
    // with the query and back to 1 with the Release through the part.
    const LONG before = m_object->m_RefCount;
    void* part = nullptr;
    ASSERT_EQ(m_object->QueryInterface(*entry.iid, &part), S_OK);
    EXPECT_EQ(part, entry.part(*m_object));
    EXPECT_EQ(m_object->m_RefCount, before + 1);
    // Every part's IUnknown slots are the object's.
    EXPECT_EQ(static_cast<IUnknown*>(part)->Release(), static_cast<ULONG>(before));
  }
}

// COM tells whether two interface pointers belong to one object by comparing their IUnknown
// pointers, so the answer has to stay the same for the object's whole life.
TEST_F(RkQsaTest, IUnknownIsTheSamePointerEachTimeAndNotTheMainInterface) {
  void* first = Query(IID_IUnknown);
  void* second = Query(IID_IUnknown);
  EXPECT_EQ(first, second);
  EXPECT_NE(first, Query(IID_IRkQsa));
  // One reference from creation and one from each of the three queries make 4; the loop gives the
  // three back so that the fixture's Release ends at zero.
  EXPECT_EQ(m_object->m_RefCount, 4);
  for (int i = 0; i < 3; ++i) m_object->Release();
}

TEST_F(RkQsaTest, RefusedIdsClearTheOutPointerAndAddNoReference) {
  const IID unknown = {0x01234567, 0x89AB, 0xCDEF, {1, 2, 3, 4, 5, 6, 7, 8}};
  // The callback ids are refused because ProbeQsa implements none of those interfaces;
  // QsaWithAbortCallback below shows the other case. The last id is made up for this test.
  for (const IID* iid : {&IID_IRkQsaCB_GetProductInfo, &IID_IRkQsaCB_GetDesiredLanguage, &IID_IRkQsaCB_GetParentWindow,
                         &IID_IRkQsaCB_AbortRequested, &IID_IRkQsaCB_ActionStatusInfo, &IID_IRkQsaCB_Album,
                         &IID_IRkAutoUpdateEx, &unknown}) {
    // The pointer starts as its own address, so a null afterwards can only come from the call.
    void* part = &part;
    EXPECT_EQ(m_object->QueryInterface(*iid, &part), E_NOINTERFACE);
    EXPECT_EQ(part, nullptr);
  }
  EXPECT_EQ(m_object->m_RefCount, 1);
}

TEST_F(RkQsaTest, NullOutPointerIsRefusedForEveryId) {
  // The count covers live objects beyond this test's own, so it is compared with its starting
  // value and not with a fixed number.
  const LONG instances = CRkQsa::GetInstanceCount();
  // The export-preset id matters most here: its query creates a new object, and without an out
  // pointer nobody could ever release it.
  for (const IID* iid : {&IID_IRkQsa, &IID_IUnknown, &IID_IRkMobileSync, &IID_IRkCustomExportPreset}) {
    EXPECT_EQ(m_object->QueryInterface(*iid, nullptr), E_NOINTERFACE);
  }
  EXPECT_EQ(m_object->m_RefCount, 1);
  EXPECT_EQ(CRkQsa::GetInstanceCount(), instances) << "no export-preset object is made for nowhere";
}

// A host class that implements a callback interface itself is answered with that part.
class QsaWithAbortCallback : public ProbeQsa, public IRkQsaCB_AbortRequested {
 public:
  QsaWithAbortCallback() : ProbeQsa(nullptr) {}
  // These three methods come in through both base classes, so the class overrides them once and
  // forwards to ProbeQsa. Without that the callback base's versions would stay pure virtual, and
  // with separate ones a reference taken through the callback part would not reach the shared
  // count.
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
    return ProbeQsa::QueryInterface(iid, object);
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ProbeQsa::AddRef(); }
  ULONG STDMETHODCALLTYPE Release() override { return ProbeQsa::Release(); }
  HRESULT STDMETHODCALLTYPE QSA_IsAbortRequested(BOOL* abort) override {
    *abort = FALSE;
    return S_OK;
  }
};

TEST(RkQsaCallbackPartTest, ACallbackIdIsAnsweredOnlyByAClassThatImplementsIt) {
  QsaWithAbortCallback* object = new QsaWithAbortCallback();
  void* part = nullptr;
  // The query is answered by the base class's QueryInterface, which still finds an interface that
  // only the derived class adds.
  ASSERT_EQ(object->QueryInterface(IID_IRkQsaCB_AbortRequested, &part), S_OK);
  EXPECT_EQ(part, static_cast<IRkQsaCB_AbortRequested*>(object));
  EXPECT_EQ(object->QueryInterface(IID_IRkQsaCB_GetProductInfo, &part), E_NOINTERFACE);
  // Two references are held by now, one from creation and one from the successful query; the
  // refused query added none.
  object->Release();
  EXPECT_EQ(object->Release(), 0u);
}

TEST_F(RkQsaTest, EachExportPresetQueryMakesAnObjectOfItsOwn) {
  // Preset objects are counted together with the central objects: two queries raise the number by
  // 2, and each final Release lowers it by 1.
  const LONG instances = CRkQsa::GetInstanceCount();
  IRkCustomExportPreset* first = nullptr;
  IRkCustomExportPreset* second = nullptr;
  ASSERT_EQ(m_object->QueryInterface(IID_IRkCustomExportPreset, reinterpret_cast<void**>(&first)), S_OK);
  ASSERT_EQ(m_object->QueryInterface(IID_IRkCustomExportPreset, reinterpret_cast<void**>(&second)), S_OK);
  EXPECT_NE(first, second);
  EXPECT_EQ(m_object->m_RefCount, 1) << "the querying object gains no reference";
  EXPECT_EQ(CRkQsa::GetInstanceCount(), instances + 2);
  EXPECT_EQ(RefCount(first), 1);

  // Starts non-null so that the refusal is seen to clear it. A preset object does not lead back to
  // the object that made it.
  void* other = &other;
  EXPECT_EQ(first->QueryInterface(IID_IRkQsa, &other), E_NOINTERFACE);
  EXPECT_EQ(other, nullptr);
  IRkCustomExportPreset* again = nullptr;
  // Asked for its own id, a preset object answers with itself and a second reference and makes no
  // further object, so the first Release returns 1 and a later one 0.
  ASSERT_EQ(first->QueryInterface(IID_IRkCustomExportPreset, reinterpret_cast<void**>(&again)), S_OK);
  EXPECT_EQ(again, first);
  EXPECT_EQ(again->Release(), 1u);
  EXPECT_EQ(first->UploadPreset(nullptr, nullptr), E_NOTIMPL);

  EXPECT_EQ(first->Release(), 0u);
  EXPECT_EQ(CRkQsa::GetInstanceCount(), instances + 1);
  EXPECT_EQ(second->Release(), 0u);
  EXPECT_EQ(CRkQsa::GetInstanceCount(), instances);
}

// The visitor answers false for each object, which keeps the visit going to the end. The pointers
// carry no references, so they are good only while the objects are alive.
std::vector<CRkQsa*> LiveObjects() {
  std::vector<CRkQsa*> objects;
  CRkQsa::VisitLiveObjects([&](CRkQsa& object) {
    objects.push_back(&object);
    return false;
  });
  return objects;
}

TEST(RkQsaLiveObjectsTest, ObjectsAreListedInCreationOrderAndLeaveTheListWhenDestroyed) {
  // Objects made elsewhere may already be alive, so the expected list is this one with the new
  // objects put at its end.
  const std::vector<CRkQsa*> before = LiveObjects();
  const LONG count = CRkQsa::GetInstanceCount();
  ASSERT_EQ(static_cast<LONG>(before.size()), count);
  CRkQsa2* a = new CRkQsa2(nullptr);
  CRkQsa2* b = new CRkQsa2(nullptr);
  CRkQsa2* c = new CRkQsa2(nullptr);
  std::vector<CRkQsa*> expected = before;
  expected.insert(expected.end(), {a, b, c});
  EXPECT_EQ(LiveObjects(), expected);
  EXPECT_EQ(CRkQsa::GetInstanceCount(), count + 3);

  // The middle object goes first, to show that its neighbours keep their order. With a, b and c at
  // the end of the list, end() - 2 is b.
  b->Release();
  expected.erase(expected.end() - 2);
  EXPECT_EQ(LiveObjects(), expected);
  c->Release();
  a->Release();
  EXPECT_EQ(LiveObjects(), before);
  EXPECT_EQ(CRkQsa::GetInstanceCount(), count);
}

// Since objects made earlier may be visited before a, the test looks only at the last one seen and
// at the absence of b, which was created after a.
TEST(RkQsaLiveObjectsTest, AVisitEndsAtTheFirstObjectThatAnswersTrue) {
  CRkQsa2* a = new CRkQsa2(nullptr);
  CRkQsa2* b = new CRkQsa2(nullptr);
  std::vector<CRkQsa*> seen;
  EXPECT_TRUE(CRkQsa::VisitLiveObjects([&](CRkQsa& object) {
    seen.push_back(&object);
    return &object == a;
  }));
  EXPECT_EQ(seen.back(), a);
  EXPECT_EQ(std::count(seen.begin(), seen.end(), b), 0);
  // When no object answers true, the visit as a whole answers false.
  EXPECT_FALSE(CRkQsa::VisitLiveObjects([](CRkQsa&) { return false; }));
  a->Release();
  b->Release();
}

// These tests need the application object, because reset_callback is read from its settings.
class RkQsaHostPointerTest : public AppFixture {};

TEST_F(RkQsaHostPointerTest, ResetCallbackDecidesWhetherTheHostPointerStays) {
  // Zero keeps the host pointer. The value 7 shows that a number other than 1 drops it as well.
  for (const int reset : {0, 1, 7}) {
    SCOPED_TRACE(reset);
    SetResetCallback(reset);
    CountingHost host;
    // The setting has to be written before this line, because the object decides about the host
    // pointer while it is being created.
    ProbeQsa* object = new ProbeQsa(&host);
    EXPECT_EQ(object->m_pCallback, reset == 0 ? &host : nullptr);
    // A kept pointer is held with one reference until the object goes; a dropped one ends with
    // none held.
    EXPECT_EQ(host.refs, reset == 0 ? 1 : 0);
    EXPECT_EQ(object->GetNotifyCallback(), object->m_pCallback);
    object->Release();
    EXPECT_EQ(host.refs, 0);
  }
}

TEST_F(RkQsaHostPointerTest, AlbumClientCallbackIsTheObjectsHostPointer) {
  // The hosts live on the stack and do not delete themselves at zero, so their counts can still be
  // read after the object has let go of them. The object has to be released before they go out of
  // scope.
  CountingHost first;
  CountingHost second;
  ProbeQsa* object = new ProbeQsa(nullptr);
  object->SetNotifyCallback(&first, false);
  EXPECT_EQ(object->m_pCallback, &first);
  EXPECT_EQ(first.refs, 1);
  // Attached: the pointer is taken over without a reference, the previous one released.
  second.refs = 1;
  object->SetNotifyCallback(&second, true);
  EXPECT_EQ(first.refs, 0);
  EXPECT_EQ(second.refs, 1);
  // Attached null: cleared without a release.
  object->SetNotifyCallback(nullptr, true);
  EXPECT_EQ(object->m_pCallback, nullptr);
  EXPECT_EQ(second.refs, 1);
  // The unattached form adds a reference to the new pointer and releases the old one, also when
  // the new one is null: first goes from 0 to 1 and back to 0.
  object->SetNotifyCallback(&first, false);
  object->SetNotifyCallback(nullptr, false);
  EXPECT_EQ(first.refs, 0);
  object->Release();
}

TEST_F(RkQsaTest, RunResetRestoresEveryDefault) {
  // Each member is first given something other than its default, since otherwise its check would
  // pass even if the reset skipped it. A new per-run member needs a line here and one after the
  // reset.
  m_object->m_AbortRequested = true;
  m_object->m_IE_ShowContextMenu = 0xFFFF;
  m_object->m_IE_HandleCtrlN = true;
  m_object->m_IE_HandleBackspace = false;
  m_object->m_IE_HostInfoFlags = 1;
  m_object->m_IE_DoubleClick = 3;
  m_object->m_LastError = u"failed";
  m_object->m_AlbumNames.Add(CString(u"album"));
  m_object->m_AlbumIds.Add(CString(u"7"));
  m_object->m_LastStatusText = u"status";
  m_object->StartKeepAlive();
  ASSERT_TRUE(m_object->KeepAliveRunning());
  m_object->ResetRunState();
  EXPECT_FALSE(m_object->m_AbortRequested);
  // 20 is 0x14, bits 2 and 4: the context menus of controls and of selected text.
  EXPECT_EQ(m_object->m_IE_ShowContextMenu, 20u);
  EXPECT_FALSE(m_object->m_IE_HandleCtrlN);
  EXPECT_TRUE(m_object->m_IE_HandleBackspace);
  // 0x4008 joins DOCHOSTUIFLAG_SCROLL_NO (0x8) and DOCHOSTUIFLAG_ENABLE_FORMS_AUTOCOMPLETE
  // (0x4000).
  EXPECT_EQ(m_object->m_IE_HostInfoFlags, 0x4008u);
  EXPECT_EQ(m_object->m_IE_DoubleClick, 0u);
  EXPECT_TRUE(m_object->m_LastError.IsEmpty());
  EXPECT_EQ(m_object->m_AlbumNames.GetSize(), 0);
  EXPECT_EQ(m_object->m_AlbumIds.GetSize(), 0);
  EXPECT_TRUE(m_object->m_LastStatusText.IsEmpty());
  EXPECT_FALSE(m_object->KeepAliveRunning());
}

TEST_F(RkQsaTest, ServicesVariantIsBitsEightToFifteenOfTheRunFlags) {
  EXPECT_EQ(CRkQsa::GetServicesVariant(nullptr), 0u);
  // 0x10300 shifted right by eight bits is 0x103, and its low byte is 3. 0xFFFF00FF has every bit
  // set except the eight that count, so it gives 0. A null object also gives 0.
  for (const auto& [flags, variant] : {std::pair<DWORD, DWORD>{0, 0}, {0xAB00, 0xAB}, {0xFFFF00FF, 0}, {0x0000FFFF, 0xFF}, {0x10300, 3}}) {
    m_object->m_Flags = flags;
    EXPECT_EQ(CRkQsa::GetServicesVariant(m_object), variant) << flags;
  }
}

TEST_F(RkQsaTest, LastErrorIsCopiedOnlyIntoABufferThatTakesIt) {
  DWORD length = 10;
  WCHAR buffer[16] = {u'x'};
  EXPECT_EQ(m_object->QSA_GetLastError(buffer, &length), E_FAIL) << "no error yet";
  m_object->m_LastError = u"broken";
  struct Case {
    bool withBuffer;
    DWORD capacity;
    HRESULT expected;
    bool copied;
  };
  // The text has six characters, so 7 with its terminator. A null buffer only asks for that
  // length, a capacity of 7 just fits, and 6 fails without writing anything. The needed length is
  // reported in all four cases, so a caller can retry with a larger buffer.
  for (const Case& entry : {Case{false, 0, S_OK, false}, Case{true, 7, S_OK, true}, Case{true, 16, S_OK, true},
                            Case{true, 6, static_cast<HRESULT>(0xE1350000u), false}}) {
    std::memset(buffer, 0, sizeof buffer);
    // The length is both input and output, so it has to be set again before each call.
    length = entry.capacity;
    EXPECT_EQ(m_object->QSA_GetLastError(entry.withBuffer ? buffer : nullptr, &length), entry.expected);
    EXPECT_EQ(length, 7u);
    EXPECT_EQ(std::u16string(buffer), entry.copied ? u"broken" : u"");
  }
  EXPECT_EQ(m_object->QSA_GetLastError(buffer, nullptr), E_POINTER);
}

TEST_F(RkQsaTest, ServiceRecordsCarryTheSixActionsInOrder) {
  DWORD count = 0;
  ASSERT_EQ(m_object->GetServiceCount(&count), S_OK);
  ASSERT_EQ(count, 6u);
  for (DWORD i = 0; i < count; ++i) {
    IRkQsaServiceInfo::_TServiceInfo* byIndex = nullptr;
    IRkQsaServiceInfo::_TServiceInfo* byId = nullptr;
    // Index and id are the same numbers, 0 to 5, and both lookups hand out the same record and not
    // a copy each.
    ASSERT_EQ(m_object->GetServiceByIndex(i, &byIndex), S_OK);
    ASSERT_EQ(m_object->GetServiceById(i, &byId), S_OK);
    EXPECT_EQ(byIndex, byId);
    // Packed fields are copied before the macros bind them.
    const DWORD size = byIndex->m_cbSize;
    const DWORD id = byIndex->m_ServiceId;
    // An odd size is only possible because the record is packed; padding for its DWORD fields
    // would round it up to a multiple of four.
    EXPECT_EQ(size, 781u);
    EXPECT_EQ(id, i);
  }
  IRkQsaServiceInfo::_TServiceInfo* none = nullptr;
  // 6 is the first index past the end.
  EXPECT_EQ(m_object->GetServiceByIndex(6, &none), E_INVALIDARG);
  EXPECT_EQ(m_object->GetServiceById(9, &none), E_INVALIDARG);
  EXPECT_EQ(m_object->GetServiceCount(nullptr), E_INVALIDARG);
  EXPECT_EQ(m_object->GetServiceByIndex(0, nullptr), E_INVALIDARG);
  EXPECT_EQ(m_object->GetServiceById(0, nullptr), E_INVALIDARG);
  EXPECT_EQ(none, nullptr);
}

TEST_F(RkQsaTest, OperationsNotOfferedLeaveTheirResultsEmpty) {
  // The out pointers start as this fixture's address, which is never followed; it only makes a
  // result that was left untouched visible.
  IDispatch* external = reinterpret_cast<IDispatch*>(this);
  EXPECT_EQ(m_object->GetExternal(&external), E_NOTIMPL);
  EXPECT_EQ(external, nullptr);
  WCHAR* translated = reinterpret_cast<WCHAR*>(this);
  EXPECT_EQ(m_object->TranslateUrl(0, nullptr, &translated), E_FAIL);
  EXPECT_EQ(translated, nullptr);
  WCHAR name[8] = {u'x', u'y'};
  EXPECT_EQ(m_object->DownloadFile(u"https://example.invalid/", u"C:\\x", name, sizeof name, nullptr, 0), E_NOTIMPL);
  EXPECT_EQ(name[0], 0);
  EXPECT_EQ(m_object->QSA_GetDesiredLanguage(nullptr, nullptr), S_FALSE);
  EXPECT_EQ(m_object->DestroyBrowser(), S_OK);
}

TEST_F(RkQsaTest, TemporaryFilesAreDeletedWithTheObject) {
  // This fixture has no application root, so the test brings its own place for drive C.
  testsupport::TempRoot root;
  const CString path = u"C:\\thumb.tmp";
  const HANDLE file = CreateFileW(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  // The file was opened without sharing, so the handle has to be closed before the object can
  // delete the file.
  CloseHandle(file);
  // A separate object is used because the deletion happens at the last Release, and the fixture's
  // own object lives until after the test body.
  ProbeQsa* object = new ProbeQsa(nullptr);
  object->m_TempFiles.Add(path);
  object->Release();
  EXPECT_EQ(GetFileAttributesW(path), INVALID_FILE_ATTRIBUTES);
}

}  // namespace
