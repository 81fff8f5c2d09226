// The library's exports: the host hand-over of RKSetHost and CreateQSAInstanceW, the class factory, the unload
// check and the registration exports.
#include <gtest/gtest.h>

#include "orvekqsa/ClassFactory.h"
#include "orvekqsa/IRkQsaSyncInfo.h"
#include "orvekqsa/OrvekQsaExports.h"
#include "tests/qsa/core/RkQsaTestSupport.h"

namespace {

using rkqsatest::AppFixture;
using rkqsatest::CountingHost;
using rkqsatest::RefCount;

// The host pointer the object's album part reports, which is the object's own.
IUnknown* HostPointerOf(IRkQsa* object) {
  // The query's reference is given back before the return, and none is taken for the caller on the
  // host pointer. The result is meant for comparing addresses, not for calls.
  IRkQsaSyncInfo* album = nullptr;
  EXPECT_EQ(object->QueryInterface(IID_IRkQsaSyncInfo, reinterpret_cast<void**>(&album)), S_OK);
  IUnknown* host = album->GetNotifyCallback();
  album->Release();
  return host;
}

TEST(RkQsaLibraryExportsTest, RKSetHostWithoutApplicationObjectFails) {
  // The test stands outside the fixture because the fixture brings an application object, and this
  // case needs none to exist.
  ASSERT_EQ(AfxGetApp(), nullptr);
  CountingHost host;
  EXPECT_EQ(RKSetHost(&host), E_FAIL);
  // A refused hand-over must leave the host's count as it was.
  EXPECT_EQ(host.refs, 0);
}

// Adds nothing of its own; it gives the hand-over tests an application object, which is where the
// pending pointer is kept.
class RkQsaHostHandOverTest : public AppFixture {};

TEST_F(RkQsaHostHandOverTest, RKSetHostKeepsOneReferenceOnThePendingPointerOnly) {
  CountingHost first;
  CountingHost second;
  ASSERT_EQ(RKSetHost(&first), S_OK);
  EXPECT_EQ(first.refs, 1);
  // The count stays at 1 instead of going to 2, so a host may repeat the call without owing or
  // losing a reference.
  ASSERT_EQ(RKSetHost(&first), S_OK);
  EXPECT_EQ(first.refs, 1) << "the pending pointer again changes nothing";
  // Replacing the pending pointer releases the old host and takes one reference on the new one.
  ASSERT_EQ(RKSetHost(&second), S_OK);
  EXPECT_EQ(first.refs, 0);
  EXPECT_EQ(second.refs, 1);
  // Null is a valid argument: it drops what is pending and leaves nothing in its place.
  ASSERT_EQ(RKSetHost(nullptr), S_OK);
  EXPECT_EQ(second.refs, 0);
  EXPECT_EQ(m_app.m_pPendingHost, nullptr);
}

TEST(RkQsaLibraryExportsTest, ApplicationObjectReleasesAPointerStillPending) {
  testsupport::TempRoot root;
  CountingHost host;
  {
    // The inner scope ends the application object while the host still lives, so the release can
    // be read from the count.
    COrvekQsaApp app;
    ASSERT_EQ(RKSetHost(&host), S_OK);
    ASSERT_EQ(host.refs, 1);
  }
  EXPECT_EQ(host.refs, 0);
}

// Each pointer handed to RKSetHost serves exactly one object; the second object has no host pointer.
TEST_F(RkQsaHostHandOverTest, TwoObjectsAfterOneRKSetHostOnlyTheFirstGetsTheHost) {
  // Turns off the default by which a new object drops its host during construction; without this
  // both objects would report null.
  SetResetCallback(0);
  CountingHost host;
  ASSERT_EQ(RKSetHost(&host), S_OK);
  // The first creation takes the pending pointer over together with its reference. The host's
  // count stays at 1, the pending pointer becomes null, and the second creation finds nothing to
  // take.
  IRkQsa* first = CreateQSAInstanceW();
  IRkQsa* second = CreateQSAInstanceW();
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(HostPointerOf(first), &host);
  EXPECT_EQ(HostPointerOf(second), nullptr);
  EXPECT_EQ(host.refs, 1) << "the first object's own reference";
  EXPECT_EQ(m_app.m_pPendingHost, nullptr);
  EXPECT_EQ(RefCount(first), 1);
  // The last reference on the host belongs to the first object, so its end brings the count to 0.
  first->Release();
  second->Release();
  EXPECT_EQ(host.refs, 0);
}

TEST_F(RkQsaHostHandOverTest, ByDefaultTheObjectLetsTheHostPointerGoDuringConstruction) {
  CountingHost host;
  ASSERT_EQ(RKSetHost(&host), S_OK);
  IRkQsa* object = CreateQSAInstanceW();
  ASSERT_NE(object, nullptr);
  // Both the pending pointer's reference and the object's own are gone by the time the caller gets
  // the object.
  EXPECT_EQ(HostPointerOf(object), nullptr);
  EXPECT_EQ(host.refs, 0);
  object->Release();
}

TEST(RkQsaClassFactoryTest, OnlyTheFactoryClassIsServed) {
  const CLSID other = {0x19DE421A, 0xAB8B, 0x48DA, {0xAA, 0x1B, 0xA1, 0xB9, 0xDB, 0x09, 0x4A, 0x40}};
  // The variable starts as its own address, which is not null, so a null afterwards proves that
  // the failing call wrote it.
  void* object = &object;
  EXPECT_EQ(DllGetClassObject(other, IID_IClassFactory, &object), CLASS_E_CLASSNOTAVAILABLE);
  EXPECT_EQ(object, nullptr) << "a host must not find a stale pointer after a failure";
  object = &object;
  // The class served has the same identifier as the IClassFactory interface. The first argument is
  // accepted here, and it is the requested interface that is refused.
  EXPECT_EQ(DllGetClassObject(IID_IClassFactory, IID_IRkQsa, &object), E_NOINTERFACE);
  EXPECT_EQ(object, nullptr);
  // A null result pointer is answered with E_NOINTERFACE, not with E_POINTER.
  EXPECT_EQ(DllGetClassObject(IID_IClassFactory, IID_IClassFactory, nullptr), E_NOINTERFACE);
}

TEST(RkQsaClassFactoryTest, FactoryAnswersItsTwoIdsWithOneReferenceForTheCaller) {
  for (const IID& iid : {IID_IClassFactory, IID_IUnknown}) {
    IClassFactory* factory = nullptr;
    // Reading the IUnknown answer as a class factory works because both interfaces lie at the same
    // address, which the comparison below confirms.
    ASSERT_EQ(DllGetClassObject(IID_IClassFactory, iid, reinterpret_cast<void**>(&factory)), S_OK);
    EXPECT_EQ(RefCount(factory), 1);
    IUnknown* same = nullptr;
    ASSERT_EQ(factory->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&same)), S_OK);
    EXPECT_EQ(same, factory);
    // Release returns what is left: the query raised the count to 2, and this brings it back to
    // the caller's 1.
    EXPECT_EQ(same->Release(), 1u);
    void* none = &none;
    EXPECT_EQ(factory->QueryInterface(IID_IRkQsa, &none), E_NOINTERFACE);
    EXPECT_EQ(none, nullptr);
    EXPECT_EQ(factory->QueryInterface(IID_IUnknown, nullptr), E_NOINTERFACE);
    EXPECT_EQ(factory->Release(), 0u);
  }
}

