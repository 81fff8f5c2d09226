/*
 * Turns a caught exception into a result and a log entry. RuleFor picks the site's rule by the
 * exception's dynamic type, MessageOf fetches its text, and Report writes the entry and hands back
 * the rule's result. CaughtExceptionResult rethrows the current exception to learn its type and
 * passes class library ones on to ExceptionResult.
 */
#include "qsa/transport/ExceptionResult.h"

#include <exception>
#include <new>
#include <string_view>

#include "platform/mfc/CException.h"
#include "platform/mfc/CInternetException.h"
#include "platform/mfc/CString.h"
#include "platform/types/LastError.h"
#include "platform/types/WideString.h"
#include "qsa/base/InternetErrorText.h"
#include "qsa/base/RkQsaException.h"
#include "qsa/transport/InternetSession.h"
#include "qsa/transport/RkHttpFile.h"

namespace {

// The longest message of an exception that the text entry quotes.
constexpr UINT kMaxExceptionTextChars = 4096;

CString MessageOf(const CException& raised) {
  if (const auto* internet = dynamic_cast<const CInternetException*>(&raised)) {
    return GetWinInetErrorText(internet->m_dwError);
  }
  WCHAR text[kMaxExceptionTextChars] = {};
  raised.GetErrorMessage(text, kMaxExceptionTextChars);
  return CString(text);
}

TCaughtRule RuleFor(CException& raised, const TCatchSite& site) {
  if (const auto* internet = dynamic_cast<const CInternetException*>(&raised); internet != nullptr && site.internet) {
    // Copied so that internetResult can replace the result while the site's log choice stays.
    TCaughtRule rule = *site.internet;
    if (site.internetResult) rule.result = site.internetResult(internet->m_dwError);
    return rule;
  }
  if (const auto* component = dynamic_cast<const CRkQsaException*>(&raised); component != nullptr && site.component) {
    return {component->m_hr, *site.component};
  }
  // Also reached by an internet or component exception for which the site sets no rule.
  return site.library;
}

HRESULT Report(const TCaughtRule& rule, const TCatchSite& site, const CString& text) {
  switch (rule.log) {
    case ECaughtLog::kNothing:
      break;
    case ECaughtLog::kText:
      CRkHttpFile::LogLongText(site.file, site.line, text);
      break;
    case ECaughtLog::kLastErrorText:
      CRkHttpFile::LogLongText(site.file, site.line, FormatLastErrorText(GetLastError()));
      break;
    case ECaughtLog::kLastErrorEntry:
      CRkHttpFile::LogLastError(site.file, site.line);
      break;
  }
  return rule.result;
}

}  // namespace

HRESULT ExceptionResult(CException* raised, const TCatchSite& site) {
  const TCaughtRule rule = RuleFor(*raised, site);
  // The text has to be taken before Delete ends the exception's life, and is built only when the
  // rule logs it.
  const CString text = rule.log == ECaughtLog::kText ? MessageOf(*raised) : CString();
  raised->Delete();
  return Report(rule, site, text);
}

HRESULT CaughtExceptionResult(const TCatchSite& site) {
  try {
    // Without an exception being handled, this rethrow would end the process through
    // std::terminate.
    throw;
  } catch (CException* raised) {
    return ExceptionResult(raised, site);
  } catch (const std::bad_alloc&) {
    // A site without an out-of-memory rule falls back to its library rule.
    return Report(site.outOfMemory.value_or(site.library), site, CString(u"out of memory"));
  } catch (const std::exception& raised) {
    return Report(site.library, site, CString(Utf8ToUtf16(std::string_view(raised.what()))));
  } catch (...) {
    return Report(site.library, site, CString(u"unknown exception"));
  }
}
