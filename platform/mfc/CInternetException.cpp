#include "platform/mfc/CInternetException.h"

#include "platform/system/SystemMessage.h"
#include "platform/types/LastError.h"

namespace {

// The most characters of an error text asked of the message table.
constexpr DWORD kMaxErrorTextChars = 1024;

}  // namespace

BOOL CInternetException::GetErrorMessage(LPWSTR error, UINT maxError, PUINT helpContext) const {
  WCHAR text[kMaxErrorTextChars];
  const DWORD length = FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, m_dwError,
                                      0, text, kMaxErrorTextChars, nullptr);
  if (length == 0) {
    if (helpContext) *helpContext = 0;
    if (error && maxError > 0) *error = 0;
    return FALSE;
  }
  return CopyErrorMessage(text, error, maxError, helpContext);
}

void AfxThrowInternetException(DWORD_PTR context, DWORD error) {
  throw new CInternetException(context, error != 0 ? error : GetLastError());
}
