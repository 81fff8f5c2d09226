// The central object's mandators in the registry: registering the start address and visible name of one, reading
// them back, and the list of all with their names for the host.
#include <cstring>

#include "qsa/base/RkQsaException.h"
#include "qsa/base/TextHelpers.h"
#include "qsa/core/MandatorList.h"
#include "qsa/core/RkQsa.h"

namespace {

constexpr const WCHAR* kFunction = u"orvekqsa_v2";
constexpr const WCHAR* kUrlParameter = u"url";
constexpr const WCHAR* kNameParameter = u"name";

// The field's size goes in as bytes, but the count that comes back is in WCHARs, hence the
// multiplication for memcpy.
void CopyToField(WCHAR* field, int fieldBytes, const CString& text) {
  const int count = PrepareBufferForString(field, fieldBytes, text);
  std::memcpy(field, text.GetString(), static_cast<size_t>(count) * sizeof(WCHAR));
}

}  // namespace

// Address and name are two separate values under the same mandator, written one after the other,
// not as one unit.
void CRkQsa::RegisterMandator(const WCHAR* mandator, const WCHAR* startUrl, const WCHAR* name, bool force) {
  CMandatorList::RegisterString(kFunction, mandator, kUrlParameter, startUrl, force);
  CMandatorList::RegisterString(kFunction, mandator, kNameParameter, name, force);
}

CString CRkQsa::GetRegisteredMandatorName(const WCHAR* mandator) {
  return CMandatorList::GetRegisteredString(kFunction, mandator, kNameParameter);
}

CString CRkQsa::GetRegisteredMandatorUrl(const WCHAR* mandator) {
  return CMandatorList::GetRegisteredString(kFunction, mandator, kUrlParameter);
}

// Rebuilds the list from scratch, one record for each mandator whose name can be read.
void CRkQsa::GetRegisteredMandatorList(std::vector<_TMandatorInfo>& list) {
  list.clear();
  CStringArray mandators;
  CMandatorList::GetRegisteredMandators(kFunction, mandators);
  for (INT_PTR i = 0; i < mandators.GetSize(); ++i) {
    CString name;
    // A mandator whose name lookup throws is left out and the loop goes on. If the second of three
    // throws, the list gets two records, so its indexes need not match those in mandators.
    try {
      name = GetRegisteredMandatorName(mandators[i]);
    } catch (CException* missing) {
      missing->Delete();
      continue;
    }
    // Added only after the name was read, so a failed lookup leaves no half-filled record behind.
    _TMandatorInfo& info = list.emplace_back();
    info.cbSize = sizeof info;
    CopyToField(info.mandator, sizeof info.mandator, mandators[i]);
    CopyToField(info.name, sizeof info.name, name);
  }
}
