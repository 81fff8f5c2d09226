// The user-data interface of the central service object: the user's account with the maker's online services (kept
// scrambled in the registry), the addresses of the service directory and the table of service aliases, with the
// records it exchanges and the host callback that may supply the account. The host calls it by slot, in this order.
#pragma once

#include <cstddef>

#include "orvekqsa/BaseTypes.h"
#include "orvekqsa/HostInfoRecords.h"
#include "orvekqsa/Unknown.h"

// The component's own text and XML document classes, named only by the slots a host does not call.
class CString;
struct IXMLDOMDocument;

// Characters of the text fields of the account, the service addresses and the page entries, terminator included.
inline constexpr int kUserDataTextChars = 512;
// Entries of a TUrlParams record, and the most entries of a page list and of a placeholder list.
inline constexpr int kUrlParamSlots = 10;
inline constexpr int kServicePageSlots = 10;
inline constexpr int kUrlPlaceholderSlots = 12;

#pragma pack(push, 1)

// The account; cbSize is 4104. Texts are zero-terminated UTF-16.
struct TUserAccount {
  DWORD cbSize;
  WCHAR userName[kUserDataTextChars];
  WCHAR password[kUserDataTextChars];
  // Supplied by the host; stored and given back, not otherwise used.
  WCHAR additional[kUserDataTextChars];
  // The client identifier sent in page addresses.
  WCHAR clientId[kUserDataTextChars];
  DWORD reserved;
};

// The addresses of one service; cbSize is 6148. A field the directory has no text for keeps what the caller put in.
struct TServiceUrls {
  DWORD cbSize;
  WCHAR registerUrl[kUserDataTextChars];
  WCHAR passwordReminderUrl[kUserDataTextChars];
  // The service's main address.
  WCHAR serviceUrl[kUserDataTextChars];
  WCHAR windowTitle[kUserDataTextChars];
  WCHAR extraUrl[kUserDataTextChars];
  WCHAR loginNameLabel[kUserDataTextChars];
};

struct TUrlParam {
  DWORD reserved;
  WCHAR name[kUserDataTextChars];
  WCHAR value[kUserDataTextChars];
};

// An address template on entry, the filled address and its query parameters on return.
struct TUrlParams {
  DWORD cbSize;
  // Entries in use; a new one is written at this index.
  DWORD count;
  TUrlParam params[kUrlParamSlots];
  WCHAR url[kUserDataTextChars];
};

// One directory entry to fill; cbSize is 3088. A list ends at the first entry whose inUse is 0.
struct TServicePage {
  DWORD cbSize;
  DWORD inUse;
  // Where the address stands in the directory document.
  WCHAR xpath[kUserDataTextChars];
  WCHAR url[kUserDataTextChars];
  WCHAR reserved0[kUserDataTextChars];
  DWORD reserved1;
  DWORD reserved2;
};

// One placeholder and its replacement; cbSize is 1288. A list ends at the first entry whose inUse is 0.
struct TUrlPlaceholder {
  DWORD cbSize;
  DWORD inUse;
  WCHAR name[128];
  WCHAR value[kUserDataTextChars];
};

#pragma pack(pop)

static_assert(sizeof(TUserAccount) == 4104 && offsetof(TUserAccount, userName) == 4 &&
              offsetof(TUserAccount, password) == 1028 && offsetof(TUserAccount, additional) == 2052 &&
              offsetof(TUserAccount, clientId) == 3076 && offsetof(TUserAccount, reserved) == 4100);
static_assert(sizeof(TServiceUrls) == 6148 && offsetof(TServiceUrls, registerUrl) == 4 &&
              offsetof(TServiceUrls, passwordReminderUrl) == 1028 && offsetof(TServiceUrls, serviceUrl) == 2052 &&
              offsetof(TServiceUrls, windowTitle) == 3076 && offsetof(TServiceUrls, extraUrl) == 4100 &&
              offsetof(TServiceUrls, loginNameLabel) == 5124);
