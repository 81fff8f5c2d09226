// Shared pieces of the user-data tests: a temporary ORVEK_ROOT with the settings application, the user data with
// the central object's answers (mandator, first desired language) set by the test, and a host that offers the
// account callback and counts its references and calls.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <functional>
#include <string>

#include "orvekqsa/IRkUserData.h"
#include "platform/com/ClassTable.h"
#include "platform/types/ErrorCodes.h"
#include "qsa/base/SettingsTestSupport.h"
#include "qsa/core/RkUserDataEx.h"
#include "support/TempRoot.h"

namespace userdatatest {

class TestUserData : public CRkUserDataEx {
 public:
  CString* STDMETHODCALLTYPE GetMandator(CString* out, IUnknown*) override {
    *out = mandator;
    return out;
  }
  HRESULT STDMETHODCALLTYPE GetDesiredLanguage(TDesiredLanguageList* list, IUnknown*) override {
    list->languageIds[0] = firstLanguage;
    list->count = firstLanguage != 0 ? 1 : 0;
    return S_OK;
  }
  CString mandator = u"orvek";
  DWORD firstLanguage = 0x0407;
};

// Answers IRkQsaCB_UserAccount when an account function is set; counts references and calls.
class FakeHost : public IRkQsaCB_UserAccount {
 public:
  using Fill = std::function<HRESULT(TUserAccount*, BOOL*, TServiceUrls*)>;

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
    if (object == nullptr) return E_NOINTERFACE;
    if (IsEqualIID(iid, IID_IUnknown) || (fill && IsEqualIID(iid, IID_IRkQsaCB_UserAccount))) {
      *object = static_cast<IRkQsaCB_UserAccount*>(this);
      AddRef();
      return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++references; }
  ULONG STDMETHODCALLTYPE Release() override { return --references; }
  HRESULT STDMETHODCALLTYPE QSA_GetUserAccount(TUserAccount* account, BOOL* save, TServiceUrls* urls) override {
    ++calls;
    lastTitle = std::u16string(urls->windowTitle);
    return fill(account, save, urls);
  }

  Fill fill;
  std::atomic<ULONG> references{1};
  int calls = 0;
  std::u16string lastTitle;
};

inline void SetText(WCHAR* field, const std::u16string& text) {
  std::memset(field, 0, kUserDataTextChars * sizeof(WCHAR));
  std::memcpy(field, text.data(), text.size() * sizeof(WCHAR));
}

inline TUserAccount Account(const std::u16string& name, const std::u16string& password,
                            const std::u16string& additional = u"", const std::u16string& clientId = u"") {
  TUserAccount account{};
  account.cbSize = sizeof account;
  SetText(account.userName, name);
  SetText(account.password, password);
  SetText(account.additional, additional);
  SetText(account.clientId, clientId);
  return account;
}

inline TUserAccount EmptyAccount() { return Account(u"", u""); }

// COM for the thread while it lives, as every caller of the XML documents has it.
class ComScope {
 public:
  ComScope() { CoInitialize(nullptr); }
  ~ComScope() { CoUninitialize(); }
  ComScope(const ComScope&) = delete;
  ComScope& operator=(const ComScope&) = delete;
};

class UserDataTest : public ::testing::Test {
 protected:
  testsupport::TempRoot m_root;
  settingstest::SettingsApp m_app;
  ComScope m_com;
  // A host the user data may keep until it goes.
  FakeHost m_host;
  TestUserData m_data;
};

}  // namespace userdatatest
