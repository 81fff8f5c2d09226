// What a community plug-in library gives the component: the exported factory "CreateCommunity" and the community
// object it returns, with the description record and the slots the component calls, in this order. A plug-in is a
// file libcommunity_<name>.so in the component's folder.
#pragma once

#include <cstddef>

#include "orvekqsa/BaseTypes.h"
#include "orvekqsa/Unknown.h"

// The bytes of a community description, and the entries of the community list handed to the host.
inline constexpr DWORD kCommunityInfoBytes = 54464;
inline constexpr int kCommunityListEntries = 10;
// The one list kind the communities of this component take part in.
inline constexpr DWORD kCommunityListKind = 2;

#pragma pack(push, 1)

// Beyond its size and the community id the description is the plug-in's own.
struct TCommunityInfo {
  DWORD cbSize;
  BYTE pluginData0[256];
  DWORD communityId;
  BYTE pluginData1[kCommunityInfoBytes - 264];
};

#pragma pack(pop)

static_assert(sizeof(TCommunityInfo) == kCommunityInfoBytes && offsetof(TCommunityInfo, communityId) == 260);

// The community object. The first two slots after IUnknown are progress notifications of the component's HTTP
// client (source is that client); the object lives until its last Release, and its library is freed only after that.
struct IRkCommunityPlugin : public IUnknown {
  virtual HRESULT STDMETHODCALLTYPE OnDownloadProgress(void* source, BYTE percent, BYTE max) = 0;
  virtual HRESULT STDMETHODCALLTYPE OnUploadProgress(void* source, BYTE percent, BYTE max) = 0;
  virtual ~IRkCommunityPlugin() = default;
  // The community's short code ("yt", "ms", "vi", "sc", ...): setting `enabled` of section `community` lists the
  // codes that are offered.
  virtual const WCHAR* STDMETHODCALLTYPE GetText() = 0;
  virtual const WCHAR* STDMETHODCALLTYPE GetRegisterUrl() = 0;
  virtual const WCHAR* STDMETHODCALLTYPE GetPasswordReminderUrl() = 0;
  virtual const WCHAR* STDMETHODCALLTYPE GetServiceUrl() = 0;
  virtual const WCHAR* STDMETHODCALLTYPE GetWindowTitle() = 0;
  virtual const WCHAR* STDMETHODCALLTYPE GetExtraUrl() = 0;
  virtual BOOL STDMETHODCALLTYPE IsEnabled() = 0;
  virtual BOOL STDMETHODCALLTYPE SupportsListKind(DWORD kind) = 0;
  virtual DWORD STDMETHODCALLTYPE GetId() = 0;
  // For the object's own id and a record whose cbSize is not 0: copies min(cbSize, description size) bytes and sets
  // cbSize to the bytes copied. E_INVALIDARG otherwise.
  virtual HRESULT STDMETHODCALLTYPE GetInfo(DWORD id, TCommunityInfo* record) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetInfo(TCommunityInfo* record) = 0;
  virtual HRESULT STDMETHODCALLTYPE InvokeWithData(void* data, DWORD id, DWORD value) = 0;
  virtual HRESULT STDMETHODCALLTYPE InvokeWithId(DWORD id) = 0;
  // The service id (of the user data's alias table) of a community id; E_INVALIDARG for an unknown one.
  virtual HRESULT STDMETHODCALLTYPE MapId(DWORD id, DWORD* serviceId) = 0;
};

// The export "CreateCommunity": a new object with no reference yet (the loader adds the first), or null. The object
// keeps its own reference on the context while it uses it.
typedef IRkCommunityPlugin* (*CreateCommunityProc)(IUnknown* context, DWORD flags);
inline constexpr char kCreateCommunityExport[] = "CreateCommunity";

// The host's view of the loaded communities, offered by the central service object.
struct IRkCommunity : public IUnknown {
  // list has room for kCommunityListEntries descriptions.
  virtual HRESULT STDMETHODCALLTYPE GetCommunityList(IUnknown* context, DWORD kind, TCommunityInfo* list) = 0;
  virtual HRESULT STDMETHODCALLTYPE InvokeCommunityWithData(void* data, DWORD id, DWORD value) = 0;
  virtual HRESULT STDMETHODCALLTYPE InvokeCommunityWithId(DWORD id) = 0;
  virtual HRESULT STDMETHODCALLTYPE MapCommunityId(DWORD id, DWORD* serviceId) = 0;
  // id 0 counts the enabled short codes; another id answers S_OK when that community is loaded.
  virtual HRESULT STDMETHODCALLTYPE QueryCommunities(IUnknown* context, DWORD id, DWORD* count) = 0;
};

// {D9CBE858-D498-4992-A973-BAA5A553F2AA}
inline constexpr IID IID_IRkCommunity = {0xD9CBE858, 0xD498, 0x4992, {0xA9, 0x73, 0xBA, 0xA5, 0xA5, 0x53, 0xF2, 0xAA}};
