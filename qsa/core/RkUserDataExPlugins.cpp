// The community plug-ins of the user data: the libcommunity_*.so files of the component's folder that its owner
// alone may write, loaded once with their factory, kept by community id while enabled, and the IRkCommunity
// operations on them.
#include <cstring>

#include "platform/fs/FindFile.h"
#include "platform/mfc/AfxResource.h"
#include "platform/system/Module.h"
#include "platform/types/ErrorCodes.h"
#include "platform/types/LastError.h"
#include "qsa/base/FileHelpers.h"
#include "qsa/base/StringSplit.h"
#include "qsa/core/RkCommunityBase.h"
#include "qsa/core/RkUserDataEx.h"
#include "qsa_helper/BasicLogLevel.h"
#include "qsa_helper/BasicLogLog.h"

namespace {

constexpr WCHAR kPluginPattern[] = u"libcommunity_*.so";
// The short codes QueryCommunities counts.
constexpr WCHAR kKnownCodes[] = u"yt,ms,vi,sc";

// Closes a file search when the scope ends.
class CFindScope {
 public:
  // Opening the search already fills found with the first match, so the loop must handle found
  // before it calls Next.
  CFindScope(const CString& pattern, WIN32_FIND_DATAW& found) : m_handle(FindFirstFileW(pattern.GetString(), &found)) {}
  ~CFindScope() {
    if (IsOpen()) FindClose(m_handle);
  }
  CFindScope(const CFindScope&) = delete;
  CFindScope& operator=(const CFindScope&) = delete;
  bool IsOpen() const { return m_handle != INVALID_HANDLE_VALUE; }
  BOOL Next(WIN32_FIND_DATAW& found) { return FindNextFileW(m_handle, &found); }

 private:
  HANDLE m_handle;
};

// Two switches must agree: the plug-in's own state and the community setting looked up under the
// plug-in's text.
BOOL IsPluginEnabled(IRkCommunityPlugin* plugin) {
  return plugin->IsEnabled() && CRkCommunityBase::IsCommunityEnabled(plugin->GetText());
}

// The object a plug-in library makes, with one reference; null (library freed) when it has none to give.
IRkCommunityPlugin* CreatePlugin(const CString& path, IUnknown* context, DWORD flags, HMODULE& module) {
  // The module handle means something to the caller only when a plug-in is returned; on the other
  // paths it is null or already freed.
  module = LoadLibraryExW(path.GetString(), nullptr, LOAD_LIBRARY_REQUIRE_SIGNED_TARGET);
  if (module == nullptr) {
    LogPrintf(g_pBasicLog, LOG_WARNING, u"Community: %s not loaded (error %ld)", path, GetLastError());
    return nullptr;
  }
  const auto create = reinterpret_cast<CreateCommunityProc>(GetProcAddress(module, kCreateCommunityExport));
  // A library without the factory export is treated like one whose factory returns null: it is
  // freed and skipped.
  IRkCommunityPlugin* plugin = create != nullptr ? create(context, flags) : nullptr;
  if (plugin == nullptr) {
    FreeLibrary(module);
    return nullptr;
  }
  // This is the reference the plug-in map holds, and DropPlugin gives it back.
  plugin->AddRef();
  return plugin;
}

}  // namespace

void CRkUserDataEx::DropPlugin(IRkCommunityPlugin* plugin, HMODULE module) {
  // The object's code lies in the library, so freeing the library while someone still holds a
  // reference would leave that holder calling into unmapped code.
  if (plugin->Release() == 0) {
    FreeLibrary(module);
  } else {
    LogPrintf(g_pBasicLog, LOG_WARNING, u"Community: a plug-in object is still in use, its library stays loaded");
  }
}

BOOL CRkUserDataEx::LoadCommunityPlugins(IUnknown* context, DWORD flags) {
  if (context == nullptr) return FALSE;
  // While any plug-in is held, a later call keeps the first context and ignores its own context
  // and flags. After a search that kept none, the next call searches again.
  if (!m_plugins.empty()) return TRUE;
  m_pluginContext = context;
  const CString folder = GetDirectoryFromPath(GetModulePath(AfxGetInstanceHandle()).GetString());
  WIN32_FIND_DATAW found{};
  CFindScope search(folder + kPluginPattern, found);
  for (BOOL more = search.IsOpen(); more; more = search.Next(found)) {
    if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) continue;
    HMODULE module = nullptr;
    IRkCommunityPlugin* plugin = CreatePlugin(folder + found.cFileName, m_pluginContext, flags, module);
    if (plugin == nullptr) continue;
    const DWORD id = plugin->GetId();
    // The first library found for an id wins; a later one with the same id is released again, so
    // each id keeps one object and one module.
    if (!IsPluginEnabled(plugin) || m_plugins.count(id) != 0) {
      DropPlugin(plugin, module);
      continue;
    }
    m_plugins[id] = plugin;
    m_pluginModules[id] = module;
  }
  // With no plug-in kept, nothing needs the context any longer.
  if (m_plugins.empty()) m_pluginContext.Release();
  return !m_plugins.empty();
}

