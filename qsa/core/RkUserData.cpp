/*
 * Answers what IRkUserData can tell from one fixed table of services (ids, aliases and display
 * names) and builds the registry path of an account from the mandator and the alias. Lookups by
 * text go through FindAlias, lookups by id scan the rows directly. Operations that would need the
 * service itself store the host and fail here, leaving the work to a derived class. The stored
 * host later reaches the virtual GetMandator, so an override of that method changes the account
 * paths too.
 */
#include "qsa/core/RkUserData.h"

#include <iterator>

#include "platform/types/ErrorCodes.h"
#include "platform/types/Interlocked.h"

namespace {

struct TServiceAlias {
  DWORD id;
  const WCHAR* alias;
  // The string with the service's product name.
  UINT displayNameId;
};

// In lookup order; aliases are compared without regard to case.
constexpr TServiceAlias kServiceAliases[] = {
    {RKSVC_NONE, u"", 114},           {RKSVC_DATALINK, u"datalink", 123}, {RKSVC_TUVLEK, u"tuvlek", 115},
    {RKSVC_FAMREC, u"famrec", 126},   {RKSVC_QSA, u"qsa", 123},           {RKSVC_PAGECRAFT, u"pagecraft", 119},
    {RKSVC_KASTREL, u"kastrel", 124}, {RKSVC_JOURNAL, u"journal", 120},   {RKSVC_FORUM, u"forum", 113},
    {RKSVC_WORKBENCH, u"workbench", 118}, {RKSVC_WLP, u"wlp", 116},       {RKSVC_PAGEBINDER, u"pagebinder", 117},
    {RKSVC_EPISODES, u"episodes", 121}, {RKSVC_TUNESTORE, u"tunestore", 122}, {RKSVC_YOUTUBE, u"youtube", 114},
    {RKSVC_MYSPACE, u"myspace", 114}, {RKSVC_VIMEO, u"vimeo", 114},       {RKSVC_SOUNDCLOUD, u"soundcloud", 114},
};

constexpr WCHAR kAccountRoot[] = u"Software\\Orvek\\{D91A2B21-9F76-4687-8CD2-3BCD1EA2B35A}\\";

// Null and empty text differ: null finds no row, while empty text matches the first row, so IdOf
// gives 0 for null and 1 for u"". The returned row is static and needs no release.
const TServiceAlias* FindAlias(const WCHAR* alias) {
  if (alias == nullptr) return nullptr;
  const CString text(alias);
  for (const TServiceAlias& row : kServiceAliases) {
    if (text.CompareNoCase(row.alias) == 0) return &row;
  }
  return nullptr;
}

}  // namespace

HRESULT STDMETHODCALLTYPE CRkUserData::QueryInterface(REFIID iid, void** object) {
  if (object == nullptr) return E_NOINTERFACE;
  if (!IsEqualIID(iid, IID_IRkUserData)) {
    *object = nullptr;
    return E_NOINTERFACE;
  }
  *object = static_cast<IRkUserData*>(this);
  AddRef();
  return S_OK;
}

ULONG STDMETHODCALLTYPE CRkUserData::AddRef() { return static_cast<ULONG>(InterlockedIncrement(&m_refCount)); }

ULONG STDMETHODCALLTYPE CRkUserData::Release() {
  // The count starts at 1 for the creator. The result is kept in a local because the member no
  // longer exists after the delete.
  const LONG count = InterlockedDecrement(&m_refCount);
  if (count == 0) delete this;
  return static_cast<ULONG>(count);
}

HRESULT STDMETHODCALLTYPE CRkUserData::GetServiceURL(IUnknown* host, TServiceUrls*, const WCHAR*) {
  StoreHost(host);
  return E_FAIL;
}

HRESULT STDMETHODCALLTYPE CRkUserData::FillUrlPlaceholders(IUnknown* host, TUrlParams*, DWORD, const WCHAR*,
                                                           const WCHAR*, DWORD) {
  StoreHost(host);
  return E_FAIL;
}

