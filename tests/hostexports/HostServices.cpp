// Services and mandators as hosts of several products see them: the six service records with their names, states
// and accepted file types and the display names, the same whatever the product name's "*" mandator and "#" partner
// parts; and the accounts stored for each mandator kept apart, found again by any product name of that mandator.
#include <memory>
#include <string>
#include <vector>

#include "FakeHost.h"
#include "HostCases.h"
#include "HostCheck.h"
#include "orvekqsa/IRkQsa.h"
#include "orvekqsa/IRkQsaServiceInfo.h"
#include "orvekqsa/IRkUserData.h"

namespace hostexports {

namespace {

struct RecordCase {
  DWORD id;
  bool enabled;
  const char16_t* name;
  std::vector<DWORD> fileTypes;
};

const RecordCase kRecords[] = {
    {0, true, u"ORVEK Online Album", {1, 2, 4, 5, 6, 7, 8, 9, 10, 11}},
    {1, false, u"ORVEK Online Druck Service", {1}},
    {2, true, u"Show ORVEK Online Services", {}},
    {3, true, u"ORVEK Online Services Update", {}},
    {4, true, u"Zolanet Quimbrel Downloader", {}},
    {5, true, u"Execute Setupdialog", {}},
};

void CheckRecord(IRkQsaServiceInfo* services, DWORD index, const RecordCase& expected) {
  IRkQsaServiceInfo::_TServiceInfo* byIndex = nullptr;
  IRkQsaServiceInfo::_TServiceInfo* byId = nullptr;
  HOST_CHECK(services->GetServiceByIndex(index, &byIndex) == kOk);
  HOST_CHECK(services->GetServiceById(expected.id, &byId) == kOk);
  HOST_CHECK(byIndex != nullptr && byIndex == byId);
  if (byIndex == nullptr) return;
  const DWORD size = byIndex->m_cbSize;
  const DWORD id = byIndex->m_ServiceId;
  const DWORD count = byIndex->m_FileTypeCount;
  HOST_CHECK(size == 781 && id == expected.id);
  HOST_CHECK((byIndex->m_Enabled != 0) == expected.enabled);
  if (FieldText(byIndex->m_DisplayName, sizeof byIndex->m_DisplayName) != expected.name) {
    std::fprintf(stderr, "record %u is named '%s'\n", id,
                 Narrow(FieldText(byIndex->m_DisplayName, sizeof byIndex->m_DisplayName)).c_str());
  }
  HOST_CHECK(FieldText(byIndex->m_DisplayName, sizeof byIndex->m_DisplayName) == expected.name);
  HOST_CHECK(count == expected.fileTypes.size());
  for (DWORD i = 0; i < count && i < expected.fileTypes.size(); ++i) {
    const DWORD fileType = byIndex->m_FileTypes[i];
    HOST_CHECK(fileType == expected.fileTypes[i]);
  }
}

void CheckServices(IRkQsa* object) {
  IRkQsaServiceInfo* services = Query<IRkQsaServiceInfo>(object, IID_IRkQsaServiceInfo);
  HOST_CHECK(services != nullptr);
  if (services == nullptr) return;
  DWORD count = 0;
  HOST_CHECK(services->GetServiceCount(&count) == kOk && count == std::size(kRecords));
  for (DWORD index = 0; index < std::size(kRecords); ++index) CheckRecord(services, index, kRecords[index]);
  IRkQsaServiceInfo::_TServiceInfo* none = nullptr;
  HOST_CHECK(services->GetServiceByIndex(count, &none) == kInvalidArgument);
  HOST_CHECK(services->GetServiceById(99, &none) == kInvalidArgument);
  HOST_CHECK(services->GetServiceCount(nullptr) == kInvalidArgument);
  TServiceDisplayInfo display;
  __builtin_memset(&display, 0x5A, sizeof display);
  HOST_CHECK(services->GetServiceDisplayInfo(&display) == kOk);
  const DWORD size = display.m_cbSize;
  HOST_CHECK(size == 1028);
  HOST_CHECK(FieldText(display.m_UserVisibleName, sizeof display.m_UserVisibleName) == u"ORVEK Online Album");
  HOST_CHECK(FieldText(display.m_PrintWindowTitle, sizeof display.m_PrintWindowTitle) == u"ORVEK Online Druck Service");
  HOST_CHECK(services->GetServiceDisplayInfo(nullptr) == kInvalidArgument);
  services->Release();
}

// A central object made for a host of that product.
IRkQsa* CreateFor(const Exports& exports, CountingHost& host) {
  HOST_CHECK(exports.setHost(&host) == kOk);
  IRkQsa* object = exports.create();
  HOST_CHECK(object != nullptr);
  return object;
}

TUserAccount Account(const std::u16string& userName) {
  TUserAccount account{};
  account.cbSize = sizeof account;
  SetField(account.userName, sizeof account.userName, userName);
  SetField(account.password, sizeof account.password, userName + u"-password");
  return account;
}

// The stored account's user name for a host of the product; empty when none is stored.
std::u16string StoredUserName(IRkUserData* userData, CountingHost& host) {
  TUserAccount account = Account(u"");
  // Bit 0: the host is never asked, only the registry is read.
  const HRESULT read = userData->ReadUserData(&host, &account, 0, nullptr, nullptr, 1);
  HOST_CHECK(read == kOk || read == kFalse);
  return read == kOk ? FieldText(account.userName, sizeof account.userName) : std::u16string();
}

// The user data keeps the last host it was handed until the object goes: the hosts live in hosts until then.
void CheckMandatorAccounts(IRkQsa* object, std::vector<std::unique_ptr<CountingHost>>& hosts) {
  IRkUserData* userData = Query<IRkUserData>(object, IID_IRkUserData);
  HOST_CHECK(userData != nullptr);
  if (userData == nullptr) return;
  struct Product {
    const char16_t* name;
    const char16_t* user;
  };
  const Product written[] = {{u"prod", u"plain"}, {u"prod*alpha#shop", u"alpha-user"}, {u"other*beta", u"beta-user"}};
  for (const Product& product : written) {
    CountingHost& host = *hosts.emplace_back(std::make_unique<CountingHost>());
    host.product.productName = product.name;
    TUserAccount account = Account(product.user);
    HOST_CHECK(userData->WriteUserData(&host, &account, nullptr) == kOk);
  }
  // The mandator alone picks the account: product id and partner do not, nor the order of the parts.
  const Product read[] = {{u"prod", u"plain"},
                          {u"another", u"plain"},
                          {u"prod*alpha#shop", u"alpha-user"},
                          {u"x#shop*alpha", u"alpha-user"},
                          {u"other*beta", u"beta-user"},
                          {u"prod*gamma", u""}};
  for (const Product& product : read) {
    CountingHost& host = *hosts.emplace_back(std::make_unique<CountingHost>());
    host.product.productName = product.name;
    const std::u16string user = StoredUserName(userData, host);
    if (user != product.user) {
      std::fprintf(stderr, "product %s reads account '%s'\n", Narrow(product.name).c_str(), Narrow(user).c_str());
    }
    HOST_CHECK(user == product.user);
  }
  userData->Release();
}

}  // namespace

void RunServices(const CaseArguments& arguments) {
  const HostLibrary library(arguments.library);
  HOST_CHECK(library.IsComplete());
  if (!library.IsComplete()) return;
  for (const char16_t* productName : {u"prod", u"prod*alpha#shop", u"other#partner*beta", u"*gamma"}) {
    CountingHost host;
    host.product.productName = productName;
    IRkQsa* object = CreateFor(library.Functions(), host);
    if (object == nullptr) continue;
    CheckServices(object);
    HOST_CHECK(object->Release() == 0);
    HOST_CHECK(host.Balanced());
  }
  CountingHost host;
  std::vector<std::unique_ptr<CountingHost>> accountHosts;
  if (IRkQsa* object = CreateFor(library.Functions(), host)) {
    CheckMandatorAccounts(object, accountHosts);
    HOST_CHECK(object->Release() == 0);
  }
  HOST_CHECK(host.Balanced());
  for (const auto& accountHost : accountHosts) HOST_CHECK(accountHost->Balanced());
}

}  // namespace hostexports
