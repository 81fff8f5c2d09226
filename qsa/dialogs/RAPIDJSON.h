// The JSON reader of the web dialog's page messages: a small wrapper over a RapidJSON DOM that parses a wide
// text as UTF-8 and answers the root object's members as wide text.
#pragma once

// RapidJSON's parse stack adds to its null pointer before its first allocation, only to compare the sum; clang's
// pointer-overflow check stops a sanitizer run there, so the library's own functions are compiled without that
// check (the standard headers it uses come first, outside that region).
#include <iterator>
#include <limits>
#include <new>
#include <utility>
#if defined(__clang__)
#pragma clang attribute push(__attribute__((no_sanitize("pointer-overflow"))), apply_to = function)
#endif
#include <rapidjson/document.h>
#if defined(__clang__)
#pragma clang attribute pop
#endif

#include "platform/mfc/CString.h"
#include "platform/types/BaseTypes.h"

class RAPIDJSON {
 public:
  // Parses the text; a null text leaves an empty document that is not parsed.
  explicit RAPIDJSON(LPCWSTR text);
  virtual ~RAPIDJSON() = default;
  RAPIDJSON(const RAPIDJSON&) = delete;
  RAPIDJSON& operator=(const RAPIDJSON&) = delete;

  BOOL IsParsed() const { return m_parsed; }
  // The member of the root object as text (ValueToString); empty when not parsed, when the root is no object or
  // when it has no such member.
  CString GetString(LPCWSTR key) const;

  // A string's characters, an integer's decimal text, a floating value with six decimals; empty for null, true,
  // false, objects and arrays.
  static CString ValueToString(const rapidjson::Value& value);

 private:
  rapidjson::Document m_document;
  BOOL m_parsed = FALSE;
};
