/*
 * Turns a header record into a map of request headers and checks header text before it is used.
 * Each value goes through one helper that applies the value check and stores or refuses it, so one
 * refused header doesn't stop the others. The check for complete lines uses the same value check
 * after testing the name.
 */
#include "qsa/transport/HttpHeaders.h"

#include "platform/mfc/AfxResource.h"
#include "qsa/base/FileHelpers.h"
#include "qsa/base/LanguageTable.h"
#include "qsa/base/UserAgent.h"
#include "qsa/base/VersionInfo.h"
#include "qsa_helper/BasicLogLog.h"

namespace {

// Characters that end a token in a header name.
constexpr WCHAR kHeaderSeparators[] = u"()<>@,;:\\\"/[]?={} \t";

BOOL IsTokenChar(WCHAR ch) {
  // Leaves 0x21 to 0x7E, so letters outside ASCII are refused too.
  if (ch <= 0x20 || ch >= 0x7F) return FALSE;
  for (const WCHAR* separator = kHeaderSeparators; *separator != u'\0'; ++separator) {
    if (*separator == ch) return FALSE;
  }
  return TRUE;
}

void PutHeader(CMapStringToString& headers, LPCWSTR name, const CString& value) {
  // A refusal leaves an entry already stored under this name as it was. The log gets the name but
  // not the value.
  if (!IsSafeHeaderValue(value)) {
    LogPrintf(g_pBasicLog, LOG_ERR, u"Header %s refused: its value holds a line break", name);
    return;
  }
  headers.SetAt(name, value.GetString());
}

CString LanguageHeaderValue(DWORD languageId) {
  CString value;
  value.Format(u"%s_%s", GetLcidLanguagePart(languageId, TRUE), GetLcidCountryPart(languageId, TRUE));
  return value;
}

}  // namespace

THttpHeaderInfo::THttpHeaderInfo()
    : m_mandant(kDefaultMandant),
      m_languageId(GetVersionInfoLanguage(GetModulePath(AfxGetResourceHandle()))),
      m_ifModifiedSince(false) {}

void FillHttpHeaders(CMapStringToString& headers, THttpHeaderInfo& info) {
  if (info.m_ifModifiedSince) PutHeader(headers, u"If-Modified-Since", CString(kIfModifiedSinceValue));
  if (!info.m_service.IsEmpty()) PutHeader(headers, u"X-ORV-Service", info.m_service);
  PutHeader(headers, u"X-ORV-User-Agent", GetUserAgent());
  if (!info.m_userAgent.IsEmpty()) PutHeader(headers, u"User-Agent", info.m_userAgent);
  if (info.m_languageId != 0) PutHeader(headers, u"X-ORV-Language", LanguageHeaderValue(info.m_languageId));
  // The version comes from the instance module, the default language from the resource module; the
  // two differ when resources are loaded from a separate DLL.
  PutHeader(headers, u"X-ORV-Version", GetProductVersion(GetModulePath(AfxGetInstanceHandle())));
  if (!info.m_mandant.IsEmpty()) PutHeader(headers, u"X-ORV-Mandant", info.m_mandant);
}

BOOL IsSafeHeaderValue(const CString& value) {
  for (int i = 0; i < value.GetLength(); ++i) {
    // The loop runs over the counted length, so it also sees a NUL inside the string, where an API
    // taking a terminated string would stop.
    if (value[i] == u'\r' || value[i] == u'\n' || value[i] == u'\0') return FALSE;
  }
  return TRUE;
}

BOOL IsSafeHeaderLine(const CString& line) {
  const int colon = line.Find(u':');
  // Covers both a missing colon (-1) and an empty name (0).
  if (colon <= 0) return FALSE;
  for (int i = 0; i < colon; ++i) {
    if (!IsTokenChar(line[i])) return FALSE;
  }
  // The first colon divides the line, so "X-Time: 10:30" has the value " 10:30". A line still
  // ending in CR LF is refused, so the terminator must be added after this check.
  return IsSafeHeaderValue(line.Mid(colon + 1));
}