void CRkUserDataEx::UnloadCommunityPlugins() {
  // Objects go before the context they were created with. Both maps are filled together, so each
  // id here has its module.
  for (const auto& [id, plugin] : m_plugins) DropPlugin(plugin, m_pluginModules[id]);
  m_plugins.clear();
  m_pluginModules.clear();
  m_pluginContext.Release();
}

HRESULT CRkUserDataEx::GetCommunityList(IUnknown* context, DWORD kind, TCommunityInfo* list) {
  if (context == nullptr || list == nullptr) return E_INVALIDARG;
  // The caller must provide room for kCommunityListEntries entries. They are cleared before
  // loading, so a failure leaves an empty list.
  std::memset(list, 0, sizeof(TCommunityInfo) * kCommunityListEntries);
  if (!LoadCommunityPlugins(context, 0)) return E_FAIL;
  int filled = 0;
  for (const auto& [id, plugin] : m_plugins) {
    if (filled == kCommunityListEntries) break;
    // The state is tested again because a community may have been switched off after its plug-in
    // was loaded.
    if (!plugin->SupportsListKind(kind) || !IsPluginEnabled(plugin)) continue;
    TCommunityInfo& entry = list[filled];
    entry.cbSize = sizeof entry;
    if (SUCCEEDED(plugin->GetInfo(plugin->GetId(), &entry))) {
      ++filled;
    } else {
      // A failed GetInfo may leave the entry half filled; it is wiped, and since filled did not
      // advance, the next plug-in uses the same slot.
      std::memset(&entry, 0, sizeof entry);
    }
  }
  return filled > 0 ? S_OK : E_FAIL;
}

// Does not load anything itself, so LoadCommunityPlugins must have succeeded before. An id that is
// absent among loaded plug-ins gives E_FAIL, not E_INVALIDARG.
HRESULT CRkUserDataEx::FindPlugin(DWORD id, IRkCommunityPlugin** plugin) {
  if (id == 0 || m_plugins.empty()) return E_INVALIDARG;
  const auto found = m_plugins.find(id);
  if (found == m_plugins.end()) return E_FAIL;
  *plugin = found->second;
  return S_OK;
}

HRESULT CRkUserDataEx::InvokeCommunityWithData(void* data, DWORD id, DWORD value) {
  IRkCommunityPlugin* plugin = nullptr;
  if (data == nullptr) return E_INVALIDARG;
  const HRESULT found = FindPlugin(id, &plugin);
  return FAILED(found) ? found : plugin->InvokeWithData(data, id, value);
}

HRESULT CRkUserDataEx::InvokeCommunityWithId(DWORD id) {
  IRkCommunityPlugin* plugin = nullptr;
  const HRESULT found = FindPlugin(id, &plugin);
  return FAILED(found) ? found : plugin->InvokeWithId(id);
}

HRESULT CRkUserDataEx::MapCommunityId(DWORD id, DWORD* serviceId) {
  IRkCommunityPlugin* plugin = nullptr;
  const HRESULT found = FindPlugin(id, &plugin);
  return FAILED(found) ? found : plugin->MapId(id, serviceId);
}

HRESULT CRkUserDataEx::QueryCommunities(IUnknown* context, DWORD id, DWORD* count) {
  if (count == nullptr) return E_INVALIDARG;
  *count = 0;
  // For a single id the answer is the return code alone, and the count stays 0.
  if (id != 0) {
    if (!LoadCommunityPlugins(context, 0)) return E_FAIL;
    return m_plugins.count(id) != 0 ? S_OK : E_FAIL;
  }
  CStringArray codes;
  SplitString(codes, kKnownCodes, TRUE, u",");
  // Counts by the settings without loading a library: if two of the four codes are enabled, the
  // count is 2, whether or not their plug-ins exist.
  for (INT_PTR i = 0; i < codes.GetSize(); ++i) {
    if (CRkCommunityBase::IsCommunityEnabled(codes[i].GetString())) ++*count;
  }
  return S_OK;
}
