/*
 * Reads, lists and writes the string values kept per function and mandator in the current user's
 * registry. Reading and writing one value both build their key path in BuildMandatorKey, which
 * puts the default mandator in for a missing one and refuses a separator before the registry is
 * touched. Listing stops one level higher, at the function's key, and reports a key it cannot open
 * as an empty list, where the other two raise an error.
 */
#include "qsa/core/MandatorList.h"

#include "platform/registry/Registry.h"
#include "qsa/base/Registry.h"
#include "qsa/base/RkQsaException.h"
#include "qsa_helper/BasicLogLog.h"
#include "qsa_helper/BasicLogScopeLog.h"

namespace {

constexpr const WCHAR* kSource = u"qsa\\mandators";
constexpr const WCHAR* kMandatorsKey = u"Software\\Orvek\\Mandators";
// "The component could not be registered: no right to write the registry."
constexpr UINT IDS_NO_REGISTRY_WRITE = 86;
constexpr DWORD kMaxKeyNameChars = 256;

// An opened key, closed when the scope ends.
class CMandatorKeyScope {
 public:
  CMandatorKeyScope() = default;
  ~CMandatorKeyScope() {
    if (m_key != nullptr) RegCloseKey(m_key);
  }
  CMandatorKeyScope(const CMandatorKeyScope&) = delete;
  CMandatorKeyScope& operator=(const CMandatorKeyScope&) = delete;
  PHKEY Out() { return &m_key; }
  HKEY Get() const { return m_key; }

 private:
  HKEY m_key = nullptr;
};

// A null text becomes an empty one, in the log lines as in the key paths.
LPCWSTR Text(const WCHAR* text) { return text != nullptr ? text : u""; }

}  // namespace

CString CMandatorList::NormalizeMandator(const WCHAR* mandator) {
  return mandator == nullptr || mandator[0] == 0 ? CString(kDefaultMandator) : CString(mandator);
}

CString CMandatorList::BuildMandatorKey(const WCHAR* function, const WCHAR* mandator) {
  const CString normalized = NormalizeMandator(mandator);
  // With a separator in it, a mandator such as "a\b" would reach a key one level deeper than its
  // own. The exception is thrown as a pointer, so a handler has to catch a pointer.
  if (normalized.Find(u'\\') >= 0) throw new CRkQsaException(kSource, __LINE__, E_INVALIDARG, 0);
  CString key;
  // Function "mail" with a null mandator gives "Software\Orvek\Mandators\mail\orvek".
  key.Format(u"%s\\%s\\%s", kMandatorsKey, Text(function), normalized.GetString());
  return key;
}

void CMandatorList::GetRegisteredMandators(const WCHAR* function, CStringArray& mandators) {
  { C_BasicLog_ScopeLog scope(LOG_DEBUG, g_pBasicLog, u"CMandatorList::GetRegisteredMandators() func='%s'",
                              Text(function)); }
  mandators.RemoveAll();
  CString key;
  key.Format(u"%s\\%s", kMandatorsKey, Text(function));
  CMandatorKeyScope opened;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, key.GetString(), 0, KEY_READ, opened.Out()) != ERROR_SUCCESS) return;
  for (DWORD index = 0;; ++index) {
    WCHAR name[kMaxKeyNameChars + 1] = {};
    // The call takes the buffer's size here and leaves the name's length in its place, so the size
    // is set anew for each key.
    DWORD length = kMaxKeyNameChars + 1;
    if (RegEnumKeyExW(opened.Get(), index, name, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
    mandators.Add(name);
    LogPrintf(g_pBasicLog, LOG_DEBUG, u"'%s'", static_cast<LPCWSTR>(name));
  }
}

CString CMandatorList::GetRegisteredString(const WCHAR* function, const WCHAR* mandator, const WCHAR* parameter) {
  LogPrintf(g_pBasicLog, LOG_DEBUG, u"CMandatorList::GetRegisteredString() func='%s' mandator='%s', paramName='%s'",
            Text(function), Text(mandator), Text(parameter));
  CString value;
  CRegistry registry(HKEY_CURRENT_USER);
  if (!registry.ReadString(BuildMandatorKey(function, mandator).GetString(), parameter, value)) {
    throw new CRkQsaException(kSource, __LINE__, E_FAIL, 0);
  }
  LogPrintf(g_pBasicLog, LOG_DEBUG, u"\t-> '%s'", value.GetString());
  return value;
}

void CMandatorList::RegisterString(const WCHAR* function, const WCHAR* mandator, const WCHAR* parameter,
                                   const WCHAR* value, bool force) {
  LogPrintf(g_pBasicLog, LOG_DEBUG,
            u"CMandatorList::RegisterString() func='%s' mandator='%s', paramName='%s' strg='%s' force=%s",
            Text(function), Text(mandator), Text(parameter), Text(value), force ? u"TRUE" : u"FALSE");
  const CString key = BuildMandatorKey(function, mandator);
  CRegistry registry(HKEY_CURRENT_USER);
  CString existing;
  // With force the old value is not even looked up; without it a value that can be read is kept
  // and the call still succeeds.
  if (!force && registry.ReadString(key.GetString(), parameter, existing)) return;
  if (!registry.WriteString(key.GetString(), parameter, Text(value))) {
    throw new CRkQsaException(kSource, __LINE__, E_FAIL, IDS_NO_REGISTRY_WRITE);
  }
}
