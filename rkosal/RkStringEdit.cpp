// RkString changes in place: case, reversal, insertion, deletion, replacement, removal and trimming. Each makes the
// block private first.
#include <algorithm>
#include <cstring>
#include <string>

#include "platform/types/WideCrt.h"
#include "rkosal/RkString.h"

namespace RkOSAL {

namespace {

void MoveChars(WCHAR* dest, const WCHAR* src, int count) {
  if (count > 0) std::memmove(dest, src, static_cast<size_t>(count) * sizeof(WCHAR));
}

// Removes the leading characters that pass the test (the rest moves to the front with its NUL); the new length.
template <class Test>
int CutLeading(WCHAR* text, int length, Test matches) {
  int skip = 0;
  while (text[skip] != 0 && matches(text[skip])) ++skip;
  if (skip == 0) return length;
  MoveChars(text, text + skip, length - skip + 1);
  return length - skip;
}

// Ends the text at the start of the last run of characters that pass the test before the first NUL; the new length.
template <class Test>
int CutTrailing(WCHAR* text, int length, Test matches) {
  int start = -1;
  for (int index = 0; text[index] != 0; ++index) {
    if (!matches(text[index]))
      start = -1;
    else if (start < 0)
      start = index;
  }
  if (start < 0) return length;
  text[start] = 0;
  return start;
}

bool IsSpace(WCHAR ch) { return iswspace(ch); }

bool InSet(const WCHAR* set, WCHAR ch) { return set != nullptr && set[0] != 0 && wcschr(set, ch) != nullptr; }

}  // namespace

void RkString::MakeUpper() {
  CopyBeforeWrite();
  if (!IsEmpty()) _wcsupr(m_pText);
}

void RkString::MakeLower() {
  CopyBeforeWrite();
  if (!IsEmpty()) _wcslwr(m_pText);
}

void RkString::MakeReverse() {
  CopyBeforeWrite();
  std::reverse(m_pText, m_pText + wcslen(m_pText));
}

int RkString::Insert(int index, WCHAR ch) {
  CopyBeforeWrite();
  const int length = GetLength();
  index = std::clamp(index, 0, length);
  if (length + 1 > GetAllocLength()) GetBuffer(length + 1);
  MoveChars(m_pText + index + 1, m_pText + index, length - index + 1);
  m_pText[index] = ch;
  GetData()->length = length + 1;
  return length + 1;
}

int RkString::Insert(int index, const WCHAR* text) {
  const int count = SafeStrlen(text);
  if (count == 0) return GetLength();
  // The text may be part of this string, which the move below would change under it.
  const std::u16string inserted(text, static_cast<size_t>(count));
  CopyBeforeWrite();
  const int length = GetLength();
  index = std::clamp(index, 0, length);
  if (length + count > GetAllocLength()) GetBuffer(length + count);
  MoveChars(m_pText + index + count, m_pText + index, length - index + 1);
  MoveChars(m_pText + index, inserted.data(), count);
  GetData()->length = length + count;
  return length + count;
}

int RkString::Delete(int index, int count) {
  if (index < 0) index = 0;
  const int length = GetLength();
  if (count < 1 || index >= length) return length;
  CopyBeforeWrite();
  count = std::min(count, length - index);
  MoveChars(m_pText + index, m_pText + index + count, length - index - count + 1);
  GetData()->length = length - count;
  return length;
}

int RkString::Replace(WCHAR oldCh, WCHAR newCh) {
  if (oldCh == newCh) return 0;
  CopyBeforeWrite();
  int count = 0;
  const int length = GetLength();
  for (int i = 0; i < length; ++i) {
    if (m_pText[i] != oldCh) continue;
    m_pText[i] = newCh;
    ++count;
  }
  return count;
}

int RkString::Replace(const WCHAR* oldText, const WCHAR* newText) {
  const int oldLength = SafeStrlen(oldText);
  if (oldLength == 0) return 0;
  // Either text may be part of this string; the moves below would change them under the scan.
  const std::u16string from(oldText, static_cast<size_t>(oldLength));
  const std::u16string to(newText != nullptr ? newText : u"");
  const int newLength = static_cast<int>(to.size());

  // Occurrences do not overlap; the scan steps over NULs inside the length.
  int count = 0;
  for (const WCHAR* start = m_pText; start < m_pText + GetLength(); start += wcslen(start) + 1) {
    for (const WCHAR* hit = wcsstr(start, from.c_str()); hit != nullptr; hit = wcsstr(start, from.c_str())) {
      ++count;
      start = hit + oldLength;
    }
  }
  if (count == 0) return 0;

  CopyBeforeWrite();
  int length = GetLength();
  const int resultLength = length + (newLength - oldLength) * count;
  if (resultLength > GetAllocLength()) GetBuffer(resultLength);
  for (WCHAR* start = m_pText; start < m_pText + length; start += wcslen(start) + 1) {
    for (WCHAR* hit = wcsstr(start, from.c_str()); hit != nullptr; hit = wcsstr(start, from.c_str())) {
      const int rest = length - static_cast<int>(hit - m_pText) - oldLength;
      MoveChars(hit + newLength, hit + oldLength, rest);
      MoveChars(hit, to.data(), newLength);
      start = hit + newLength;
      start[rest] = 0;
      length += newLength - oldLength;
    }
  }
  GetData()->length = length;
  return count;
}

int RkString::Remove(WCHAR ch) {
  CopyBeforeWrite();
  const int length = GetLength();
  int kept = 0;
  for (int i = 0; i < length; ++i) {
    if (m_pText[i] != ch) m_pText[kept++] = m_pText[i];
  }
  if (kept == length) return 0;
  m_pText[kept] = 0;
  GetData()->length = kept;
  return length - kept;
}

void RkString::TrimLeft() {
  CopyBeforeWrite();
  const int length = CutLeading(m_pText, GetLength(), IsSpace);
  if (length != GetLength()) GetData()->length = length;
}

void RkString::TrimRight() {
  CopyBeforeWrite();
  const int length = CutTrailing(m_pText, GetLength(), IsSpace);
  if (length != GetLength()) GetData()->length = length;
}

void RkString::Trim() {
  TrimLeft();
  TrimRight();
}

void RkString::TrimLeft(WCHAR ch) {
  CopyBeforeWrite();
  const int length = CutLeading(m_pText, GetLength(), [ch](WCHAR c) { return c == ch; });
  if (length != GetLength()) GetData()->length = length;
}

void RkString::TrimRight(WCHAR ch) {
  CopyBeforeWrite();
  const int length = CutTrailing(m_pText, GetLength(), [ch](WCHAR c) { return c == ch; });
  if (length != GetLength()) GetData()->length = length;
}

void RkString::Trim(WCHAR ch) {
  TrimLeft(ch);
  TrimRight(ch);
}

void RkString::TrimLeft(const WCHAR* set) {
  CopyBeforeWrite();
  const int length = CutLeading(m_pText, GetLength(), [set](WCHAR c) { return InSet(set, c); });
  if (length != GetLength()) GetData()->length = length;
}

void RkString::TrimRight(const WCHAR* set) {
  CopyBeforeWrite();
  const int length = CutTrailing(m_pText, GetLength(), [set](WCHAR c) { return InSet(set, c); });
  if (length != GetLength()) GetData()->length = length;
}

void RkString::Trim(const WCHAR* set) {
  TrimLeft(set);
  TrimRight(set);
}

}  // namespace RkOSAL
