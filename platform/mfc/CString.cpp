#include "platform/mfc/CString.h"

#include <algorithm>
#include <cstring>

#include "platform/mfc/AfxResource.h"
#include "platform/mfc/CException.h"
#include "platform/system/Resources.h"
#include "platform/types/CodePage.h"
#include "platform/types/WideCrt.h"

namespace {

bool LoadStringFrom(HINSTANCE module, UINT id, std::u16string& text) {
  // A buffer size of 0 hands out the resource's own characters, so a string of any length loads whole.
  const WCHAR* resource = nullptr;
  const int length = LoadStringW(module, id, reinterpret_cast<LPWSTR>(&resource), 0);
  if (length <= 0 || resource == nullptr) return false;
  text.assign(resource, static_cast<size_t>(length));
  return true;
}

std::u16string FromAnsi(const char* text, size_t length) {
  if (length == 0) return {};
  const int count = MultiByteToWideChar(CP_ACP, 0, text, static_cast<int>(length), nullptr, 0);
  if (count <= 0) return {};
  std::u16string wide(static_cast<size_t>(count), u'\0');
  MultiByteToWideChar(CP_ACP, 0, text, static_cast<int>(length), wide.data(), count);
  return wide;
}

UINT ResourceId(const void* text) { return static_cast<UINT>(reinterpret_cast<ULONG_PTR>(text)); }

bool IsWhiteSpace(WCHAR ch) { return iswspace(ch); }

const WCHAR* OrEmpty(const WCHAR* text) { return text ? text : u""; }

}  // namespace

CString::CString(const WCHAR* text) { Assign(text); }

CString::CString(const char* text) { Assign(text); }

CString::CString(const WCHAR* text, int length) {
  if (length < 0 || (text == nullptr && length > 0)) AfxThrowInvalidArgException();
  if (length > 0) m_text.assign(text, static_cast<size_t>(length));
}

CString::CString(WCHAR ch, int repeat) {
  if (repeat < 0) AfxThrowInvalidArgException();
  m_text.assign(static_cast<size_t>(repeat), ch);
}

CString& CString::operator=(const WCHAR* text) {
  Assign(text);
  return *this;
}

CString& CString::operator=(const char* text) {
  Assign(text);
  return *this;
}

CString& CString::operator=(WCHAR ch) {
  m_text.assign(1, ch);
  return *this;
}

void CString::Assign(const WCHAR* text) {
  if (IS_INTRESOURCE(text)) {
    m_text.clear();
    if (text) LoadString(ResourceId(text));
    return;
  }
  m_text.assign(text);
}

void CString::Assign(const char* text) {
  if (IS_INTRESOURCE(text)) {
    m_text.clear();
    if (text) LoadString(ResourceId(text));
    return;
  }
  m_text = FromAnsi(text, std::strlen(text));
}

CString& CString::operator+=(const CString& text) {
  m_text += text.m_text;
  return *this;
}

CString& CString::operator+=(const WCHAR* text) {
  if (text) m_text += text;
  return *this;
}

CString& CString::operator+=(const char* text) {
  if (text) m_text += FromAnsi(text, std::strlen(text));
  return *this;
}

CString& CString::operator+=(WCHAR ch) {
  m_text.push_back(ch);
  return *this;
}

CString& CString::operator+=(char ch) {
  m_text += FromAnsi(&ch, 1);
  return *this;
}

WCHAR CString::GetAt(int index) const {
  if (index < 0 || index > GetLength()) AfxThrowInvalidArgException();
  return m_text.c_str()[index];
}

void CString::SetAt(int index, WCHAR ch) {
  if (index < 0 || index >= GetLength()) AfxThrowInvalidArgException();
  m_text[static_cast<size_t>(index)] = ch;
}

WCHAR* CString::GetBuffer(int minLength) {
  if (minLength < 0) AfxThrowInvalidArgException();
  if (static_cast<size_t>(minLength) > m_text.size()) m_text.resize(static_cast<size_t>(minLength));
  return m_text.data();
}

