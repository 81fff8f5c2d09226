// The one translation of a caught exception into the component's HRESULT and log entry. Every catch arm names its
// source position and what each kind of exception yields there; the class library's exceptions are deleted here.
#pragma once

#include <functional>
#include <optional>

#include "platform/types/BaseTypes.h"
#include "platform/types/ErrorCodes.h"

class CException;

// The entry a catch arm logs at its source position.
enum class ECaughtLog : BYTE {
  // The arm guards a log write itself, or its caller reports the failure.
  kNothing,
  // The exception's text as a long-text entry: an internet exception's WinInet error text, another's own message.
  kText,
  // The thread's last-error text as a long-text entry.
  kLastErrorText,
  // The thread's last-error text as an error entry; the last error stays as it was.
  kLastErrorEntry,
};

// What one kind of exception yields at a catch arm.
struct TCaughtRule {
  HRESULT result;
  ECaughtLog log;
};

// What one catch arm makes of each kind; a kind without a rule of its own takes the class library's.
struct TCatchSite {
  LPCWSTR file;
  int line;
  // CException and every kind without a rule of its own (std::exception, unknown).
  TCaughtRule library{E_FAIL, ECaughtLog::kNothing};
  // CRkQsaException: its own HRESULT, and this entry.
  std::optional<ECaughtLog> component{};
  // CInternetException.
  std::optional<TCaughtRule> internet{};
  // When set, the internet exception's result is made from its WinInet error instead.
  std::function<HRESULT(DWORD)> internetResult{};
  // std::bad_alloc.
  std::optional<TCaughtRule> outOfMemory{};
};

// Logs what the site's rule for the exception's kind asks, deletes the exception and returns the rule's result.
HRESULT ExceptionResult(CException* raised, const TCatchSite& site);
// The same for the exception being handled; only to be called inside a catch arm.
HRESULT CaughtExceptionResult(const TCatchSite& site);
