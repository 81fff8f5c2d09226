#include "platform/mfc/CException.h"

#include <algorithm>
#include <string_view>

namespace {

// The report shows at most this many characters of the message, terminator included.
constexpr UINT kReportTextCap = 512;

}  // namespace

BOOL CException::CopyErrorMessage(LPCWSTR text, LPWSTR error, UINT maxError, PUINT helpContext) {
  if (helpContext) *helpContext = 0;
  if (error == nullptr || maxError == 0) return FALSE;
  const std::u16string_view message(text);
  const size_t count = std::min<size_t>(message.size(), maxError - 1);
  std::copy_n(message.begin(), count, error);
  error[count] = 0;
  return TRUE;
}

BOOL CException::GetErrorMessage(LPWSTR error, UINT maxError, PUINT helpContext) const {
  if (helpContext) *helpContext = 0;
  if (error && maxError > 0) *error = 0;
  return FALSE;
}

int CException::ReportError(UINT type, UINT messageId) {
  WCHAR text[kReportTextCap];
  UINT helpContext = 0;
  if (GetErrorMessage(text, kReportTextCap, &helpContext)) return AfxMessageBox(text, type, helpContext);
  if (messageId != 0) return AfxMessageBox(messageId, type, helpContext);
  return AfxMessageBox(u"No error message is available.", type, helpContext);
}

void CException::Delete() {
  if (m_bAutoDelete) delete this;
}

BOOL CMemoryException::GetErrorMessage(LPWSTR error, UINT maxError, PUINT helpContext) const {
  return CopyErrorMessage(u"Out of memory.", error, maxError, helpContext);
}

BOOL CInvalidArgException::GetErrorMessage(LPWSTR error, UINT maxError, PUINT helpContext) const {
  return CopyErrorMessage(u"Encountered an improper argument.", error, maxError, helpContext);
}

void AfxThrowMemoryException() {
  static CMemoryException shared(FALSE);
  throw &shared;
}

void AfxThrowInvalidArgException() {
  static CInvalidArgException shared(FALSE);
  throw &shared;
}

void AfxThrowUserException() {
  static CUserException shared(FALSE);
  throw &shared;
}
