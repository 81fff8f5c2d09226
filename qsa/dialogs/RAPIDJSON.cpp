/*
 * Parses a JSON message once, on construction, and then hands out members of its top-level object
 * as text. Input is converted to UTF-8 for the parser, and strings are converted back on the way
 * out. A failed parse, a root that is not an object and a missing key all read as an empty string.
 */
#include "qsa/dialogs/RAPIDJSON.h"

#include <cinttypes>
#include <cstdio>
#include <string>

#include "platform/types/CodePage.h"
#include "qsa/transport/InternetSession.h"

namespace {

CString FromUtf8(const char* bytes, size_t count) {
  if (count == 0) return CString();
  // The first call only measures; the second fills a buffer of that length. A failed measurement
  // gives an empty text.
  const int length = MultiByteToWideChar(CP_UTF8, 0, bytes, static_cast<int>(count), nullptr, 0);
  std::u16string wide(static_cast<size_t>(length > 0 ? length : 0), u'\0');
  if (length > 0) MultiByteToWideChar(CP_UTF8, 0, bytes, static_cast<int>(count), wide.data(), length);
  // The component's texts end at a NUL: a string with "\u0000" is taken up to it.
  return CString(wide.c_str());
}

}  // namespace

RAPIDJSON::RAPIDJSON(LPCWSTR text) {
  if (text == nullptr) return;
  const CStringA utf8 = ToUtf8Bytes(CString(text));
  // The page chooses how deep its message nests: the iterative parser keeps its stack on the heap, never on the
  // thread's.
  m_document.Parse<rapidjson::kParseIterativeFlag>(utf8.GetString(), static_cast<size_t>(utf8.GetLength()));
  m_parsed = m_document.HasParseError() ? FALSE : TRUE;
}

CString RAPIDJSON::GetString(LPCWSTR key) const {
  if (!m_parsed || !m_document.IsObject() || key == nullptr) return CString();
  const CStringA name = ToUtf8Bytes(CString(key));
  // StringRef does not copy the characters, so name has to outlive the lookup.
  const auto member = m_document.FindMember(
      rapidjson::Value(rapidjson::StringRef(name.GetString(), static_cast<size_t>(name.GetLength()))));
  if (member == m_document.MemberEnd()) return CString();
  return ValueToString(member->value);
}

// Booleans, null, arrays and objects give an empty string, which callers cannot tell from a
// missing key.
CString RAPIDJSON::ValueToString(const rapidjson::Value& value) {
  char number[64];
  if (value.IsString()) return FromUtf8(value.GetString(), value.GetStringLength());
  // Integers are tested before doubles so that 7 reads "7", not "7.000000". The unsigned branch
  // below then gets only values above the signed 64-bit range.
  if (value.IsInt64()) {
    std::snprintf(number, sizeof number, "%" PRId64, value.GetInt64());
    return CString(number);
  }
  if (value.IsUint64()) {
    std::snprintf(number, sizeof number, "%" PRIu64, value.GetUint64());
    return CString(number);
  }
  if (value.IsDouble()) {
    // Measured first because "%f" writes out every integer digit: 1e300 needs over 300 characters,
    // far more than number holds. 1.5 becomes "1.500000".
    std::string text(static_cast<size_t>(std::snprintf(nullptr, 0, "%f", value.GetDouble())), '\0');
    std::snprintf(text.data(), text.size() + 1, "%f", value.GetDouble());
    return CString(text.c_str());
  }
  return CString();
}