WCHAR* CString::GetBufferSetLength(int length) {
  if (length < 0) AfxThrowInvalidArgException();
  m_text.resize(static_cast<size_t>(length));
  return m_text.data();
}

void CString::ReleaseBuffer(int newLength) {
  if (newLength == -1) {
    m_text.resize(TextLength());
    return;
  }
  if (newLength < 0 || newLength > GetLength()) AfxThrowInvalidArgException();
  m_text.resize(static_cast<size_t>(newLength));
}

size_t CString::TextLength() const { return wcsnlen(m_text.c_str(), m_text.size()); }

int CString::Find(WCHAR ch, int start) const {
  if (start < 0 || start >= GetLength()) return -1;
  const WCHAR* found = wcschr(m_text.c_str() + start, ch);
  return found ? static_cast<int>(found - m_text.c_str()) : -1;
}

int CString::Find(const WCHAR* sub, int start) const {
  if (sub == nullptr || start < 0 || start > GetLength()) return -1;
  const WCHAR* found = wcsstr(m_text.c_str() + start, sub);
  return found ? static_cast<int>(found - m_text.c_str()) : -1;
}

int CString::ReverseFind(WCHAR ch) const {
  const WCHAR* found = wcsrchr(m_text.c_str(), ch);
  return found ? static_cast<int>(found - m_text.c_str()) : -1;
}

int CString::FindOneOf(const WCHAR* set) const {
  if (set == nullptr) return -1;
  const WCHAR* found = wcspbrk(m_text.c_str(), set);
  return found ? static_cast<int>(found - m_text.c_str()) : -1;
}

CString CString::Mid(int first) const { return Mid(first, GetLength() - std::max(first, 0)); }

CString CString::Mid(int first, int count) const {
  first = std::max(first, 0);
  count = std::max(count, 0);
  if (first > GetLength()) return CString();
  count = std::min(count, GetLength() - first);
  return CString(std::u16string_view(m_text).substr(static_cast<size_t>(first), static_cast<size_t>(count)));
}

CString CString::Left(int count) const {
  count = std::clamp(count, 0, GetLength());
  return CString(std::u16string_view(m_text).substr(0, static_cast<size_t>(count)));
}

CString CString::Right(int count) const {
  count = std::clamp(count, 0, GetLength());
  return CString(std::u16string_view(m_text).substr(m_text.size() - static_cast<size_t>(count)));
}

CString CString::SpanIncluding(const WCHAR* set) const {
  return Left(static_cast<int>(wcsspn(m_text.c_str(), OrEmpty(set))));
}

CString CString::SpanExcluding(const WCHAR* set) const {
  return Left(static_cast<int>(wcscspn(m_text.c_str(), OrEmpty(set))));
}

CString CString::Tokenize(const WCHAR* delimiters, int& start) const {
  if (start < 0) AfxThrowInvalidArgException();
  if (delimiters == nullptr || *delimiters == 0) {
    if (start < GetLength()) return Mid(start);
  } else if (start < GetLength()) {
    const WCHAR* place = m_text.c_str() + start;
    const int including = static_cast<int>(wcsspn(place, delimiters));
    if (start + including < GetLength()) {
      const int from = start + including;
      const int until = static_cast<int>(wcscspn(place + including, delimiters));
      start = from + until + 1;
      return Mid(from, until);
    }
  }
  start = -1;
  return CString();
}

CString& CString::MakeUpper() {
  std::transform(m_text.begin(), m_text.begin() + static_cast<ptrdiff_t>(TextLength()), m_text.begin(),
                 [](WCHAR ch) { return towupper(ch); });
  return *this;
}

CString& CString::MakeLower() {
  std::transform(m_text.begin(), m_text.begin() + static_cast<ptrdiff_t>(TextLength()), m_text.begin(),
                 [](WCHAR ch) { return towlower(ch); });
  return *this;
}

CString& CString::MakeReverse() {
  std::reverse(m_text.begin(), m_text.begin() + static_cast<ptrdiff_t>(TextLength()));
  return *this;
}

