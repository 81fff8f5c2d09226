// The class library's hash map from wide string to wide string. Keys compare with exact case. Its iteration order is
// part of its behaviour (callers rebuild texts in it): buckets in ascending order and, within a bucket, the most
// recently added key first; a key's bucket is KeyHash(key) modulo the table size (17 unless InitHashTable says
// otherwise).
#pragma once

#include <memory>
#include <vector>

#include "platform/mfc/CString.h"
#include "platform/mfc/Position.h"
#include "platform/types/BaseTypes.h"

class CMapStringToString {
 public:
  static constexpr UINT kDefaultHashTableSize = 17;

  explicit CMapStringToString(INT_PTR blockSize = 10);
  CMapStringToString(const CMapStringToString&) = delete;
  CMapStringToString& operator=(const CMapStringToString&) = delete;
  ~CMapStringToString();

  // The hash of a key: from 2166136261, for the characters at 0, s, 2s, ... (s = length / 10 + 1) multiply by
  // 16777619 (wrapping) and XOR the character.
  static UINT KeyHash(const WCHAR* key);

  INT_PTR GetCount() const { return m_count; }
  INT_PTR GetSize() const { return m_count; }
  BOOL IsEmpty() const { return m_count == 0; }
  UINT GetHashTableSize() const { return static_cast<UINT>(m_buckets.size()); }
  // Sets the number of buckets; keys already held move to their new buckets, in the order they were added.
  void InitHashTable(UINT hashSize, BOOL allocNow = TRUE);

  BOOL Lookup(const WCHAR* key, CString& value) const;
  // The value of key, added empty when missing.
  CString& operator[](const WCHAR* key);
  void SetAt(const WCHAR* key, const WCHAR* value) { (*this)[key] = value; }
  BOOL RemoveKey(const WCHAR* key);
  void RemoveAll();

  // Null when the map is empty; GetNextAssoc returns the entry at pos and moves pos on (null after the last).
  POSITION GetStartPosition() const;
  void GetNextAssoc(POSITION& pos, CString& key, CString& value) const;

 private:
  struct Assoc : __POSITION {
    std::unique_ptr<Assoc> next;
    UINT hash = 0;
    // Order of addition, so that a rehash keeps the newest key in front of each bucket.
    UINT64 serial = 0;
    CString key;
    CString value;
  };

  std::unique_ptr<Assoc>* Slot(const WCHAR* key, UINT hash) const;
  const Assoc* FirstFrom(size_t bucket) const;

  // Each bucket is a chain, newest first.
  std::vector<std::unique_ptr<Assoc>> m_buckets;
  INT_PTR m_count = 0;
  UINT64 m_nextSerial = 0;
};
