// The class library's growable array and its ready-made forms for pointers, DWORDs and bytes. Indexes are INT_PTR;
// an index out of range raises CInvalidArgException instead of touching memory it does not own.
#pragma once

#include <vector>

#include "platform/mfc/CException.h"
#include "platform/types/BaseTypes.h"

template <class TYPE, class ARG_TYPE = const TYPE&>
class CArray {
 public:
  CArray() = default;

  INT_PTR GetSize() const { return static_cast<INT_PTR>(m_items.size()); }
  INT_PTR GetCount() const { return GetSize(); }
  BOOL IsEmpty() const { return m_items.empty(); }
  INT_PTR GetUpperBound() const { return GetSize() - 1; }
  // New elements are value-initialised (zero for plain types).
  void SetSize(INT_PTR newSize, INT_PTR /*growBy*/ = -1) {
    if (newSize < 0) AfxThrowInvalidArgException();
    m_items.resize(static_cast<size_t>(newSize));
  }

  const TYPE& GetAt(INT_PTR index) const { return m_items[Checked(index)]; }
  TYPE& GetAt(INT_PTR index) { return m_items[Checked(index)]; }
  void SetAt(INT_PTR index, ARG_TYPE element) { m_items[Checked(index)] = element; }
  TYPE& ElementAt(INT_PTR index) { return m_items[Checked(index)]; }
  const TYPE& ElementAt(INT_PTR index) const { return m_items[Checked(index)]; }
  const TYPE& operator[](INT_PTR index) const { return GetAt(index); }
  TYPE& operator[](INT_PTR index) { return GetAt(index); }
  TYPE* GetData() { return m_items.data(); }
  const TYPE* GetData() const { return m_items.data(); }

  // Sets the element, growing the array first when the index is past the end.
  void SetAtGrow(INT_PTR index, ARG_TYPE element) {
    if (index < 0) AfxThrowInvalidArgException();
    if (index >= GetSize()) SetSize(index + 1);
    m_items[static_cast<size_t>(index)] = element;
  }
  INT_PTR Add(ARG_TYPE element) {
    m_items.push_back(element);
    return GetUpperBound();
  }
  // Appends a copy of every element of source; returns the index of the first one appended.
  INT_PTR Append(const CArray& source) {
    const INT_PTR first = GetSize();
    const std::vector<TYPE> copy = source.m_items;
    m_items.insert(m_items.end(), copy.begin(), copy.end());
    return first;
  }
  void Copy(const CArray& source) {
    if (&source != this) m_items = source.m_items;
  }
  // Inserts count copies at index; an index past the end grows the array to it first.
  void InsertAt(INT_PTR index, ARG_TYPE element, INT_PTR count = 1) {
    if (index < 0 || count < 0) AfxThrowInvalidArgException();
    const TYPE value = element;
    if (index > GetSize()) SetSize(index);
    m_items.insert(m_items.begin() + index, static_cast<size_t>(count), value);
  }
  void InsertAt(INT_PTR startIndex, const CArray* source) {
    if (source == nullptr || startIndex < 0) AfxThrowInvalidArgException();
    const std::vector<TYPE> copy = source->m_items;
    if (startIndex > GetSize()) SetSize(startIndex);
    m_items.insert(m_items.begin() + startIndex, copy.begin(), copy.end());
  }
  void RemoveAt(INT_PTR index, INT_PTR count = 1) {
    if (index < 0 || count < 0 || index + count > GetSize()) AfxThrowInvalidArgException();
    m_items.erase(m_items.begin() + index, m_items.begin() + index + count);
  }
  void RemoveAll() { m_items.clear(); }

 private:
  size_t Checked(INT_PTR index) const {
    if (index < 0 || index >= GetSize()) AfxThrowInvalidArgException();
    return static_cast<size_t>(index);
  }

  std::vector<TYPE> m_items;
};

class CPtrArray : public CArray<void*, void*> {};
class CDWordArray : public CArray<DWORD, DWORD> {};
class CByteArray : public CArray<BYTE, BYTE> {};
class CUIntArray : public CArray<UINT, UINT> {};
class CWordArray : public CArray<WORD, WORD> {};