static_assert(sizeof(TUrlParam) == 2052 && sizeof(TUrlParams) == 21552 && offsetof(TUrlParams, params) == 8 &&
              offsetof(TUrlParams, url) == 20528);
static_assert(sizeof(TServicePage) == 3088 && offsetof(TServicePage, xpath) == 8 && offsetof(TServicePage, url) == 1032 &&
              offsetof(TServicePage, reserved0) == 2056 && offsetof(TServicePage, reserved1) == 3080);
static_assert(sizeof(TUrlPlaceholder) == 1288 && offsetof(TUrlPlaceholder, name) == 8 &&
              offsetof(TUrlPlaceholder, value) == 264);

// The host's account: it gets the record as the component holds it (the first 4100 bytes), a save flag set to 0 and
// the service's addresses, fills the record and sets the flag when the record is to be stored.
struct IRkQsaCB_UserAccount : public IUnknown {
  virtual HRESULT STDMETHODCALLTYPE QSA_GetUserAccount(TUserAccount* account, BOOL* save, TServiceUrls* serviceUrls) = 0;
};

// Slots from the destructor on serve the component's own parts; a host calls only the slots before it.
struct IRkUserData : public IUnknown {
  // mode 1 with a key text XORs the first three texts with the key's low bytes. flags bit 0: never ask the host;
  // bit 1: ask the host without reading the registry first. S_FALSE when there is no complete account.
  virtual HRESULT STDMETHODCALLTYPE ReadUserData(IUnknown* host, TUserAccount* record, DWORD mode, const WCHAR* alias,
                                                 const WCHAR* key, DWORD flags) = 0;
  virtual HRESULT STDMETHODCALLTYPE DeleteUserData(IUnknown* host, const WCHAR* alias) = 0;
  virtual HRESULT STDMETHODCALLTYPE WriteUserData(IUnknown* host, TUserAccount* record, const WCHAR* alias) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetServiceURL(IUnknown* host, TServiceUrls* record, const WCHAR* alias) = 0;
  virtual HRESULT STDMETHODCALLTYPE FillUrlPlaceholders(IUnknown* host, TUrlParams* record, DWORD mode,
                                                        const WCHAR* alias, const WCHAR* key, DWORD flags) = 0;
  // The alias of a service id with its terminator, at most maxChars characters; E_FAIL for an unknown id.
  virtual HRESULT STDMETHODCALLTYPE GetServiceAlias(DWORD id, WCHAR* buffer, DWORD maxChars) = 0;
  virtual ~IRkUserData() = default;
  virtual CString* STDMETHODCALLTYPE GetMandator(CString* out, IUnknown* host) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetReservedText(CString* out) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetProductInfo(TQsaProductInfo* record, IUnknown* host) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetDesiredLanguage(TDesiredLanguageList* list, IUnknown* host) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetServiceId(CString alias, DWORD* id) = 0;
  virtual HRESULT STDMETHODCALLTYPE CreateLoginKey(IUnknown* host, DWORD mode, const WCHAR* alias, const WCHAR* key,
                                                   DWORD flags, CString* loginKey) = 0;
  virtual HRESULT STDMETHODCALLTYPE RefreshServiceDirectory(IUnknown* host, TServicePage* pages,
                                                            TUrlPlaceholder* placeholders, const WCHAR* alias,
                                                            DWORD flags) = 0;
  virtual HRESULT STDMETHODCALLTYPE CheckServiceResponse(IXMLDOMDocument* response) = 0;
};

// {A49D3E64-01D0-4C83-B81D-5623919B4ECC}
inline constexpr IID IID_IRkUserData = {0xA49D3E64, 0x01D0, 0x4C83, {0xB8, 0x1D, 0x56, 0x23, 0x91, 0x9B, 0x4E, 0xCC}};
// {1BC4B43F-D272-48ED-A5EA-419A0DBB624F}
inline constexpr IID IID_IRkQsaCB_UserAccount = {
    0x1BC4B43F, 0xD272, 0x48ED, {0xA5, 0xEA, 0x41, 0x9A, 0x0D, 0xBB, 0x62, 0x4F}};
