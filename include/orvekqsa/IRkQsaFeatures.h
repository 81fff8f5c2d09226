// The online feature interfaces of the central service object: the music shop, the news feed, screen sharing, the
// knowledge base, the communicator, mobile sync and the custom export presets. The host calls them by slot.
#pragma once

#include "orvekqsa/BaseTypes.h"
#include "orvekqsa/IRkQsa.h"
#include "orvekqsa/Unknown.h"

// Declares seven abstract COM interfaces, each with an IID that a client passes to QueryInterface
// to get the matching pointer. Callbacks arrive as plain IUnknown, so an implementation has to
// query them for the interface it wants to call. The records are only forward-declared, which is
// enough for pointers; code that reads or fills one needs its full definition. A published
// interface must keep its method order and signatures, because a host built against the old layout
// would still get the pointer under the same IID and then call the wrong slot.
struct HWND__;
typedef HWND__* HWND;
struct HINSTANCE__;
typedef HINSTANCE__* HINSTANCE;
struct RECT;
struct FILETIME;
struct TMusicShopSearchInfo;
struct _TMessage;
struct _TFrequencyDefinition;
struct _TNewsDialogInfo;
struct TMobileSyncSettings;
struct TCustomExportPresetInfo;

// IUnknown takes slots 0 to 2, so QSA_MusicShop_Open is slot 3 and QSA_MusicShop_Navigate slot 4.
struct IRkQsaMusicShop : public IUnknown {
  virtual HRESULT STDMETHODCALLTYPE QSA_MusicShop_Open(IUnknown* callback, HWND parent, const RECT* position,
                                                       DWORD flags) = 0;
  virtual HRESULT STDMETHODCALLTYPE QSA_MusicShop_Navigate(HWND window, const TMusicShopSearchInfo* search) = 0;
};

// Slots run from Init at 3 to LoadResourceLibrary at 12. The last one returns a module handle
// instead of an HRESULT, so SUCCEEDED and FAILED mean nothing on its result.
struct IRkQsa_NewsFeed : public IUnknown {
  virtual HRESULT STDMETHODCALLTYPE Init(IUnknown* callback, const WCHAR* newsUrl, DWORD acceptFlags) = 0;
  virtual HRESULT STDMETHODCALLTYPE StartDownload(DWORD downloadFlags) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetVersion(WCHAR* buffer, DWORD capacity) = 0;
  virtual HRESULT STDMETHODCALLTYPE FindCacheFile(FILETIME* modified) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetFirstMessage(_TMessage* message) = 0;
  // Takes no position or index, so the place in the walk has to come from the object or the
  // record, not from an argument.
  virtual HRESULT STDMETHODCALLTYPE GetNextMessage(_TMessage* message) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetGeneration(WCHAR* buffer, DWORD capacity) = 0;
  virtual HRESULT STDMETHODCALLTYPE CopyBuffer(_TFrequencyDefinition* frequency) = 0;
  virtual HRESULT STDMETHODCALLTYPE ShowDialog(_TNewsDialogInfo* dialog) = 0;
  // Loads the component's language library for the callback's host; answers the previous resource module or null.
  virtual HINSTANCE STDMETHODCALLTYPE LoadResourceLibrary(IUnknown* callback) = 0;
};

struct IRkScreenSharing : public IUnknown {
  virtual HRESULT STDMETHODCALLTYPE IsAvailable(IUnknown* callback, DWORD role) = 0;
  virtual HRESULT STDMETHODCALLTYPE Start(IUnknown* callback, DWORD role) = 0;

 protected:
  // Protected, so a holder of the interface pointer can't delete it and must call Release.
  // Declared after the methods, it leaves their slots at 3 and 4.
  virtual ~IRkScreenSharing() = default;
};

