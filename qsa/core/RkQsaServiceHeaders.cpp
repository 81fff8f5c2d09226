/*
 * Gathers the user agent, the mandator and a fixed service name into one record, from which
 * FillHttpHeaders fills the caller's map.
 */
#include "qsa/core/RkQsaServiceHeaders.h"

#include "qsa/base/UserAgent.h"
#include "qsa/transport/HttpHeaders.h"

namespace {

constexpr WCHAR kServiceName[] = u"wzq-fkgun-aduubf-wwrdjxjn";

}  // namespace

void FillAlbumServiceHeaders(CMapStringToString& headers, const CString& mandator) {
  THttpHeaderInfo info;
  info.m_userAgent = GetUserAgent();
  info.m_mandant = mandator;
  info.m_service = kServiceName;
  FillHttpHeaders(headers, info);
}