TEST(RkQsaClassFactoryTest, CreateInstanceRefusesAggregationAndHandsOutOneReference) {
  IClassFactory* factory = nullptr;
  ASSERT_EQ(DllGetClassObject(IID_IClassFactory, IID_IClassFactory, reinterpret_cast<void**>(&factory)), S_OK);
  CountingHost outer;
  void* object = &object;
  // Aggregation is refused even for an interface the object supports, and the outer object must
  // not be touched.
  EXPECT_EQ(factory->CreateInstance(&outer, IID_IRkQsa, &object), CLASS_E_NOAGGREGATION);
  EXPECT_EQ(object, nullptr);
  EXPECT_EQ(outer.refs, 0);

  // The instance count belongs to the whole process, so the test compares with the value it found
  // instead of with 0.
  const LONG before = CRkQsa::GetInstanceCount();
  IRkInternet* internet = nullptr;
  ASSERT_EQ(factory->CreateInstance(nullptr, IID_IRkInternet, reinterpret_cast<void**>(&internet)), S_OK);
  EXPECT_EQ(CRkQsa::GetInstanceCount(), before + 1);
  EXPECT_EQ(RefCount(internet), 1);
  // The reference from the creation is the only one, so releasing it through this interface
  // destroys the whole object and the instance count falls back.
  EXPECT_EQ(internet->Release(), 0u);
  EXPECT_EQ(CRkQsa::GetInstanceCount(), before);

  // An identifier no interface has. The creation must fail, null the result and leave no object
  // behind.
  const IID unknown = {0x12345678, 0x1, 0x2, {3, 4, 5, 6, 7, 8, 9, 10}};
  object = &object;
  EXPECT_EQ(factory->CreateInstance(nullptr, unknown, &object), E_NOINTERFACE);
  EXPECT_EQ(object, nullptr);
  EXPECT_EQ(factory->CreateInstance(nullptr, IID_IRkQsa, nullptr), E_NOINTERFACE);
  EXPECT_EQ(CRkQsa::GetInstanceCount(), before) << "the object of a failed query is destroyed";
  factory->Release();
}

TEST(RkQsaClassFactoryTest, LibraryStaysWhileALockOrAnObjectLives) {
  // The locks and objects counted here are shared by the process, so this holds only if the tests
  // before it left none.
  ASSERT_EQ(DllCanUnloadNow(), S_OK);
  IClassFactory* factory = nullptr;
  ASSERT_EQ(DllGetClassObject(IID_IClassFactory, IID_IClassFactory, reinterpret_cast<void**>(&factory)), S_OK);
  EXPECT_EQ(DllCanUnloadNow(), S_OK) << "a factory alone does not keep the library";
  // Locks are counted: two taken and one given back leave one, which still holds the library. Only
  // the second unlock frees it.
  ASSERT_EQ(factory->LockServer(TRUE), S_OK);
  ASSERT_EQ(factory->LockServer(TRUE), S_OK);
  ASSERT_EQ(factory->LockServer(FALSE), S_OK);
  EXPECT_EQ(DllCanUnloadNow(), S_FALSE);
  ASSERT_EQ(factory->LockServer(FALSE), S_OK);
  EXPECT_EQ(DllCanUnloadNow(), S_OK);
  // With no lock left, a living object alone must keep the library, and its release must free it
  // again.
  IRkQsa* object = CreateQSAInstanceW();
  ASSERT_NE(object, nullptr);
  EXPECT_EQ(DllCanUnloadNow(), S_FALSE);
  object->Release();
  EXPECT_EQ(DllCanUnloadNow(), S_OK);
  factory->Release();
}

TEST(RkQsaClassFactoryTest, RegistrationExportsRegisterNothing) {
  EXPECT_EQ(DllRegisterServer(), S_OK);
  EXPECT_EQ(DllUnregisterServer(), S_OK);
}

}  // namespace
