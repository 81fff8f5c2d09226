// RkString operations on whole texts: construction from other text types, assignment, concatenation, character
// access, number conversion, search, extraction and comparison.
#include <cstring>
#include <string>
#include <string_view>

#include "platform/mfc/CString.h"
#include "platform/types/CodePage.h"
#include "platform/types/WideCrt.h"
#include "rkosal/RkString.h"
#include "rkosal/RkStringList.h"
#include "rkosal/RkTextSearch.h"
#include "rkosal/RkWString.h"

namespace RkOSAL {

namespace {

// One byte read in the ANSI code page, so that 0xE4 becomes U+00E4 and not a sign-extended 0xFFE4.
WCHAR WidenAnsiByte(char ch) {
  WCHAR wide = 0;
  if (MultiByteToWideChar(CP_ACP, 0, &ch, 1, &wide, 1) != 1) wide = static_cast<unsigned char>(ch);
  return wide;
}

const WCHAR* OrEmpty(const WCHAR* text) { return text != nullptr ? text : u""; }

int Sign(int value) { return value < 0 ? -1 : (value > 0 ? 1 : 0); }

}  // namespace

RkString::RkString(const WCHAR* text) {
  Init();
  if (text == nullptr) return;
  if (IS_INTRESOURCE(text)) {
    LoadStringW(static_cast<unsigned int>(reinterpret_cast<ULONG_PTR>(text)));
    return;
  }
  AssignCopy(SafeStrlen(text), text);
}

RkString::RkString(const char* text) {
  Init();
  *this = text;
}

RkString::RkString(const unsigned char* text) {
  Init();
  *this = reinterpret_cast<const char*>(text);
}

RkString::RkString(const char* text, int length) {
  Init();
  if (length <= 0 || text == nullptr) return;
  AllocBuffer(length);
  const int produced = MultiByteToWideChar(CP_ACP, 0, text, length, m_pText, length);
  GetData()->length = produced > 0 ? produced : 0;
  m_pText[GetData()->length] = 0;
}

RkString::RkString(const char* text, RkCodepages codepage) {
  Init();
  const RkWString wide(text, codepage);
  AssignCopy(wide.GetLength(), wide.c_str());
}

RkString::RkString(WCHAR ch, int repeat) {
  Init();
  if (repeat < 1) return;
  AllocBuffer(repeat);
  for (int i = 0; i < repeat; ++i) m_pText[i] = ch;
}

RkString::RkString(const WCHAR* text, int length) {
  Init();
  if (length <= 0) return;
  AllocBuffer(length);
  std::memcpy(m_pText, text, static_cast<size_t>(length) * sizeof(WCHAR));
}

const RkString& RkString::operator=(const WCHAR* text) {
  AssignCopy(SafeStrlen(text), text);
  return *this;
}

const RkString& RkString::operator=(const CString& text) {
  const WCHAR* chars = text;
  AssignCopy(SafeStrlen(chars), chars);
  return *this;
}

const RkString& RkString::operator=(const char* text) {
  const RkWString wide(text, eCodepageAnsi);
  AssignCopy(wide.GetLength(), wide.c_str());
  return *this;
}

const RkString& RkString::operator=(const unsigned char* text) { return *this = reinterpret_cast<const char*>(text); }

const RkString& RkString::operator=(WCHAR ch) {
  AssignCopy(1, &ch);
  return *this;
}

const RkString& RkString::operator=(char ch) { return *this = WidenAnsiByte(ch); }

const RkString& RkString::operator+=(const WCHAR* text) {
  ConcatInPlace(SafeStrlen(text), text);
  return *this;
}

const RkString& RkString::operator+=(WCHAR ch) {
  ConcatInPlace(1, &ch);
  return *this;
}

const RkString& RkString::operator+=(char ch) { return *this += WidenAnsiByte(ch); }

const RkString& RkString::operator+=(const RkString& text) {
  ConcatInPlace(text.GetLength(), text.m_pText);
  return *this;
}

RkString operator+(const RkString& a, const RkString& b) {
  RkString result;
  result.ConcatCopy(a.GetLength(), a.m_pText, b.GetLength(), b.m_pText);
  return result;
}

RkString operator+(const RkString& a, const WCHAR* b) {
  RkString result;
  result.ConcatCopy(a.GetLength(), a.m_pText, RkString::SafeStrlen(b), b);
  return result;
}

RkString operator+(const WCHAR* a, const RkString& b) {
  RkString result;
  result.ConcatCopy(RkString::SafeStrlen(a), a, b.GetLength(), b.m_pText);
  return result;
}

RkString operator+(const RkString& a, WCHAR ch) {
  RkString result;
  result.ConcatCopy(a.GetLength(), a.m_pText, 1, &ch);
  return result;
}

RkString operator+(WCHAR ch, const RkString& a) {
  RkString result;
  result.ConcatCopy(1, &ch, a.GetLength(), a.m_pText);
  return result;
}

RkString operator+(const RkString& a, char ch) { return a + WidenAnsiByte(ch); }

RkString operator+(char ch, const RkString& a) { return WidenAnsiByte(ch) + a; }

WCHAR RkString::GetAt(int index) const { return m_pText[index]; }

WCHAR RkString::operator[](int index) const { return m_pText[index]; }

void RkString::SetAt(int index, WCHAR ch) {
  CopyBeforeWrite();
  m_pText[index] = ch;
}

int RkString::GetCharCount() const { return IsEmpty() ? 0 : static_cast<int>(wcslen(m_pText)); }

unsigned int RkString::GetCharAt(int index) const { return IsEmpty() ? 0 : static_cast<unsigned int>(m_pText[index]); }

int RkString::ToInt(int base) const { return static_cast<int>(wcstol(m_pText, nullptr, base)); }

unsigned int RkString::ToUInt(int base) const { return static_cast<unsigned int>(wcstoul(m_pText, nullptr, base)); }

long long RkString::ToInt64() const { return _wcstoi64(m_pText, nullptr, 10); }

float RkString::ToFloat() const { return static_cast<float>(wcstod(m_pText, nullptr)); }

double RkString::ToDouble() const { return wcstod(m_pText, nullptr); }

int RkString::Find(WCHAR ch) const {
  if (IsEmpty()) return -1;
  const WCHAR* found = wcschr(m_pText, ch);
  return found != nullptr ? static_cast<int>(found - m_pText) : -1;
}

int RkString::Find(WCHAR ch, int start) const {
  if (start < 0) start = 0;
  if (start >= GetLength()) return -1;
  const WCHAR* found = wcschr(m_pText + start, ch);
  return found != nullptr ? static_cast<int>(found - m_pText) : -1;
}

int RkString::Find(const WCHAR* sub) const { return Find(sub, 0); }

int RkString::Find(const WCHAR* sub, int start) const {
  const int length = GetLength();
  if (start < 0) start = 0;
  if (start > length) return -1;
  const WCHAR* text = OrEmpty(sub);
  return FindText(m_pText, length, start, text, static_cast<int>(std::char_traits<WCHAR>::length(text)));
}

int RkString::ReverseFind(WCHAR ch) const {
  const WCHAR* found = wcsrchr(m_pText, ch);
  return found != nullptr ? static_cast<int>(found - m_pText) : -1;
}

int RkString::FindOneOf(const WCHAR* set) const {
  const WCHAR* found = wcspbrk(m_pText, OrEmpty(set));
  return found != nullptr ? static_cast<int>(found - m_pText) : -1;
}

int RkString::ReverseFindOneOf(const WCHAR* set) const {
  RkString reversed(*this);
  reversed.MakeReverse();
  const int index = reversed.FindOneOf(set);
  return index < 0 ? -1 : GetLength() - index - 1;
}

int RkString::FindNoCase(RkString sub) const { return FindNoCase(sub, 0); }

int RkString::FindNoCase(RkString sub, int start) const {
  RkString text(*this);
  text.MakeLower();
  sub.MakeLower();
  return text.Find(sub.c_str(), start);
}

bool RkString::StartsWith(const WCHAR* text) const {
  const RkString prefix(text);
  const int length = prefix.GetLength();
  if (length == 0 || length > GetLength()) return false;
  return std::u16string_view(m_pText, length) == std::u16string_view(prefix.m_pText, length);
}

bool RkString::EndsWith(const WCHAR* text) const {
  const RkString suffix(text);
  const int length = suffix.GetLength();
  if (length == 0 || length > GetLength()) return false;
  return std::u16string_view(m_pText + GetLength() - length, length) == std::u16string_view(suffix.m_pText, length);
}

RkString RkString::Mid(int first) const { return Mid(first, GetLength() - first); }

RkString RkString::Mid(int first, int count) const {
  const int length = GetLength();
  if (first < 0) first = 0;
  if (count < 0) count = 0;
  if (first > length) first = length;
  if (count > length - first) count = length - first;
  if (first == 0 && count == length) return *this;
  RkString result;
  AllocCopy(result, count, first, 0);
  return result;
}

RkString RkString::Left(int count) const {
  if (count < 0) count = 0;
  if (count >= GetLength()) return *this;
  RkString result;
  AllocCopy(result, count, 0, 0);
  return result;
}

RkString RkString::Right(int count) const {
  if (count < 0) count = 0;
  if (count >= GetLength()) return *this;
  RkString result;
  AllocCopy(result, count, GetLength() - count, 0);
  return result;
}

RkString RkString::SpanIncluding(const WCHAR* set) const {
  return Left(static_cast<int>(wcsspn(m_pText, OrEmpty(set))));
}

RkString RkString::SpanExcluding(const WCHAR* set) const {
  return Left(static_cast<int>(wcscspn(m_pText, OrEmpty(set))));
}

bool RkString::Tokenize(const WCHAR* delimiter, RkStringList& list) const {
  list.clear();
  const int length = GetLength();
  const int step = SafeStrlen(delimiter);
  // Without a delimiter there is nothing to split at: the text is one token.
  if (step == 0) {
    if (length > 0) list.push_back(*this);
    return true;
  }
  int position = 0;
  while (position <= length) {
    const int found = Find(delimiter, position);
    if (found < 0) break;
    if (found > 0) list.push_back(Mid(position, found - position));
    position = found + step;
  }
  if (position < length) list.push_back(Mid(position));
  return true;
}

int RkString::Compare(const WCHAR* text) const { return Sign(wcscmp(m_pText, OrEmpty(text))); }

int RkString::CompareNoCase(const WCHAR* text) const { return _wcsicmp(m_pText, OrEmpty(text)); }

int RkString::Collate(const WCHAR* text) const { return wcscoll(m_pText, OrEmpty(text)); }

int RkString::CollateNoCase(const WCHAR* text) const { return _wcsicoll(m_pText, OrEmpty(text)); }

bool operator==(const RkString& a, const RkString& b) { return a.Compare(b) == 0; }
bool operator==(const RkString& a, const WCHAR* b) { return a.Compare(b) == 0; }
bool operator==(const WCHAR* a, const RkString& b) { return b.Compare(a) == 0; }
bool operator!=(const RkString& a, const RkString& b) { return a.Compare(b) != 0; }
bool operator!=(const RkString& a, const WCHAR* b) { return a.Compare(b) != 0; }
bool operator!=(const WCHAR* a, const RkString& b) { return b.Compare(a) != 0; }
bool operator<(const RkString& a, const RkString& b) { return a.Compare(b) < 0; }
bool operator<(const RkString& a, const WCHAR* b) { return a.Compare(b) < 0; }
bool operator<(const WCHAR* a, const RkString& b) { return b.Compare(a) > 0; }
bool operator>(const RkString& a, const RkString& b) { return a.Compare(b) > 0; }
bool operator>(const RkString& a, const WCHAR* b) { return a.Compare(b) > 0; }
bool operator>(const WCHAR* a, const RkString& b) { return b.Compare(a) < 0; }
bool operator<=(const RkString& a, const RkString& b) { return a.Compare(b) <= 0; }
bool operator<=(const RkString& a, const WCHAR* b) { return a.Compare(b) <= 0; }
bool operator<=(const WCHAR* a, const RkString& b) { return b.Compare(a) >= 0; }
bool operator>=(const RkString& a, const RkString& b) { return a.Compare(b) >= 0; }
bool operator>=(const RkString& a, const WCHAR* b) { return a.Compare(b) >= 0; }
bool operator>=(const WCHAR* a, const RkString& b) { return b.Compare(a) <= 0; }

}  // namespace RkOSAL
