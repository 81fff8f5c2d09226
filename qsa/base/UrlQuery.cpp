#include "qsa/base/UrlQuery.h"

#include "platform/mfc/AfxInet.h"
#include "platform/mfc/CStringArray.h"
#include "qsa/base/StringSplit.h"
#include "qsa/base/UrlHelpers.h"

namespace {

constexpr INT_PTR kParameterBlockSize = 10;

CString UpToQuery(const CString& text) {
  const int query = text.Find(u'?');
  return query >= 0 ? text.Left(query) : text;
}

}  // namespace

CUrlQuery::CUrlQuery(LPCWSTR address, DWORD flags) : m_flags(flags), m_parameters(kParameterBlockSize) {
  Parse(address);
}

CUrlQuery::~CUrlQuery() = default;

void CUrlQuery::Parse(LPCWSTR address) {
  const CString text = UnescapeUrl(RemoveUnresolvedUrlPlaceholders(address, TRUE));
  DWORD service = 0;
  CString server;
  CString object;
  INTERNET_PORT port = 0;
  AfxParseURL(text, service, server, object, port);
  m_path = UpToQuery(object);
  CStringArray tokens;
  SplitString(tokens, object, TRUE, u"?&");
  for (INT_PTR i = 0; i < tokens.GetSize(); ++i) {
    const CString& token = tokens.GetAt(i);
    const int equals = token.Find(u'=');
    if (equals >= 0) m_parameters.SetAt(token.Left(equals), token.Mid(equals + 1));
  }
  m_base = UpToQuery(text);
}

CString CUrlQuery::BuildUrl() const {
  CString url = m_base;
  CString name;
  CString value;
  for (POSITION pos = m_parameters.GetStartPosition(); pos != nullptr;) {
    m_parameters.GetNextAssoc(pos, name, value);
    url = AppendUrlParameter(url, name, value, m_flags != 0);
  }
  return url;
}
