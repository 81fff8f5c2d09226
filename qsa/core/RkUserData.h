// The user data: the user's account with the maker's online services, kept scrambled in the current user's
// registry, the table of service aliases and the three account operations of IRkUserData. A base part of the
// central service object, which overrides what it knows better (mandator, product, languages).
#pragma once

#include "orvekqsa/IRkUserData.h"
#include "platform/com/ComPtr.h"
#include "platform/mfc/CString.h"
#include "platform/types/BaseTypes.h"

// The service ids of the alias table.
enum ERkServiceId : DWORD {
  RKSVC_NONE = 1,
  RKSVC_DATALINK = 2,
  RKSVC_TUVLEK = 3,
  RKSVC_FAMREC = 4,
  RKSVC_QSA = 5,
  RKSVC_PAGECRAFT = 6,
  RKSVC_KASTREL = 7,
  RKSVC_JOURNAL = 8,
  RKSVC_FORUM = 9,
  RKSVC_WORKBENCH = 10,
  RKSVC_WLP = 11,
  RKSVC_PAGEBINDER = 12,
  RKSVC_EPISODES = 13,
  RKSVC_TUNESTORE = 14,
  RKSVC_YOUTUBE = 15,
  RKSVC_MYSPACE = 17,
  RKSVC_VIMEO = 18,
  RKSVC_SOUNDCLOUD = 19,
};

class CRkUserData : public IRkUserData {
 public:
  // The mandator part when the host names none.
  static constexpr const WCHAR* kDefaultMandator = u"orvek";
  // Bits of ReadUserData's flags.
  static constexpr DWORD kNeverAskHost = 0x1;
  static constexpr DWORD kAskHostFirst = 0x2;

  CRkUserData() = default;
  CRkUserData(const CRkUserData&) = delete;
  CRkUserData& operator=(const CRkUserData&) = delete;

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override;
  ULONG STDMETHODCALLTYPE AddRef() override;
  ULONG STDMETHODCALLTYPE Release() override;
  HRESULT STDMETHODCALLTYPE ReadUserData(IUnknown* host, TUserAccount* record, DWORD mode, const WCHAR* alias,
                                         const WCHAR* key, DWORD flags) override;
  HRESULT STDMETHODCALLTYPE DeleteUserData(IUnknown* host, const WCHAR* alias) override;
  // E_FAIL when a value could not be stored.
  HRESULT STDMETHODCALLTYPE WriteUserData(IUnknown* host, TUserAccount* record, const WCHAR* alias) override;
  HRESULT STDMETHODCALLTYPE GetServiceURL(IUnknown* host, TServiceUrls* record, const WCHAR* alias) override;
  HRESULT STDMETHODCALLTYPE FillUrlPlaceholders(IUnknown* host, TUrlParams* record, DWORD mode, const WCHAR* alias,
                                                const WCHAR* key, DWORD flags) override;
  HRESULT STDMETHODCALLTYPE GetServiceAlias(DWORD id, WCHAR* buffer, DWORD maxChars) override;
  ~CRkUserData() override = default;
  // "orvek".
  CString* STDMETHODCALLTYPE GetMandator(CString* out, IUnknown* host) override;
  HRESULT STDMETHODCALLTYPE GetReservedText(CString* out) override;
  // Nothing here: the central object answers them.
  HRESULT STDMETHODCALLTYPE GetProductInfo(TQsaProductInfo* record, IUnknown* host) override;
  HRESULT STDMETHODCALLTYPE GetDesiredLanguage(TDesiredLanguageList* list, IUnknown* host) override;
  // The first row whose alias equals the text without regard to case (the empty text is id 1).
  HRESULT STDMETHODCALLTYPE GetServiceId(CString alias, DWORD* id) override;
  HRESULT STDMETHODCALLTYPE CreateLoginKey(IUnknown* host, DWORD mode, const WCHAR* alias, const WCHAR* key, DWORD flags,
                                           CString* loginKey) override;
  HRESULT STDMETHODCALLTYPE RefreshServiceDirectory(IUnknown* host, TServicePage* pages, TUrlPlaceholder* placeholders,
                                                    const WCHAR* alias, DWORD flags) override;
  HRESULT STDMETHODCALLTYPE CheckServiceResponse(IXMLDOMDocument* response) override;

  // The alias of an id; empty for an id not in the table.
  static CString AliasOf(DWORD id);
  // The id of an alias, 0 when it is not in the table.
  static DWORD IdOf(const WCHAR* alias);
  // The product name of the alias's service from the string table; empty for an alias not in the table.
  static CString GetServiceDisplayName(const WCHAR* alias);

  // GetMandator with the stored host, "orvek" when it is empty, the alias itself for the marketplace's alias.
  CString GetMandatorKeyPart(const WCHAR* alias);
  // HKEY_CURRENT_USER's key of the account for the alias.
  CString BuildAccountKey(const WCHAR* alias);
  // The stored account into record (unscrambled); FALSE, record untouched, when a text value is missing or damaged.
  BOOL ReadAccountRecord(TUserAccount* record, const WCHAR* alias);
  // Stores the four texts scrambled; FALSE at the first value that could not be written.
  BOOL WriteAccountRecord(const TUserAccount* record, const WCHAR* alias);

  // The host pointer of the last call that passed one.
  IUnknown* GetHost() const { return m_host; }

 protected:
  // Keeps a reference on a non-null host; null leaves the stored one.
  void StoreHost(IUnknown* host);

 private:
  // ReadUserData after its checks.
  HRESULT ReadAccount(IUnknown* host, TUserAccount* record, DWORD mode, const WCHAR* alias, const WCHAR* key,
                      DWORD flags);
  // The host's account through IRkQsaCB_UserAccount into record; S_FALSE when it offers none.
  HRESULT AskHostForAccount(IUnknown* host, TUserAccount* record, const WCHAR* alias, BOOL& save);
  // The client id of a record without one: made once and stored beside the other values.
  CString MakeClientId(const CString& keyPath, const CString& scrambleKey);

  LONG m_refCount = 1;
  CComPtr<IUnknown> m_host;
};