int CString::Replace(WCHAR oldCh, WCHAR newCh) {
  if (oldCh == newCh) return 0;
  int count = 0;
  for (WCHAR& ch : m_text) {
    if (ch == oldCh) {
      ch = newCh;
      ++count;
    }
  }
  return count;
}

int CString::Replace(const WCHAR* oldText, const WCHAR* newText) {
  if (oldText == nullptr || *oldText == 0) return 0;
  const std::u16string_view from(oldText);
  const std::u16string_view to(OrEmpty(newText));
  std::u16string result;
  int count = 0;
  size_t pos = 0;
  for (size_t hit = m_text.find(from); hit != std::u16string::npos; hit = m_text.find(from, pos)) {
    result.append(m_text, pos, hit - pos).append(to);
    pos = hit + from.size();
    ++count;
  }
  if (count == 0) return 0;
  result.append(m_text, pos);
  m_text = std::move(result);
  return count;
}

int CString::Remove(WCHAR ch) {
  const size_t before = m_text.size();
  std::erase(m_text, ch);
  return static_cast<int>(before - m_text.size());
}

int CString::Insert(int index, WCHAR ch) {
  m_text.insert(static_cast<size_t>(std::clamp(index, 0, GetLength())), 1, ch);
  return GetLength();
}

int CString::Insert(int index, const WCHAR* text) {
  if (text) m_text.insert(static_cast<size_t>(std::clamp(index, 0, GetLength())), text);
  return GetLength();
}

int CString::Delete(int index, int count) {
  index = std::max(index, 0);
  count = std::max(count, 0);
  if (index < GetLength()) {
    count = std::min(count, GetLength() - index);
    m_text.erase(static_cast<size_t>(index), static_cast<size_t>(count));
  }
  return GetLength();
}

CString& CString::Trim() { return TrimRight().TrimLeft(); }
CString& CString::Trim(WCHAR ch) { return TrimRight(ch).TrimLeft(ch); }
CString& CString::Trim(const WCHAR* set) { return TrimRight(set).TrimLeft(set); }

CString& CString::TrimLeft() {
  size_t skip = 0;
  while (skip < m_text.size() && IsWhiteSpace(m_text[skip])) ++skip;
  m_text.erase(0, skip);
  return *this;
}

CString& CString::TrimLeft(WCHAR ch) {
  size_t skip = 0;
  while (skip < m_text.size() && m_text[skip] != 0 && m_text[skip] == ch) ++skip;
  m_text.erase(0, skip);
  return *this;
}

CString& CString::TrimLeft(const WCHAR* set) {
  if (set == nullptr || *set == 0) return *this;
  m_text.erase(0, wcsspn(m_text.c_str(), set));
  return *this;
}

CString& CString::TrimRight() {
  size_t end = TextLength();
  while (end > 0 && IsWhiteSpace(m_text[end - 1])) --end;
  if (end < TextLength()) m_text.resize(end);
  return *this;
}

CString& CString::TrimRight(WCHAR ch) {
  size_t end = TextLength();
  while (end > 0 && m_text[end - 1] == ch) --end;
  if (end < TextLength()) m_text.resize(end);
  return *this;
}

CString& CString::TrimRight(const WCHAR* set) {
  if (set == nullptr || *set == 0) return *this;
  size_t end = TextLength();
  while (end > 0 && wcschr(set, m_text[end - 1]) != nullptr) --end;
  if (end < TextLength()) m_text.resize(end);
  return *this;
}

int CString::Compare(const WCHAR* text) const { return wcscmp(m_text.c_str(), OrEmpty(text)); }
int CString::CompareNoCase(const WCHAR* text) const { return _wcsicmp(m_text.c_str(), OrEmpty(text)); }
int CString::Collate(const WCHAR* text) const { return wcscoll(m_text.c_str(), OrEmpty(text)); }
int CString::CollateNoCase(const WCHAR* text) const { return _wcsicoll(m_text.c_str(), OrEmpty(text)); }

void CString::FormatV(const WCHAR* format, va_list args) {
  m_text = format ? winfmt::VFormatW(format, args) : std::u16string();
}

void CString::AppendFormatV(const WCHAR* format, va_list args) {
  if (format) m_text += winfmt::VFormatW(format, args);
}

