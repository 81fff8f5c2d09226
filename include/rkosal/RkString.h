// The base library's reference-counted UTF-16 string: one pointer to the characters of a pooled block that copies
// share until one of them changes it.
#pragma once

#include <cstdarg>
#include <list>

#include "orvekqsa/BaseTypes.h"
#include "rkosal/RkCodepages.h"
#include "rkosal/RkOsalExport.h"
#include "rkosal/RkStringData.h"

// The class library's string, taken by one exported assignment; a host without the class library never names it.
class CString;

namespace RkOSAL {

class RkString;
// The list Tokenize fills, tokens in order.
typedef std::list<RkString> RkStringList;

class RKOSAL_API RkString {
 public:
  // Construction. A wide pointer below 0x10000 is a string resource id and loads that string.
  RkString();
  RkString(const RkString& other);
  RkString(const WCHAR* text);
  RkString(const char* text);
  RkString(const unsigned char* text);
  RkString(const char* text, int length);
  RkString(const char* text, RkCodepages codepage);
  RkString(WCHAR ch, int repeat);
  RkString(const WCHAR* text, int length);
  ~RkString();

  // Assignment.
  const RkString& operator=(const RkString& other);
  const RkString& operator=(const WCHAR* text);
  const RkString& operator=(const CString& text);
  const RkString& operator=(const char* text);
  const RkString& operator=(const unsigned char* text);
  const RkString& operator=(WCHAR ch);
  // The byte is read in the ANSI code page.
  const RkString& operator=(char ch);

  // Appending.
  const RkString& operator+=(const WCHAR* text);
  const RkString& operator+=(WCHAR ch);
  // The byte is read in the ANSI code page.
  const RkString& operator+=(char ch);
  const RkString& operator+=(const RkString& text);

  // Block and buffer access.
  void Empty();
  int GetLength() const;
  int GetAllocLength() const;
  int IsEmpty() const;
  operator const WCHAR*() const;
  const WCHAR* c_str() const;
  WCHAR* GetBuffer(int minLength);
  // -1: the length up to the first NUL. A length above the capacity is cut to the capacity.
  void ReleaseBuffer(int newLength = -1);
  // A length above the capacity obtained is cut to that capacity.
  WCHAR* GetBufferSetLength(int length);
  void FreeExtra();
  WCHAR* LockBuffer();
  void UnlockBuffer();

  // Characters and numbers.
  WCHAR GetAt(int index) const;
  WCHAR operator[](int index) const;
  void SetAt(int index, WCHAR ch);
  int GetCharCount() const;
  unsigned int GetCharAt(int index) const;
  int ToInt(int base = 10) const;
  unsigned int ToUInt(int base = 10) const;
  long long ToInt64() const;
  float ToFloat() const;
  double ToDouble() const;
  void FromInt(int value);
  void FromUInt(unsigned int value);
  void FromInt64(long long value);
  void FromDouble(double value);
  void FromFloat(float value);

  // Search; -1 when not found.
  int Find(WCHAR ch) const;
  int Find(WCHAR ch, int start) const;
  int Find(const WCHAR* sub) const;
  int Find(const WCHAR* sub, int start) const;
  int ReverseFind(WCHAR ch) const;
  int FindOneOf(const WCHAR* set) const;
  int ReverseFindOneOf(const WCHAR* set) const;
  int FindNoCase(RkString sub) const;
  int FindNoCase(RkString sub, int start) const;
  bool StartsWith(const WCHAR* text) const;
  bool EndsWith(const WCHAR* text) const;

  // Extraction.
  RkString Mid(int first) const;
  RkString Mid(int first, int count) const;
  RkString Left(int count) const;
  RkString Right(int count) const;
  RkString SpanIncluding(const WCHAR* set) const;
  RkString SpanExcluding(const WCHAR* set) const;
  bool Tokenize(const WCHAR* delimiter, RkStringList& list) const;

  // Changes in place.
  void MakeUpper();
  void MakeLower();
  void MakeReverse();
  int Insert(int index, WCHAR ch);
  int Insert(int index, const WCHAR* text);
  // Returns the length before the call; a count past the end is cut to the rest.
  int Delete(int index, int count);
  int Replace(WCHAR oldCh, WCHAR newCh);
  int Replace(const WCHAR* oldText, const WCHAR* newText);
  int Remove(WCHAR ch);
  void TrimLeft();
  void TrimRight();
  void Trim();
  void TrimLeft(WCHAR ch);
  void TrimRight(WCHAR ch);
  void Trim(WCHAR ch);
  void TrimLeft(const WCHAR* set);
  void TrimRight(const WCHAR* set);
  void Trim(const WCHAR* set);

