// The album model's list: reference-counted objects in the service's order, each found by its record id through a
// map from id to list index. The list holds one reference to every object in it.
#pragma once

#include <unordered_map>

#include "platform/mfc/CArray.h"
#include "platform/types/BaseTypes.h"

// The index answer for an id that is not in the list.
inline constexpr DWORD kNoListIndex = 0xFFFFFFFF;

// T has GetRecordId() and Release(); Release() of the last reference destroys the object.
template <class T>
class BaseTmpl {
 public:
  BaseTmpl() = default;
  BaseTmpl(const BaseTmpl&) = delete;
  BaseTmpl& operator=(const BaseTmpl&) = delete;
  virtual ~BaseTmpl() { RemoveAll(); }

  // Takes over the caller's reference; null is ignored. A second object with an id already listed stays in the list
  // too, and the id finds the later one.
  void Add(T* object) {
    if (object == nullptr) return;
    m_ids[object->GetRecordId()] = static_cast<DWORD>(m_list.Add(object));
  }
  // No reference is added.
  T* Lookup(DWORD id) const {
    const DWORD index = IndexOf(id);
    return index == kNoListIndex ? nullptr : m_list[index];
  }
  DWORD IndexOf(DWORD id) const {
    ++t_lookups;
    const auto found = m_ids.find(id);
    return found == m_ids.end() ? kNoListIndex : found->second;
  }
  // Releases the object and takes it out; FALSE when the id is not listed.
  BOOL Remove(DWORD id) {
    T* const object = TakeOut(id);
    if (object == nullptr) return FALSE;
    object->Release();
    return TRUE;
  }
  // Takes the object out without releasing it: the caller owns the list's reference from then on.
  BOOL Detach(DWORD id) { return TakeOut(id) != nullptr ? TRUE : FALSE; }
  // Moves the object to the index, the others keeping their order; FALSE, and nothing changed, for an unknown id or
  // an index beyond the last.
  BOOL MoveTo(DWORD id, DWORD index) {
    const DWORD from = IndexOf(id);
    if (from == kNoListIndex || index == kNoListIndex || index >= Count() || from >= Count()) return FALSE;
    T* const object = m_list[from];
    if (object == nullptr) return FALSE;
    m_list.RemoveAt(from);
    m_list.InsertAt(index, object);
    Remap();
    return TRUE;
  }
  void RemoveAll() {
    for (INT_PTR i = 0; i < m_list.GetSize(); ++i) {
      if (m_list[i] != nullptr) m_list[i]->Release();
    }
    m_list.RemoveAll();
    m_ids.clear();
  }

  DWORD Count() const { return static_cast<DWORD>(m_list.GetSize()); }
  // The number of distinct ids listed.
  DWORD IdCount() const { return static_cast<DWORD>(m_ids.size()); }
  // No reference is added; null beyond the last index.
  T* At(DWORD index) const { return index < Count() ? m_list[index] : nullptr; }

  // The id lookups in lists of T made on this thread so far: the work of a search, whatever the machine's speed.
  static ULONGLONG LookupCount() { return t_lookups; }

 private:
  T* TakeOut(DWORD id) {
    const DWORD index = IndexOf(id);
    if (index == kNoListIndex) return nullptr;
    T* const object = m_list[index];
    m_list.RemoveAt(index);
    Remap();
    return object;
  }
  void Remap() {
    m_ids.clear();
    for (INT_PTR i = 0; i < m_list.GetSize(); ++i) m_ids[m_list[i]->GetRecordId()] = static_cast<DWORD>(i);
  }

  static inline thread_local ULONGLONG t_lookups = 0;

  CArray<T*, T*> m_list;
  std::unordered_map<DWORD, DWORD> m_ids;
};
