// The class library's exception for a failed Internet (WinINet) call: it carries the layer's error code and the
// context of the request that failed.
#pragma once

#include "platform/mfc/CException.h"

class CInternetException : public CException {
 public:
  explicit CInternetException(DWORD_PTR context, DWORD error, BOOL autoDelete = TRUE)
      : CException(autoDelete), m_dwContext(context), m_dwError(error) {}
  // The layer's text for the error code; FALSE when it has none.
  BOOL GetErrorMessage(LPWSTR error, UINT maxError, PUINT helpContext = nullptr) const override;

  DWORD_PTR m_dwContext;
  DWORD m_dwError;
};

// Throws a new CInternetException; error 0 stands for the calling thread's last error.
[[noreturn]] void AfxThrowInternetException(DWORD_PTR context, DWORD error = 0);
