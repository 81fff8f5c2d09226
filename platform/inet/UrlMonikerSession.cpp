// The process's URL-moniker session and its registration tables.
#include "platform/inet/UrlMonikerSession.h"

#include <algorithm>
#include <mutex>
#include <string>

namespace {

struct Registration {
  std::u16string key;
  CComPtr<IClassFactory> factory;
  CLSID clsid;
};

bool SameProtocol(std::u16string_view left, std::u16string_view right) {
  auto lower = [](char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c - u'A' + u'a') : c; };
  return left.size() == right.size() && std::equal(left.begin(), left.end(), right.begin(),
                                                    [&](char16_t a, char16_t b) { return lower(a) == lower(b); });
}

// Lives as long as the process: its count never deletes it.
class UrlMonikerSession final : public IInternetSession {
 public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
    if (object == nullptr) return E_POINTER;
    *object = nullptr;
    if (iid != IID_IUnknown && iid != IID_IInternetSession) return E_NOINTERFACE;
    *object = static_cast<IInternetSession*>(this);
    return S_OK;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
  ULONG STDMETHODCALLTYPE Release() override { return 1; }

  HRESULT STDMETHODCALLTYPE RegisterNameSpace(IClassFactory* factory, REFCLSID clsid, LPCWSTR protocol, ULONG,
                                              const LPCWSTR*, DWORD) override {
    return Add(m_nameSpaces, factory, clsid, protocol);
  }
  HRESULT STDMETHODCALLTYPE UnregisterNameSpace(IClassFactory* factory, LPCWSTR protocol) override {
    return Remove(m_nameSpaces, factory, protocol, SameProtocol);
  }
  HRESULT STDMETHODCALLTYPE RegisterMimeFilter(IClassFactory* factory, REFCLSID clsid, LPCWSTR type) override {
    return Add(m_mimeFilters, factory, clsid, type);
  }
  HRESULT STDMETHODCALLTYPE UnregisterMimeFilter(IClassFactory* factory, LPCWSTR type) override {
    return Remove(m_mimeFilters, factory, type, [](std::u16string_view a, std::u16string_view b) { return a == b; });
  }
  HRESULT STDMETHODCALLTYPE CreateBinding(void*, LPCWSTR, IUnknown*, IUnknown**, IInternetProtocol**,
                                          DWORD) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE SetSessionOption(DWORD, LPVOID, DWORD, DWORD) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetSessionOption(DWORD, LPVOID, DWORD*, DWORD) override { return E_NOTIMPL; }

  CComPtr<IClassFactory> MimeFilterFor(std::u16string_view type) {
    const std::lock_guard<std::mutex> lock(m_lock);
    for (auto entry = m_mimeFilters.rbegin(); entry != m_mimeFilters.rend(); ++entry) {
      if (entry->key == type) return entry->factory;
    }
    return nullptr;
  }
  std::vector<CComPtr<IClassFactory>> NameSpacesFor(std::u16string_view protocol) {
    std::vector<CComPtr<IClassFactory>> found;
    const std::lock_guard<std::mutex> lock(m_lock);
    for (auto entry = m_nameSpaces.rbegin(); entry != m_nameSpaces.rend(); ++entry) {
      if (SameProtocol(entry->key, protocol)) found.push_back(entry->factory);
    }
    return found;
  }
  bool HasRegistrations() {
    const std::lock_guard<std::mutex> lock(m_lock);
    return !m_mimeFilters.empty() || !m_nameSpaces.empty();
  }

 private:
  HRESULT Add(std::vector<Registration>& table, IClassFactory* factory, REFCLSID clsid, LPCWSTR key) {
    if (factory == nullptr || key == nullptr || *key == 0) return E_INVALIDARG;
    const std::lock_guard<std::mutex> lock(m_lock);
    table.push_back(Registration{key, factory, clsid});
    return S_OK;
  }
  // Drops the latest entry of the factory under the key; one that is not there is no failure. The factory is
  // released after the lock, as its last release may run its destructor, which may unregister more.
  template <class Match>
  HRESULT Remove(std::vector<Registration>& table, IClassFactory* factory, LPCWSTR key, Match match) {
    if (factory == nullptr || key == nullptr) return E_INVALIDARG;
    CComPtr<IClassFactory> dropped;
    {
      const std::lock_guard<std::mutex> lock(m_lock);
      for (auto entry = table.rbegin(); entry != table.rend(); ++entry) {
        if (entry->factory.IsEqualObject(factory) && match(entry->key, key)) {
          dropped = std::move(entry->factory);
          table.erase(std::next(entry).base());
          break;
        }
      }
    }
    return S_OK;
  }

  // Guards both tables: any thread may register while a binding looks them up.
  std::mutex m_lock;
  std::vector<Registration> m_mimeFilters;
  std::vector<Registration> m_nameSpaces;
};

UrlMonikerSession& Session() {
  static UrlMonikerSession session;
  return session;
}

}  // namespace

HRESULT CoInternetGetSession(DWORD mode, IInternetSession** session, DWORD reserved) {
  if (session == nullptr) return E_POINTER;
  *session = nullptr;
  if (mode != 0 || reserved != 0) return E_INVALIDARG;
  *session = &Session();
  return S_OK;
}

namespace platform::inet {

CComPtr<IClassFactory> MimeFilterFor(std::u16string_view type) { return Session().MimeFilterFor(type); }

std::vector<CComPtr<IClassFactory>> NameSpacesFor(std::u16string_view protocol) {
  return Session().NameSpacesFor(protocol);
}

bool HasUrlMonikerRegistrations() { return Session().HasRegistrations(); }

}  // namespace platform::inet
