// A host that counts the references on every interface it hands out: the host pointer itself and each callback
// part (product, languages, language library name, account), so a case can tell after each step that the component
// gave back all it took.
#pragma once

#include <atomic>
#include <string>
#include <vector>

#include "HostCheck.h"
#include "orvekqsa/IRkQsaHostCallbacks.h"
#include "orvekqsa/IRkUserData.h"

namespace hostexports {

// The IUnknown of one part: references counted on the part, questions answered by the host.
template <class Interface>
class CountedPart : public Interface {
 public:
  explicit CountedPart(IUnknown& owner) : m_owner(owner) {}
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
    return m_owner.QueryInterface(iid, object);
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return static_cast<ULONG>(++refs); }
  ULONG STDMETHODCALLTYPE Release() override { return static_cast<ULONG>(--refs); }

  std::atomic<LONG> refs{0};

 private:
  IUnknown& m_owner;
};

// The product record: the name as the case sets it, a fixed version and client GUID.
class ProductPart : public CountedPart<IRkQsaCB_GetProductInfo> {
 public:
  using CountedPart::CountedPart;
  HRESULT STDMETHODCALLTYPE QSA_GetProductInfo(TQsaProductInfo* product) override {
    TQsaProductInfo filled{};
    SetField(filled.productName, sizeof filled.productName, productName);
    filled.version[0] = 5;
    filled.version[1] = 1;
    SetField(filled.clientGuid, sizeof filled.clientGuid, u"{3A1C0F11-2B7E-4D21-9C55-0B1D2E3F4A5B}");
    __builtin_memcpy(product, &filled, sizeof filled);
    return kOk;
  }
  std::u16string productName = u"hostexports";
};

// The desired languages, in the case's order.
class LanguagePart : public CountedPart<IRkQsaCB_GetDesiredLanguage> {
 public:
  using CountedPart::CountedPart;
  HRESULT STDMETHODCALLTYPE QSA_GetDesiredLanguage(TDesiredLanguageList* languages) override {
    TDesiredLanguageList filled{};
    for (DWORD id : languageIds) filled.languageIds[filled.count++] = id;
    __builtin_memcpy(languages, &filled, sizeof filled);
    return kOk;
  }
  std::vector<DWORD> languageIds = {0x0407, 0x0409};
};

// The language library's name the case gives (none when empty), and how often it was asked.
class ResourceNamePart : public CountedPart<IRkQsaCB_GetResourceFileName> {
 public:
  using CountedPart::CountedPart;
  HRESULT STDMETHODCALLTYPE QSA_GetResourceFileName(WCHAR* buffer, DWORD capacity) override {
    ++asked;
    if (fileName.empty() || fileName.size() >= capacity) return kFail;
    fileName.copy(buffer, fileName.size());
    buffer[fileName.size()] = 0;
    return kOk;
  }
  std::u16string fileName;
  std::atomic<int> asked{0};
};

// The account the case supplies, with its save flag, and how often it was asked.
class AccountPart : public CountedPart<IRkQsaCB_UserAccount> {
 public:
  using CountedPart::CountedPart;
  HRESULT STDMETHODCALLTYPE QSA_GetUserAccount(TUserAccount* account, BOOL* save, TServiceUrls*) override {
    ++asked;
    SetField(account->userName, sizeof account->userName, userName);
    SetField(account->password, sizeof account->password, password);
    *save = saves;
    return kOk;
  }
  std::u16string userName, password;
  BOOL saves = 0;
  std::atomic<int> asked{0};
};

// The host pointer: answers for its parts (the account only while offersAccount is set).
class CountingHost : public IUnknown {
 public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
    if (object == nullptr) return kNoInterface;
    *object = Find(iid);
    if (*object == nullptr) return kNoInterface;
    static_cast<IUnknown*>(*object)->AddRef();
    return kOk;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return static_cast<ULONG>(++refs); }
  ULONG STDMETHODCALLTYPE Release() override { return static_cast<ULONG>(--refs); }

  // Every part's count is 0 and the host pointer holds hostRefs; the counts are printed when not.
  bool Balanced(LONG hostRefs = 0) const {
    const bool balanced =
        refs == hostRefs && product.refs == 0 && languages.refs == 0 && resourceName.refs == 0 && account.refs == 0;
    if (!balanced) {
      std::fprintf(stderr,
                   "references: host %d (expected %d), product %d, languages %d, resource name %d, account %d\n",
                   refs.load(), hostRefs, product.refs.load(), languages.refs.load(), resourceName.refs.load(),
                   account.refs.load());
    }
    return balanced;
  }

  std::atomic<LONG> refs{0};
  ProductPart product{*this};
  LanguagePart languages{*this};
  ResourceNamePart resourceName{*this};
  AccountPart account{*this};
  bool offersAccount = false;

 private:
  IUnknown* Find(REFIID iid) {
    if (iid == IID_IUnknown) return this;
    if (iid == IID_IRkQsaCB_GetProductInfo) return &product;
    if (iid == IID_IRkQsaCB_GetDesiredLanguage) return &languages;
    if (iid == IID_IRkQsaCB_GetResourceFileName) return &resourceName;
    if (iid == IID_IRkQsaCB_UserAccount && offersAccount) return &account;
    return nullptr;
  }
};

}  // namespace hostexports
