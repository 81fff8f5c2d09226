// The JSON reader of the web dialog's page messages: a small wrapper over a RapidJSON DOM that parses a wide
// text as UTF-8 and answers the root object's members as wide text.
#pragma once

#include <rapidjson/document.h>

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