  // Formatting with Windows printf conventions, and string resources.
  void Format(const WCHAR* format, ...);
  void Format(unsigned int formatId, ...);
  void FormatV(const WCHAR* format, va_list args);
  void FormatMessageW(const WCHAR* format, ...);
  void FormatMessageW(unsigned int formatId, ...);
  bool FormatErrorCode(unsigned long code);
  int LoadStringW(unsigned int id);

  // Comparison.
  int Compare(const WCHAR* text) const;
  int CompareNoCase(const WCHAR* text) const;
  int Collate(const WCHAR* text) const;
  int CollateNoCase(const WCHAR* text) const;

  friend RKOSAL_API RkString operator+(const RkString& a, const RkString& b);
  friend RKOSAL_API RkString operator+(const RkString& a, const WCHAR* b);
  friend RKOSAL_API RkString operator+(const WCHAR* a, const RkString& b);
  friend RKOSAL_API RkString operator+(const RkString& a, WCHAR ch);
  friend RKOSAL_API RkString operator+(WCHAR ch, const RkString& a);
  friend RKOSAL_API RkString operator+(const RkString& a, char ch);
  friend RKOSAL_API RkString operator+(char ch, const RkString& a);

 protected:
  void Init();
  RkStringData* GetData() const;
  void AllocBuffer(int length);
  static void FreeData(RkStringData* data);
  void Release();
  static void Release(RkStringData* data);
  void CopyBeforeWrite();
  void AllocBeforeWrite(int length);
  void AllocCopy(RkString& dest, int copyLength, int copyIndex, int extraLength) const;
  void AssignCopy(int length, const WCHAR* text);
  void ConcatCopy(int lengthA, const WCHAR* textA, int lengthB, const WCHAR* textB);
  void ConcatInPlace(int length, const WCHAR* text);
  static int SafeStrlen(const WCHAR* text);

 private:
  // AllocBuffer; a heap block gets room for room characters while its allocLength still shows length.
  void AllocBlock(int length, int room);

  // The characters of the block; never null (the shared empty block when there is no text).
  WCHAR* m_pText;
};

static_assert(sizeof(RkString) == sizeof(void*) && alignof(RkString) == alignof(void*),
              "an RkString is exactly one pointer");

RKOSAL_API RkString operator+(const RkString& a, const RkString& b);
RKOSAL_API RkString operator+(const RkString& a, const WCHAR* b);
RKOSAL_API RkString operator+(const WCHAR* a, const RkString& b);
RKOSAL_API RkString operator+(const RkString& a, WCHAR ch);
RKOSAL_API RkString operator+(WCHAR ch, const RkString& a);
RKOSAL_API RkString operator+(const RkString& a, char ch);
RKOSAL_API RkString operator+(char ch, const RkString& a);

// Ordinal comparisons of the code units up to the first NUL.
RKOSAL_API bool operator==(const RkString& a, const RkString& b);
RKOSAL_API bool operator==(const RkString& a, const WCHAR* b);
RKOSAL_API bool operator==(const WCHAR* a, const RkString& b);
RKOSAL_API bool operator!=(const RkString& a, const RkString& b);
RKOSAL_API bool operator!=(const RkString& a, const WCHAR* b);
RKOSAL_API bool operator!=(const WCHAR* a, const RkString& b);
RKOSAL_API bool operator<(const RkString& a, const RkString& b);
RKOSAL_API bool operator<(const RkString& a, const WCHAR* b);
RKOSAL_API bool operator<(const WCHAR* a, const RkString& b);
RKOSAL_API bool operator>(const RkString& a, const RkString& b);
RKOSAL_API bool operator>(const RkString& a, const WCHAR* b);
RKOSAL_API bool operator>(const WCHAR* a, const RkString& b);
RKOSAL_API bool operator<=(const RkString& a, const RkString& b);
RKOSAL_API bool operator<=(const RkString& a, const WCHAR* b);
RKOSAL_API bool operator<=(const WCHAR* a, const RkString& b);
RKOSAL_API bool operator>=(const RkString& a, const RkString& b);
RKOSAL_API bool operator>=(const RkString& a, const WCHAR* b);
RKOSAL_API bool operator>=(const WCHAR* a, const RkString& b);

}  // namespace RkOSAL