BOOL CString::LoadString(UINT id) {
  std::u16string text;
  const HINSTANCE current = AfxGetResourceHandle();
  const HINSTANCE own = AfxGetInstanceHandle();
  if (!LoadStringFrom(current, id, text) && (current == own || !LoadStringFrom(own, id, text))) return FALSE;
  m_text = std::move(text);
  return TRUE;
}

CString CString::ResourceText(UINT id) {
  CString text;
  text.LoadString(id);
  return text;
}

bool operator==(const CString& a, const CString& b) { return a.Compare(b) == 0; }
bool operator==(const CString& a, const WCHAR* b) { return a.Compare(b) == 0; }
std::strong_ordering operator<=>(const CString& a, const CString& b) { return a.Compare(b) <=> 0; }
std::strong_ordering operator<=>(const CString& a, const WCHAR* b) { return a.Compare(b) <=> 0; }

CString operator+(const CString& a, const CString& b) { return CString(a) += b; }
CString operator+(const CString& a, const WCHAR* b) { return CString(a) += b; }
CString operator+(const WCHAR* a, const CString& b) { return CString(a) += b; }
CString operator+(const CString& a, WCHAR b) { return CString(a) += b; }
CString operator+(WCHAR a, const CString& b) { return CString(a) += b; }
CString operator+(const CString& a, const char* b) { return CString(a) += b; }
CString operator+(const char* a, const CString& b) { return CString(a) += b; }

CStringA::CStringA(const char* text) { *this = text; }

CStringA::CStringA(const char* text, int length) {
  if (length < 0 || (text == nullptr && length > 0)) AfxThrowInvalidArgException();
  if (length > 0) m_text.assign(text, static_cast<size_t>(length));
}

CStringA::CStringA(const WCHAR* text) : CStringA(CString(text)) {}

CStringA::CStringA(const CString& text) { *this = text; }

CStringA& CStringA::operator=(const char* text) {
  if (IS_INTRESOURCE(text)) return *this = CString(text);
  m_text.assign(text);
  return *this;
}

CStringA& CStringA::operator=(const CString& text) {
  m_text = FromWide(text.GetString(), static_cast<size_t>(text.GetLength()));
  return *this;
}

CStringA& CStringA::operator+=(const CStringA& text) {
  m_text += text.m_text;
  return *this;
}

CStringA& CStringA::operator+=(const char* text) {
  if (text) m_text += text;
  return *this;
}

CStringA& CStringA::operator+=(char ch) {
  m_text.push_back(ch);
  return *this;
}

char* CStringA::GetBuffer(int minLength) {
  if (minLength < 0) AfxThrowInvalidArgException();
  if (static_cast<size_t>(minLength) > m_text.size()) m_text.resize(static_cast<size_t>(minLength));
  return m_text.data();
}

char* CStringA::GetBufferSetLength(int length) {
  if (length < 0) AfxThrowInvalidArgException();
  m_text.resize(static_cast<size_t>(length));
  return m_text.data();
}

void CStringA::ReleaseBuffer(int newLength) {
  if (newLength == -1) {
    m_text.resize(strnlen(m_text.c_str(), m_text.size()));
    return;
  }
  if (newLength < 0 || newLength > GetLength()) AfxThrowInvalidArgException();
  m_text.resize(static_cast<size_t>(newLength));
}

std::string CStringA::FromWide(const WCHAR* text, size_t length) {
  if (length == 0) return {};
  const int count =
      WideCharToMultiByte(CP_ACP, 0, text, static_cast<int>(length), nullptr, 0, nullptr, nullptr);
  if (count <= 0) return {};
  std::string narrow(static_cast<size_t>(count), '\0');
  WideCharToMultiByte(CP_ACP, 0, text, static_cast<int>(length), narrow.data(), count, nullptr, nullptr);
  return narrow;
}

bool operator==(const CStringA& a, const CStringA& b) { return std::strcmp(a.GetString(), b.GetString()) == 0; }
bool operator==(const CStringA& a, const char* b) { return std::strcmp(a.GetString(), b ? b : "") == 0; }
