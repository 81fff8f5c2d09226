// The mandators' records in the current user's registry: below "Software\Orvek\Mandators" one key per function
// and mandator, holding one string value per parameter. Missing values and refused writes raise the component's
// error; a mandator that would name another key is refused.
#pragma once

#include "platform/mfc/CString.h"
#include "platform/mfc/CStringArray.h"
#include "platform/types/BaseTypes.h"

class CMandatorList {
 public:
  // The mandator a null or empty one stands for.
  static constexpr const WCHAR* kDefaultMandator = u"orvek";

  // The mandator, or "orvek" for a null or empty one.
  static CString NormalizeMandator(const WCHAR* mandator);
  // The function's mandators in registry order; empty when the function has none.
  static void GetRegisteredMandators(const WCHAR* function, CStringArray& mandators);
  // The parameter's string; raises E_FAIL when it is not registered.
  static CString GetRegisteredString(const WCHAR* function, const WCHAR* mandator, const WCHAR* parameter);
  // Writes the value unless one exists and force is false; raises E_FAIL with message 86 when it cannot be written.
  static void RegisterString(const WCHAR* function, const WCHAR* mandator, const WCHAR* parameter, const WCHAR* value,
                             bool force);

 private:
  // "Software\Orvek\Mandators\<function>\<mandator>"; raises E_INVALIDARG for a mandator with a key separator.
  static CString BuildMandatorKey(const WCHAR* function, const WCHAR* mandator);
};
