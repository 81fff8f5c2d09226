// The central object's QueryInterface: the parts in their fixed order of answering, then the mobile-sync part's own
// answer, then a new export-preset object for its interface.
#include <new>

#include "orvekqsa/IRkQsaHostCallbacks.h"
#include "orvekqsa/QsaHostCallbacks.h"
#include "qsa/core/RkCustomExportPreset.h"
#include "qsa/core/RkQsa.h"

namespace {

// The host-callback part of an object whose run-time class implements the interface.
template <class Interface>
void* ImplementedPart(CRkQsa* object) {
  // A failed dynamic_cast gives null, and static_cast keeps null as null, so an interface the
  // object's class lacks simply comes back as no part.
  return static_cast<IUnknown*>(dynamic_cast<Interface*>(object));
}

}  // namespace

// Null means either an id outside these five or one the object does not implement. FindPart then
// goes on through its own list, which names none of the five, and ends with null as well.
void* CRkQsa::FindHostCallbackPart(REFIID iid) {
  if (iid == IID_IRkQsaCB_GetProductInfo) return ImplementedPart<IRkQsaCB_GetProductInfo>(this);
  if (iid == IID_IRkQsaCB_GetDesiredLanguage) return ImplementedPart<IRkQsaCB_GetDesiredLanguage>(this);
  if (iid == IID_IRkQsaCB_GetParentWindow) return ImplementedPart<IRkQsaCB_GetParentWindow>(this);
  if (iid == IID_IRkQsaCB_AbortRequested) return ImplementedPart<IRkQsaCB_AbortRequested>(this);
  if (iid == IID_IRkQsaCB_ActionStatusInfo) return ImplementedPart<IRkQsaCB_ActionStatusInfo>(this);
  return nullptr;
}

// Each cast must name its interface before the pointer turns into void*, because every base has
// its own address in the object and the caller uses that address directly. No reference is taken
// here; QueryInterface does that.
void* CRkQsa::FindPart(REFIID iid) {
  if (iid == IID_IRkQsa) return static_cast<IRkQsa*>(this);
  if (void* callbackPart = FindHostCallbackPart(iid)) return callbackPart;
  if (iid == IID_IDocHostUIHandler) return static_cast<IDocHostUIHandler*>(this);
  if (iid == IID_IRkQsaServiceInfo) return static_cast<IRkQsaServiceInfo*>(this);
  if (iid == IID_IRkQsaMusicShop) return static_cast<IRkQsaMusicShop*>(this);
  if (iid == IID_IRkQsaGetLogfile) return static_cast<IRkQsaGetLogfile*>(this);
  if (iid == IID_IRkQsaSyncInfo) return static_cast<IRkQsaSyncInfo*>(this);
  if (iid == IID_IRkQsa_PodcastInfo) return static_cast<IRkQsa_PodcastInfo*>(this);
  if (iid == IID_IRkQsa_WebBrowserEx) return static_cast<IRkQsa_WebBrowserEx*>(this);
  if (iid == IID_IRkNotifyEvents) return static_cast<IRkNotifyEvents*>(this);
  // One pointer serves both ids, which requires IRkNotifyMimeEvents2 to begin with the methods of
  // IRkNotifyMimeEvents.
  if (iid == IID_IRkNotifyMimeEvents || iid == IID_IRkNotifyMimeEvents2) return static_cast<IRkNotifyMimeEvents2*>(this);
  if (iid == IID_IRkQsa_NewsFeed) return static_cast<IRkQsa_NewsFeed*>(this);
  if (iid == IID_IRkCommunity) return static_cast<IRkCommunity*>(this);
  if (iid == IID_IRkQsa_WebBrowser) return static_cast<IRkQsa_WebBrowserEx*>(this);
  if (iid == IID_IRkNotifyExtendedMenuEvents) return static_cast<IRkNotifyExtendedMenuEvents*>(this);
  if (iid == IID_IRkUserData) return static_cast<IRkUserData*>(this);
  if (iid == IID_IRkScreenSharing) return static_cast<IRkScreenSharing*>(this);
  if (iid == IID_IRkKnowledgeBase) return static_cast<IRkKnowledgeBase*>(this);
  if (iid == IID_IRkCommunicator) return static_cast<IRkCommunicator*>(this);
  if (iid == IID_IOleCommandTarget) return static_cast<IOleCommandTarget*>(this);
  if (iid == IID_IRkInternet) return static_cast<IRkInternet*>(this);
  return nullptr;
}

HRESULT STDMETHODCALLTYPE CRkQsa::QueryInterface(REFIID iid, void** object) {
  if (object == nullptr) return E_NOINTERFACE;
  if (void* part = FindPart(iid)) {
    *object = part;
    // The caller owns one reference to the part, and all parts share the count of this object.
    AddRef();
    return S_OK;
  }
  // There is no AddRef on this path, so a reference meant for the caller must already have been
  // taken by QueryMobileSyncPart.
  if (void* part = QueryMobileSyncPart(iid)) {
    *object = part;
    return S_OK;
  }
  *object = nullptr;
  // This interface is answered by a separate object: two queries give two presets, neither of
  // which is a part of this one.
  if (iid == IID_IRkCustomExportPreset) {
    try {
      CRkCustomExportPreset* preset = new (std::nothrow) CRkCustomExportPreset();
      if (preset == nullptr) return E_NOINTERFACE;
      // The preset's own QueryInterface fills the caller's pointer, and its result goes back
      // unchanged.
      return preset->QueryInterface(iid, object);
    } catch (...) {
      // An exception from the constructor must not cross the COM boundary, so it ends like a
      // failed allocation.
      return E_NOINTERFACE;
    }
  }
  return E_NOINTERFACE;
}
