// The references a host hands out come back: on the host pointer of RKSetHost (kept by the object or let go after
// its construction, as setting reset_callback says), on every callback part the component asks for, on a host
// lent for one call, on the class factory's objects, and all of them after the last Release.
#include <cstring>

#include "FakeHost.h"
#include "HostCases.h"
#include "HostCheck.h"
#include "orvekqsa/IRkQsa.h"
#include "orvekqsa/IRkQsaFeatures.h"
#include "orvekqsa/IRkUserData.h"

namespace hostexports {

namespace {

// Calls on the object that ask a host; after each, the object's host holds exactly kept references.
void DriveObject(IRkQsa* object, CountingHost& host, LONG kept) {
  TQsaProductInfo version{};
  HOST_CHECK(object->QSA_GetQSAVersion(&version) == kOk);
  HOST_CHECK(host.Balanced(kept));

  CountingHost lent;
  lent.languages.languageIds = {0x040C, 0x0410, 0x0407};
  TDesiredLanguageList languages{};
  HOST_CHECK(object->QSA_GetDesiredLanguage(&lent, &languages) == kOk);
  const DWORD count = languages.count;
  const DWORD firstLanguage = languages.languageIds[0];
  HOST_CHECK(count >= 1 && firstLanguage == 0x040C);
  HOST_CHECK(lent.Balanced());
  HOST_CHECK(host.Balanced(kept));
  HOST_CHECK(object->QSA_GetDesiredLanguage(nullptr, &languages) == kFalse);
  HOST_CHECK(object->QSA_GetDesiredLanguage(&lent, nullptr) != kOk);
  HOST_CHECK(lent.Balanced());

  DWORD length = 16;
  WCHAR text[16] = {};
  object->QSA_GetLastError(text, &length);
  HOST_CHECK(host.Balanced(kept));

  if (IRkQsa_NewsFeed* news = Query<IRkQsa_NewsFeed>(object, IID_IRkQsa_NewsFeed)) {
    news->LoadResourceLibrary(&lent);
    HOST_CHECK(lent.Balanced());
    HOST_CHECK(host.Balanced(kept));
    news->Release();
  } else {
    HOST_CHECK(!"the object offers IRkQsa_NewsFeed");
  }
}

// The user data keeps the last host it was handed until the object goes, and gives back every part it asked for.
void DriveUserData(IRkQsa* object, CountingHost& lent) {
  IRkUserData* userData = Query<IRkUserData>(object, IID_IRkUserData);
  HOST_CHECK(userData != nullptr);
  if (userData == nullptr) return;
  lent.offersAccount = true;
  TUserAccount account{};
  account.cbSize = sizeof account;
  // No account is stored: the host is asked and declines to have it saved.
  lent.account.userName = u"lent";
  lent.account.password = u"secret";
  HOST_CHECK(userData->ReadUserData(&lent, &account, 0, nullptr, nullptr, 0) == kOk);
  HOST_CHECK(lent.account.asked == 1);
  HOST_CHECK(lent.Balanced(1));
  userData->Release();
}

void DriveReferences(const Exports& exports, LONG kept) {
  CountingHost host;
  HOST_CHECK(exports.setHost(&host) == kOk);
  HOST_CHECK(host.Balanced(1));
  IRkQsa* object = exports.create();
  HOST_CHECK(object != nullptr);
  if (object == nullptr) return;
  // The construction asked the host for its product and languages and gave every part back.
  HOST_CHECK(host.Balanced(kept));
  DriveObject(object, host, kept);
  CountingHost lent;
  DriveUserData(object, lent);
  HOST_CHECK(object->Release() == 0);
  HOST_CHECK(host.Balanced());
  HOST_CHECK(lent.Balanced());
  HOST_CHECK(exports.canUnloadNow() == kOk);
}

constexpr HRESULT kNoAggregation = static_cast<HRESULT>(0x80040110u);
constexpr HRESULT kClassNotAvailable = static_cast<HRESULT>(0x80040111u);
// A class id the library does not serve.
constexpr CLSID kOtherClass = {0x6C0F1E2A, 0x3B4D, 0x4E5F, {0x80, 0x91, 0xA2, 0xB3, 0xC4, 0xD5, 0xE6, 0xF7}};

void DriveFactory(const Exports& exports, LONG kept) {
  void* none = nullptr;
  HOST_CHECK(exports.getClassObject(kOtherClass, IID_IClassFactory, &none) == kClassNotAvailable);
  CountingHost host;
  HOST_CHECK(exports.setHost(&host) == kOk);
  IClassFactory* factory = nullptr;
  HOST_CHECK(exports.getClassObject(IID_IClassFactory, IID_IClassFactory, reinterpret_cast<void**>(&factory)) == kOk);
  if (factory == nullptr) return;
  // The factory comes with the one reference of its caller.
  HOST_CHECK(factory->AddRef() == 2 && factory->Release() == 1);
  CountingHost outer;
  none = nullptr;
  HOST_CHECK(factory->CreateInstance(&outer, IID_IRkQsa, &none) == kNoAggregation);
  HOST_CHECK(outer.Balanced() && host.Balanced(1));
  IRkQsa* object = nullptr;
  HOST_CHECK(factory->CreateInstance(nullptr, IID_IRkQsa, reinterpret_cast<void**>(&object)) == kOk);
  HOST_CHECK(factory->Release() == 0);
  if (object == nullptr) return;
  HOST_CHECK(host.Balanced(kept));
  DriveObject(object, host, kept);
  HOST_CHECK(object->Release() == 0);
  HOST_CHECK(host.Balanced());
}

// One host pointer serves one object: a second object made after one RKSetHost gets none, and the host has all its
// references back once the first goes.
void DriveTwoObjectsOneHost(const Exports& exports, LONG kept) {
  CountingHost host;
  HOST_CHECK(exports.setHost(&host) == kOk);
  IRkQsa* first = exports.create();
  IRkQsa* second = exports.create();
  HOST_CHECK(first != nullptr && second != nullptr);
  HOST_CHECK(host.Balanced(kept));
  if (second != nullptr) HOST_CHECK(second->Release() == 0);
  HOST_CHECK(host.Balanced(kept));
  if (first != nullptr) HOST_CHECK(first->Release() == 0);
  HOST_CHECK(host.Balanced());
}

// A host handed over and replaced before any object is made is given back; so is the last one, by null.
void DriveReplacedHosts(const Exports& exports) {
  CountingHost first, second;
  HOST_CHECK(exports.setHost(&first) == kOk && exports.setHost(&first) == kOk);
  HOST_CHECK(first.Balanced(1));
  HOST_CHECK(exports.setHost(&second) == kOk);
  HOST_CHECK(first.Balanced() && second.Balanced(1));
  HOST_CHECK(exports.setHost(nullptr) == kOk);
  HOST_CHECK(second.Balanced());
  // An object made without a host asks nobody.
  IRkQsa* object = exports.create();
  HOST_CHECK(object != nullptr && object->Release() == 0);
  HOST_CHECK(first.Balanced() && second.Balanced());
}

void RunReferences(const CaseArguments& arguments, LONG kept) {
  const HostLibrary library(arguments.library);
  HOST_CHECK(library.IsComplete());
  if (!library.IsComplete()) return;
  DriveReferences(library.Functions(), kept);
  DriveFactory(library.Functions(), kept);
  DriveTwoObjectsOneHost(library.Functions(), kept);
  DriveReplacedHosts(library.Functions());
  HOST_CHECK(library.Functions().canUnloadNow() == kOk);
}

}  // namespace

void RunReferencesReset(const CaseArguments& arguments) { RunReferences(arguments, 0); }

void RunReferencesKept(const CaseArguments& arguments) {
  WriteOverrides("main*reset_callback=0\n");
  RunReferences(arguments, 1);
}

}  // namespace hostexports
