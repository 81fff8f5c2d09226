// The class library's strings: CString, the wide (UTF-16) string with value semantics that the component passes
// around everywhere, and CStringA, its 8-bit companion for byte-oriented interfaces.
#pragma once

#include <concepts>
#include <cstdarg>
#include <compare>
#include <string>
#include <string_view>

#include "platform/types/BaseTypes.h"
#include "platform/types/WinFormat.h"

// Searches, comparisons and case mapping stop at the first NUL, as the C runtime functions they rest on; length,
// extraction, insertion and replacement count every character. A text pointer below 0x10000 given to a constructor
// or an assignment is a string-resource id and the string is loaded in its place.
class CString {
 public:
  CString() = default;
  CString(const CString&) = default;
  CString(CString&&) noexcept = default;
  CString(const WCHAR* text);
  CString(const char* text);
  CString(const WCHAR* text, int length);
  explicit CString(WCHAR ch, int repeat = 1);
  explicit CString(std::u16string_view text) : m_text(text) {}
  explicit CString(const std::u16string& text) : m_text(text) {}
  ~CString() = default;

  CString& operator=(const CString&) = default;
  CString& operator=(CString&&) noexcept = default;
  CString& operator=(const WCHAR* text);
  CString& operator=(const char* text);
  CString& operator=(WCHAR ch);

  CString& operator+=(const CString& text);
  CString& operator+=(const WCHAR* text);
  CString& operator+=(const char* text);
  CString& operator+=(WCHAR ch);
  CString& operator+=(char ch);
  void Append(const WCHAR* text) { *this += text; }
  void AppendChar(WCHAR ch) { m_text.push_back(ch); }

  int GetLength() const { return static_cast<int>(m_text.size()); }
  BOOL IsEmpty() const { return m_text.empty(); }
  void Empty() { m_text.clear(); }
  // Positions 0 to GetLength() may be read (the last gives the terminating 0); SetAt needs an existing character.
  WCHAR GetAt(int index) const;
  void SetAt(int index, WCHAR ch);
  template <std::integral I>
  WCHAR operator[](I index) const {
    return GetAt(static_cast<int>(index));
  }
  operator const WCHAR*() const { return m_text.c_str(); }
  const WCHAR* GetString() const { return m_text.c_str(); }

  // A writable buffer of at least minLength characters plus the terminator; ReleaseBuffer fixes the length again
  // (-1: up to the first NUL within the buffer).
  WCHAR* GetBuffer(int minLength = 0);
  WCHAR* GetBufferSetLength(int length);
  void ReleaseBuffer(int newLength = -1);

  int Find(WCHAR ch, int start = 0) const;
  int Find(const WCHAR* sub, int start = 0) const;
  int ReverseFind(WCHAR ch) const;
  int FindOneOf(const WCHAR* set) const;

  CString Mid(int first) const;
  CString Mid(int first, int count) const;
  CString Left(int count) const;
  CString Right(int count) const;
  CString SpanIncluding(const WCHAR* set) const;
  CString SpanExcluding(const WCHAR* set) const;
  // Skips delimiters, returns the next token and moves start behind it; at the end returns empty with start = -1.
  CString Tokenize(const WCHAR* delimiters, int& start) const;

  CString& MakeUpper();
  CString& MakeLower();
  CString& MakeReverse();
  int Replace(WCHAR oldCh, WCHAR newCh);
  int Replace(const WCHAR* oldText, const WCHAR* newText);
  int Remove(WCHAR ch);
  int Insert(int index, WCHAR ch);
  int Insert(int index, const WCHAR* text);
  int Delete(int index, int count = 1);

  CString& Trim();
  CString& Trim(WCHAR ch);
  CString& Trim(const WCHAR* set);
  CString& TrimLeft();
  CString& TrimLeft(WCHAR ch);
  CString& TrimLeft(const WCHAR* set);
  CString& TrimRight();
  CString& TrimRight(WCHAR ch);
  CString& TrimRight(const WCHAR* set);

  int Compare(const WCHAR* text) const;
  int CompareNoCase(const WCHAR* text) const;
  int Collate(const WCHAR* text) const;
  int CollateNoCase(const WCHAR* text) const;

  // Windows printf formats (%s wide, %S narrow); the format may also be a string-resource id.
  template <class... A>
  void Format(const WCHAR* format, const A&... args) {
    m_text = format ? winfmt::Format(format, args...) : std::u16string();
  }
  template <class... A>
  void Format(UINT formatId, const A&... args) {
    Format(ResourceText(formatId).GetString(), args...);
  }
  template <class... A>
  void AppendFormat(const WCHAR* format, const A&... args) {
    if (format) m_text += winfmt::Format(format, args...);
  }
  template <class... A>
  void AppendFormat(UINT formatId, const A&... args) {
    AppendFormat(ResourceText(formatId).GetString(), args...);
  }
  void FormatV(const WCHAR* format, va_list args);
  void AppendFormatV(const WCHAR* format, va_list args);

  // Loads string id from the current resource module, else from the component's own; FALSE (string unchanged)
  // when neither has it.
  BOOL LoadString(UINT id);

 private:
  static CString ResourceText(UINT id);
  void Assign(const WCHAR* text);
  void Assign(const char* text);
  size_t TextLength() const;

  std::u16string m_text;
};

bool operator==(const CString& a, const CString& b);
bool operator==(const CString& a, const WCHAR* b);
std::strong_ordering operator<=>(const CString& a, const CString& b);
std::strong_ordering operator<=>(const CString& a, const WCHAR* b);

CString operator+(const CString& a, const CString& b);
CString operator+(const CString& a, const WCHAR* b);
CString operator+(const WCHAR* a, const CString& b);
CString operator+(const CString& a, WCHAR b);
CString operator+(WCHAR a, const CString& b);
CString operator+(const CString& a, const char* b);
CString operator+(const char* a, const CString& b);

inline winfmt::FormatArg ToFormatArg(const CString& text) { return winfmt::ToFormatArg(text.GetString()); }

// An 8-bit string in the ANSI code page, made from wide text by conversion.
class CStringA {
 public:
  CStringA() = default;
  CStringA(const char* text);
  CStringA(const char* text, int length);
  CStringA(const WCHAR* text);
  CStringA(const CString& text);

  CStringA& operator=(const char* text);
  CStringA& operator=(const CString& text);
  CStringA& operator+=(const CStringA& text);
  CStringA& operator+=(const char* text);
  CStringA& operator+=(char ch);

  int GetLength() const { return static_cast<int>(m_text.size()); }
  BOOL IsEmpty() const { return m_text.empty(); }
  void Empty() { m_text.clear(); }
  operator const char*() const { return m_text.c_str(); }
  const char* GetString() const { return m_text.c_str(); }

  char* GetBuffer(int minLength = 0);
  char* GetBufferSetLength(int length);
  void ReleaseBuffer(int newLength = -1);

  template <class... A>
  void Format(const char* format, const A&... args) {
    m_text = format ? winfmt::Format(format, args...) : std::string();
  }

 private:
  static std::string FromWide(const WCHAR* text, size_t length);

  std::string m_text;
};

bool operator==(const CStringA& a, const CStringA& b);
bool operator==(const CStringA& a, const char* b);

inline winfmt::FormatArg ToFormatArg(const CStringA& text) { return winfmt::ToFormatArg(text.GetString()); }
