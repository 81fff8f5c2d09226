// The user data with the service directory: the directory documents fetched from the service API and cached in the
// registry, the addresses handed out as TServiceUrls, login keys, directory pages filled with placeholders, and the
// community plug-ins loaded beside the component. A base part of the central service object.
#pragma once

#include <map>

#include "orvekqsa/RkCommunityPlugin.h"
#include "platform/com/ComPtr.h"
#include "platform/msxml/Msxml.h"
#include "qsa/core/RkUserData.h"

class CRkHttpFile;

class CRkUserDataEx : public CRkUserData {
 public:
  // Every fetch starts at this redirect document unless setting `starturl` of section `userdata` names another.
  static constexpr const WCHAR* kDefaultStartUrl =
      u"https://www.orvek.com/user/client_redirects/service_api/extservices.php";

  CRkUserDataEx() = default;
  // Unloads the community plug-ins.
  ~CRkUserDataEx() override;

  HRESULT STDMETHODCALLTYPE GetServiceURL(IUnknown* host, TServiceUrls* record, const WCHAR* alias) override;
  // The account's name and password go only over HTTPS, to the host of the start address.
  HRESULT STDMETHODCALLTYPE CreateLoginKey(IUnknown* host, DWORD mode, const WCHAR* alias, const WCHAR* key, DWORD flags,
                                           CString* loginKey) override;
  HRESULT STDMETHODCALLTYPE RefreshServiceDirectory(IUnknown* host, TServicePage* pages, TUrlPlaceholder* placeholders,
                                                    const WCHAR* alias, DWORD flags) override;
  // Deletes the cached directories of the services 14 down to 2 older than setting `timespan` of `userdata`.
  void PurgeExpiredServiceCache();

  // HKEY_CURRENT_USER's cache key of the alias: Software\Orvek\Online Services\<mandator>\<language>\<alias>.
  CString BuildServiceKey(const WCHAR* alias);
  // The language code of the first desired language ("de-DE"); empty when it has none.
  CString GetLanguageCode();
  BOOL ReadCachedServiceData(const WCHAR* alias, IXMLDOMDocument** document);
  BOOL StoreServiceData(const WCHAR* alias, const CString& xml);
  BOOL ShouldQueryServiceApi(const WCHAR* alias);
  HRESULT CreateGetServicesDataXML(IXMLDOMDocument** document, const WCHAR* alias);
  HRESULT CreateLoginXML(IXMLDOMDocument** document, const TUserAccount* account, const WCHAR* alias);

  // Loads every enabled libcommunity_*.so of the component's folder once, keeping a reference on the context while
  // they are loaded; TRUE when any is loaded.
  BOOL LoadCommunityPlugins(IUnknown* context, DWORD flags);
  // Releases the objects; a library is freed only when its object's last reference is gone.
  void UnloadCommunityPlugins();
  // The operations of IRkCommunity on the loaded plug-ins, for the central object's interface.
  HRESULT GetCommunityList(IUnknown* context, DWORD kind, TCommunityInfo* list);
  HRESULT InvokeCommunityWithData(void* data, DWORD id, DWORD value);
  HRESULT InvokeCommunityWithId(DWORD id);
  HRESULT MapCommunityId(DWORD id, DWORD* serviceId);
  HRESULT QueryCommunities(IUnknown* context, DWORD id, DWORD* count);

 private:
  // The cached document, else (when allowed) a fetched one: S_OK with it, S_FALSE without, or the fetch's failure.
  HRESULT GetDirectoryDocument(const WCHAR* alias, BOOL fetch, CComPtr<IXMLDOMDocument>& document);
  HRESULT FetchServiceDirectory(const WCHAR* alias, CComPtr<IXMLDOMDocument>& document);
  // The service API's address named by the redirect document of the start address. With credentials set, both must
  // be https on one host.
  HRESULT ResolveServiceApi(CRkHttpFile& http, BOOL credentials, CString& address);
  // The six texts of a plug-in service; E_FAIL without an enabled plug-in of that id.
  HRESULT FillFromPlugin(IUnknown* host, DWORD id, CString texts[6]);
  // The loaded plug-in of the id, or null; E_INVALIDARG when id is 0 or none is loaded.
  HRESULT FindPlugin(DWORD id, IRkCommunityPlugin** plugin);
  // Releases an object that is not kept, freeing its library when that was the last reference.
  static void DropPlugin(IRkCommunityPlugin* plugin, HMODULE module);

  std::map<DWORD, HMODULE> m_pluginModules;
  std::map<DWORD, IRkCommunityPlugin*> m_plugins;
  // The context the plug-ins were created with, alive as long as they are.
  CComPtr<IUnknown> m_pluginContext;
};
