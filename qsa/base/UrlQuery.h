// A service address split into its base (the address before its query) and a map of its query parameters, so
// parameters can be set and the address rebuilt.
#pragma once

#include "platform/mfc/CMapStringToString.h"
#include "platform/mfc/CString.h"
#include "platform/types/BaseTypes.h"

class CUrlQuery {
 public:
  // flags not 0: names and values are escaped when the address is rebuilt.
  CUrlQuery(LPCWSTR address, DWORD flags);
  CUrlQuery(const CUrlQuery&) = delete;
  CUrlQuery& operator=(const CUrlQuery&) = delete;
  ~CUrlQuery();

  // Removes the placeholders, unescapes the address and takes base, path and parameters from it; a later parameter
  // of the same name replaces an earlier one, and tokens without "=" are no parameters.
  void Parse(LPCWSTR address);
  // The base followed by every parameter in the map's iteration order (AppendUrlParameter).
  CString BuildUrl() const;

  void SetParameter(const CString& name, const CString& value) { m_parameters.SetAt(name, value); }
  const CMapStringToString& GetParameters() const { return m_parameters; }
  const CString& GetBase() const { return m_base; }
  const CString& GetPath() const { return m_path; }
  DWORD GetFlags() const { return m_flags; }

 private:
  CString m_base;  // the unescaped address up to its first "?"
  CString m_path;  // the object of the address up to its first "?"
  DWORD m_flags;
  CMapStringToString m_parameters;  // name to value
};