struct IRkKnowledgeBase : public IUnknown {
  // Shares its name and slot 3 with the IRkCommunicator method but takes four arguments instead of
  // two, so the two interface pointers are not interchangeable.
  virtual HRESULT STDMETHODCALLTYPE GetPageUrl(DWORD page, IUnknown* host, const WCHAR* question,
                                               const WCHAR* url) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetDesiredLanguage(TDesiredLanguageList* languages) = 0;

 protected:
  virtual ~IRkKnowledgeBase() = default;
};

struct IRkCommunicator : public IUnknown {
  virtual HRESULT STDMETHODCALLTYPE GetPageUrl(DWORD page, IUnknown* host) = 0;

 protected:
  virtual ~IRkCommunicator() = default;
};

struct IRkMobileSync : public IUnknown {
  virtual HRESULT STDMETHODCALLTYPE Start(IUnknown* notify, TMobileSyncSettings* settings) = 0;
  virtual HRESULT STDMETHODCALLTYPE Stop() = 0;
  virtual HRESULT STDMETHODCALLTYPE AddFirewallException() = 0;
  virtual HRESULT STDMETHODCALLTYPE RemoveFirewallException() = 0;

 protected:
  // Must stay below the methods: a virtual destructor that adds its own table entry ahead of Start
  // would move all four of them.
  virtual ~IRkMobileSync() = default;
};

// Each query of the central object for this interface makes a new object of its own.
struct IRkCustomExportPreset : public IUnknown {
  // The record is non-const for the upload too, so a caller can't rely on the signature to keep it
  // unchanged.
  virtual HRESULT STDMETHODCALLTYPE UploadPreset(IUnknown* callback, TCustomExportPresetInfo* preset) = 0;
  virtual HRESULT STDMETHODCALLTYPE DownloadPreset(IUnknown* callback, TCustomExportPresetInfo* preset) = 0;
};

// {90C87091-8535-444A-BF7E-1987293257F9}
inline constexpr IID IID_IRkQsaMusicShop = {
    0x90C87091, 0x8535, 0x444A, {0xBF, 0x7E, 0x19, 0x87, 0x29, 0x32, 0x57, 0xF9}};
// {D46B20C7-D855-43BF-AAA8-13E58064EB1C}
inline constexpr IID IID_IRkQsa_NewsFeed = {
    0xD46B20C7, 0xD855, 0x43BF, {0xAA, 0xA8, 0x13, 0xE5, 0x80, 0x64, 0xEB, 0x1C}};
// {99729185-9869-40CA-BE49-2FA686818463}
inline constexpr IID IID_IRkScreenSharing = {
    0x99729185, 0x9869, 0x40CA, {0xBE, 0x49, 0x2F, 0xA6, 0x86, 0x81, 0x84, 0x63}};
// {435F39E8-C084-4E68-840D-DF9E81B40FE7}
inline constexpr IID IID_IRkKnowledgeBase = {
    0x435F39E8, 0xC084, 0x4E68, {0x84, 0x0D, 0xDF, 0x9E, 0x81, 0xB4, 0x0F, 0xE7}};
// {B1A6E452-F656-4E7D-8AFB-1AFB4B3B8EF5}
inline constexpr IID IID_IRkCommunicator = {
    0xB1A6E452, 0xF656, 0x4E7D, {0x8A, 0xFB, 0x1A, 0xFB, 0x4B, 0x3B, 0x8E, 0xF5}};
// {9A06D5D5-EC4B-45A0-8933-A9F39314DEF9}
inline constexpr IID IID_IRkMobileSync = {
    0x9A06D5D5, 0xEC4B, 0x45A0, {0x89, 0x33, 0xA9, 0xF3, 0x93, 0x14, 0xDE, 0xF9}};
// {5DE7687A-27C7-4E24-9E13-268684207A95}
inline constexpr IID IID_IRkCustomExportPreset = {
    0x5DE7687A, 0x27C7, 0x4E24, {0x9E, 0x13, 0x26, 0x86, 0x84, 0x20, 0x7A, 0x95}};