HRESULT STDMETHODCALLTYPE CRkUserData::GetServiceAlias(DWORD id, WCHAR* buffer, DWORD maxChars) {
  for (const TServiceAlias& row : kServiceAliases) {
    if (row.id != id) continue;
    // Checked after the id matched, so an unknown id gives E_FAIL even with a null buffer.
    if (buffer == nullptr || maxChars == 0) return E_INVALIDARG;
    DWORD copied = 0;
    // Keeps one place for the terminator and truncates silently: for "qsa", maxChars 4 yields
    // "qsa" and maxChars 3 yields "qs", both with S_OK.
    for (; copied + 1 < maxChars && row.alias[copied] != u'\0'; ++copied) buffer[copied] = row.alias[copied];
    buffer[copied] = u'\0';
    return S_OK;
  }
  return E_FAIL;
}

CString* STDMETHODCALLTYPE CRkUserData::GetMandator(CString* out, IUnknown*) {
  if (out != nullptr) *out = kDefaultMandator;
  return out;
}

HRESULT STDMETHODCALLTYPE CRkUserData::GetReservedText(CString* out) {
  if (out != nullptr) out->Empty();
  return S_OK;
}

HRESULT STDMETHODCALLTYPE CRkUserData::GetProductInfo(TQsaProductInfo*, IUnknown*) { return S_OK; }

HRESULT STDMETHODCALLTYPE CRkUserData::GetDesiredLanguage(TDesiredLanguageList*, IUnknown*) { return S_OK; }

HRESULT STDMETHODCALLTYPE CRkUserData::GetServiceId(CString alias, DWORD* id) {
  const TServiceAlias* row = FindAlias(alias.GetString());
  if (row == nullptr) return E_FAIL;
  if (id == nullptr) return E_POINTER;
  *id = row->id;
  return S_OK;
}

HRESULT STDMETHODCALLTYPE CRkUserData::CreateLoginKey(IUnknown* host, DWORD, const WCHAR*, const WCHAR*, DWORD,
                                                      CString*) {
  StoreHost(host);
  return E_FAIL;
}

HRESULT STDMETHODCALLTYPE CRkUserData::RefreshServiceDirectory(IUnknown* host, TServicePage*, TUrlPlaceholder*,
                                                               const WCHAR*, DWORD) {
  StoreHost(host);
  return E_FAIL;
}

HRESULT STDMETHODCALLTYPE CRkUserData::CheckServiceResponse(IXMLDOMDocument*) { return S_OK; }

CString CRkUserData::AliasOf(DWORD id) {
  for (const TServiceAlias& row : kServiceAliases) {
    if (row.id == id) return CString(row.alias);
  }
  return CString();
}

DWORD CRkUserData::IdOf(const WCHAR* alias) {
  const TServiceAlias* row = FindAlias(alias);
  return row != nullptr ? row->id : 0;
}

CString CRkUserData::GetServiceDisplayName(const WCHAR* alias) {
  const TServiceAlias* row = FindAlias(alias);
  // The row with the empty alias carries a string id as well, but it names no service and so gets
  // no name.
  if (row == nullptr || row->alias[0] == u'\0') return CString();
  CString name;
  name.LoadString(row->displayNameId);
  return name;
}

CString CRkUserData::GetMandatorKeyPart(const WCHAR* alias) {
  CString mandator;
  GetMandator(&mandator, m_host);
  if (mandator.IsEmpty()) mandator = kDefaultMandator;
  if (IdOf(alias) == RKSVC_TUVLEK) mandator = AliasOf(RKSVC_TUVLEK);
  return mandator;
}

CString CRkUserData::BuildAccountKey(const WCHAR* alias) {
  CString key = kAccountRoot;
  key += GetMandatorKeyPart(alias);
  key += u"\\";
  CString aliasPart;
  if (const TServiceAlias* row = FindAlias(alias)) {
    // Both aliases share one account: with the default mandator, "datalink" and "qsa" both end in
    // orvek\qsa\.
    aliasPart = row->id == RKSVC_DATALINK ? AliasOf(RKSVC_QSA) : CString(row->alias);
  }
  // A null, unknown or empty alias adds nothing, which leaves the mandator's own key, the parent
  // of the service keys.
  if (!aliasPart.IsEmpty()) key += aliasPart + u"\\";
  return key;
}

void CRkUserData::StoreHost(IUnknown* host) {
  if (host != nullptr) m_host = host;
}
