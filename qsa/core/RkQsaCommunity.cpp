// The central object as the host's community interface, on the user data's plug-ins, and its own community base,
// which forwards to the plug-in of the id it is given.
#include "qsa/core/RkQsa.h"

HRESULT STDMETHODCALLTYPE CRkQsa::GetCommunityList(IUnknown* context, DWORD kind, TCommunityInfo* list) {
  return CRkUserDataEx::GetCommunityList(context, kind, list);
}

HRESULT STDMETHODCALLTYPE CRkQsa::InvokeCommunityWithData(void* data, DWORD id, DWORD value) {
  return CRkUserDataEx::InvokeCommunityWithData(data, id, value);
}

HRESULT STDMETHODCALLTYPE CRkQsa::InvokeCommunityWithId(DWORD id) { return CRkUserDataEx::InvokeCommunityWithId(id); }

HRESULT STDMETHODCALLTYPE CRkQsa::MapCommunityId(DWORD id, DWORD* serviceId) {
  return CRkUserDataEx::MapCommunityId(id, serviceId);
}

HRESULT STDMETHODCALLTYPE CRkQsa::QueryCommunities(IUnknown* context, DWORD id, DWORD* count) {
  return CRkUserDataEx::QueryCommunities(context, id, count);
}

HRESULT STDMETHODCALLTYPE CRkQsa::InvokeWithData(void* data, DWORD id, DWORD value) {
  return static_cast<IRkCommunity*>(this)->InvokeCommunityWithData(data, id, value);
}

HRESULT STDMETHODCALLTYPE CRkQsa::InvokeWithId(DWORD id) {
  return static_cast<IRkCommunity*>(this)->InvokeCommunityWithId(id);
}

HRESULT STDMETHODCALLTYPE CRkQsa::MapId(DWORD id, DWORD* serviceId) {
  return static_cast<IRkCommunity*>(this)->MapCommunityId(id, serviceId);
}
