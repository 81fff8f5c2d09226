#include "platform/mfc/CMapStringToString.h"

#include <algorithm>

#include "platform/mfc/CException.h"
#include "platform/types/WideCrt.h"

namespace {

const WCHAR* OrEmpty(const WCHAR* text) { return text ? text : u""; }

}  // namespace

CMapStringToString::CMapStringToString(INT_PTR /*blockSize*/) : m_buckets(kDefaultHashTableSize) {}

CMapStringToString::~CMapStringToString() { RemoveAll(); }

UINT CMapStringToString::KeyHash(const WCHAR* key) {
  key = OrEmpty(key);
  const size_t length = wcslen(key);
  const size_t step = length / 10 + 1;
  UINT hash = 2166136261u;
  for (size_t i = 0; i < length; i += step) hash = (hash * 16777619u) ^ key[i];
  return hash;
}

void CMapStringToString::InitHashTable(UINT hashSize, BOOL /*allocNow*/) {
  if (hashSize == 0) AfxThrowInvalidArgException();
  std::vector<std::unique_ptr<Assoc>> nodes;
  nodes.reserve(static_cast<size_t>(m_count));
  for (std::unique_ptr<Assoc>& chain : m_buckets) {
    while (chain) {
      std::unique_ptr<Assoc> node = std::move(chain);
      chain = std::move(node->next);
      nodes.push_back(std::move(node));
    }
  }
  std::sort(nodes.begin(), nodes.end(), [](const auto& a, const auto& b) { return a->serial < b->serial; });
  m_buckets = std::vector<std::unique_ptr<Assoc>>(hashSize);
  for (std::unique_ptr<Assoc>& node : nodes) {
    std::unique_ptr<Assoc>& head = m_buckets[node->hash % hashSize];
    node->next = std::move(head);
    head = std::move(node);
  }
}

std::unique_ptr<CMapStringToString::Assoc>* CMapStringToString::Slot(const WCHAR* key, UINT hash) const {
  auto* slot = const_cast<std::unique_ptr<Assoc>*>(&m_buckets[hash % m_buckets.size()]);
  while (*slot && !((*slot)->hash == hash && wcscmp((*slot)->key.GetString(), key) == 0)) slot = &(*slot)->next;
  return slot;
}

BOOL CMapStringToString::Lookup(const WCHAR* key, CString& value) const {
  key = OrEmpty(key);
  const std::unique_ptr<Assoc>* slot = Slot(key, KeyHash(key));
  if (!*slot) return FALSE;
  value = (*slot)->value;
  return TRUE;
}

CString& CMapStringToString::operator[](const WCHAR* key) {
  key = OrEmpty(key);
  const UINT hash = KeyHash(key);
  if (std::unique_ptr<Assoc>* slot = Slot(key, hash); *slot) return (*slot)->value;
  auto node = std::make_unique<Assoc>();
  node->hash = hash;
  node->serial = m_nextSerial++;
  node->key = key;
  std::unique_ptr<Assoc>& head = m_buckets[hash % m_buckets.size()];
  node->next = std::move(head);
  head = std::move(node);
  ++m_count;
  return head->value;
}

BOOL CMapStringToString::RemoveKey(const WCHAR* key) {
  key = OrEmpty(key);
  std::unique_ptr<Assoc>* slot = Slot(key, KeyHash(key));
  if (!*slot) return FALSE;
  std::unique_ptr<Assoc> gone = std::move(*slot);
  *slot = std::move(gone->next);
  --m_count;
  return TRUE;
}

void CMapStringToString::RemoveAll() {
  // Unlinked one node at a time so that a long chain never recurses through its destructors.
  for (std::unique_ptr<Assoc>& chain : m_buckets) {
    while (chain) chain = std::move(chain->next);
  }
  m_count = 0;
}

const CMapStringToString::Assoc* CMapStringToString::FirstFrom(size_t bucket) const {
  for (; bucket < m_buckets.size(); ++bucket) {
    if (m_buckets[bucket]) return m_buckets[bucket].get();
  }
  return nullptr;
}

POSITION CMapStringToString::GetStartPosition() const { return const_cast<Assoc*>(FirstFrom(0)); }

void CMapStringToString::GetNextAssoc(POSITION& pos, CString& key, CString& value) const {
  if (pos == nullptr) AfxThrowInvalidArgException();
  const Assoc* node = static_cast<const Assoc*>(pos);
  key = node->key;
  value = node->value;
  const Assoc* next = node->next ? node->next.get() : FirstFrom(node->hash % m_buckets.size() + 1);
  pos = const_cast<Assoc*>(next);
}
