// The component's exceptions: a failure that must reach the edge of a host-facing operation, carrying where it was
// raised, an HRESULT and a user text from the string table. They are thrown as pointers to heap objects and the
// catcher calls Delete; CRkQsaException logs its raise, CRkException (for the browser dialogs' MIME filter) does not.
#pragma once

#include <cstdarg>

#include "platform/mfc/CException.h"
#include "platform/mfc/CString.h"
#include "platform/types/BaseTypes.h"
#include "platform/types/ErrorCodes.h"
#include "platform/types/WinFormat.h"

namespace rkexception {

// Calls body with a format-argument source over the arguments, each taken by its real type.
template <class Body, class... A>
void WithFormatArgs(Body&& body, const A&... args) {
  using winfmt::ToFormatArg;
  if constexpr (sizeof...(A) == 0) {
    winfmt::TypedArgSource source(nullptr, 0);
    body(source);
  } else {
    const winfmt::FormatArg list[] = {ToFormatArg(args)...};
    winfmt::TypedArgSource source(list, sizeof...(A));
    body(source);
  }
}

}  // namespace rkexception

// String-table ids of the exceptions' own texts.
constexpr UINT IDS_QSA_GENERAL_ERROR = 2;
constexpr UINT IDS_QSA_SUPPORT_INFO = 85;
constexpr UINT IDS_RK_GENERAL_ERROR = 99;
constexpr UINT IDS_RK_SUPPORT_INFO = 100;

// The fields both component exceptions carry after the class library's own, and their filling.
class CRkExceptionFields : public CException {
 public:
  // A formatted message is cut after this many characters.
  static constexpr int kMaxMessageChars = 4095;
  static constexpr int kPageArgCount = 16;

  // Set while the constructor fills in the message.
  BYTE m_bConstructing = 0;
  // While set, GetErrorMessage appends the support-information line.
  BYTE m_bSupportInfo = 0;
  // File name and extension of the source path, without its folders.
  CString m_strSourceFile;
  LONG m_nLine = 0;
  HRESULT m_hr = S_OK;
  // The formatted message, with any secret value it quoted masked.
  CString m_strMessage;
  // The error page a dialog shows for the exception, empty unless a catcher sets it, and that page's arguments.
  CString m_strPageName;
  CString m_strPageArgs[kPageArgCount];

 protected:
  // Fills the fields with m_bConstructing set; a messageId of 0 takes the text generalId.
  void Fill(LPCWSTR sourcePath, int line, HRESULT hr, UINT messageId, UINT generalId, winfmt::FormatArgSource& args);
};

class CRkQsaException : public CRkExceptionFields {
 public:
  // sourcePath may be null; messageId 0 gives the general error text, another id that string of the current
  // resource module formatted with the arguments (a missing string gives an empty message). Logs the raise.
  template <class... A>
  CRkQsaException(LPCWSTR sourcePath, int line, HRESULT hr, UINT messageId, const A&... args) {
    rkexception::WithFormatArgs(
        [&](winfmt::FormatArgSource& source) { Build(sourcePath, line, hr, messageId, source); }, args...);
  }
  // The same with the arguments of a C variadic caller.
  CRkQsaException(LPCWSTR sourcePath, int line, HRESULT hr, UINT messageId, va_list args);
  ~CRkQsaException() override;

  // FALSE when maxError is 0; otherwise the message, with the support-information line while m_bSupportInfo is set,
  // cut to maxError - 1 characters and terminated.
  BOOL GetErrorMessage(LPWSTR error, UINT maxError, PUINT helpContext = nullptr) const override;

 private:
  void Build(LPCWSTR sourcePath, int line, HRESULT hr, UINT messageId, winfmt::FormatArgSource& args);
};

// The exception of the browser dialogs' MIME filter: CRkQsaException's fields and texts, but it logs nothing, its
// general text is string 99 and its support line (string 100) names the module's file version.
class CRkException : public CRkExceptionFields {
 public:
  template <class... A>
  CRkException(LPCWSTR sourcePath, int line, HRESULT hr, UINT messageId, const A&... args) {
    rkexception::WithFormatArgs(
        [&](winfmt::FormatArgSource& source) { Build(sourcePath, line, hr, messageId, source); }, args...);
  }
  CRkException(LPCWSTR sourcePath, int line, HRESULT hr, UINT messageId, va_list args);
  ~CRkException() override;

  BOOL GetErrorMessage(LPWSTR error, UINT maxError, PUINT helpContext = nullptr) const override;

 private:
  void Build(LPCWSTR sourcePath, int line, HRESULT hr, UINT messageId, winfmt::FormatArgSource& args);
};

// Shows the message of a CRkQsaException built from the arguments (which logs it) in a message box with an OK
// button, throwing nothing. Does nothing when hr is 0, so callers may pass a result unchecked.
template <class... A>
void ShowQsaError(LPCWSTR sourcePath, int line, HRESULT hr, UINT messageId, const A&... args) {
  if (hr == S_OK) return;
  try {
    CRkQsaException error(sourcePath, line, hr, messageId, args...);
    error.m_bAutoDelete = FALSE;
    error.ReportError(MB_OK, 0);
  } catch (CException* raised) {
    raised->Delete();
  }
}
