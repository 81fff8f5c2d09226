// The class library's exception family. Exceptions are thrown as pointers (throw new CSomeException, or the
// AfxThrow functions) and caught as pointers; the catcher calls Delete when done, which frees a heap object and
// leaves the shared objects of the AfxThrow functions alone.
#pragma once

#include "platform/mfc/AfxMessageBox.h"
#include "platform/types/BaseTypes.h"

class CException {
 public:
  explicit CException(BOOL autoDelete = TRUE) : m_bAutoDelete(autoDelete) {}
  CException(const CException&) = delete;
  CException& operator=(const CException&) = delete;
  virtual ~CException() = default;

  // Copies the message (at most maxError - 1 characters and a terminator); FALSE when there is none.
  virtual BOOL GetErrorMessage(LPWSTR error, UINT maxError, PUINT helpContext = nullptr) const;
  // Shows the message in the message box; without one, string messageId, or a stock text when that is 0.
  virtual int ReportError(UINT type = MB_OK, UINT messageId = 0);
  void Delete();

  // TRUE for an object made with new that Delete frees.
  BOOL m_bAutoDelete;

 protected:
  // Copies text into the caller's buffer as GetErrorMessage does.
  static BOOL CopyErrorMessage(LPCWSTR text, LPWSTR error, UINT maxError, PUINT helpContext);
};

// An allocation failed.
class CMemoryException : public CException {
 public:
  explicit CMemoryException(BOOL autoDelete = TRUE) : CException(autoDelete) {}
  BOOL GetErrorMessage(LPWSTR error, UINT maxError, PUINT helpContext = nullptr) const override;
};

// A caller passed an argument out of range (an index past the end, a negative length).
class CInvalidArgException : public CException {
 public:
  explicit CInvalidArgException(BOOL autoDelete = TRUE) : CException(autoDelete) {}
  BOOL GetErrorMessage(LPWSTR error, UINT maxError, PUINT helpContext = nullptr) const override;
};

// A failure the user was already told about (data exchange rejected an entry): catchers end quietly.
class CUserException : public CException {
 public:
  explicit CUserException(BOOL autoDelete = TRUE) : CException(autoDelete) {}
};

// Throw a shared, never-freed object: raising must not allocate when memory has run out.
[[noreturn]] void AfxThrowMemoryException();
[[noreturn]] void AfxThrowInvalidArgException();
[[noreturn]] void AfxThrowUserException();
