// The id map of the album model's lists: record ids to list indexes in one open-addressed table of slots side by
// side, so that a lookup reads one or two neighbouring slots however many records the list holds.
#pragma once

#include <vector>

#include "platform/types/BaseTypes.h"

class RecordIdMap {
 public:
  // The answer for an id that is not mapped; no list index has this value.
  static constexpr DWORD kAbsent = 0xFFFFFFFF;

  // Maps the id to the index, replacing the index it had. The index must not be kAbsent.
  void Set(DWORD id, DWORD index) {
    if ((m_count + 1) * 2 > m_slots.size()) Grow();
    Slot& slot = m_slots[Place(id)];
    if (slot.index == kAbsent) {
      slot.id = id;
      ++m_count;
    }
    slot.index = index;
  }
  DWORD Get(DWORD id) const { return m_slots.empty() ? kAbsent : m_slots[Place(id)].index; }
  // The number of ids mapped.
  DWORD Size() const { return m_count; }
  // The number of slots: a power of two, at least twice the ids mapped.
  size_t SlotCount() const { return m_slots.size(); }
  // Forgets every id and gives the slots back.
  void Clear() {
    std::vector<Slot>().swap(m_slots);
    m_count = 0;
  }

 private:
  struct Slot {
    DWORD id = 0;
    DWORD index = kAbsent;
  };
  static constexpr unsigned kFirstBits = 4;

  // The slot holding the id, or the empty slot where it belongs. Ids that count up spread over the table by the
  // multiplicative hash.
  size_t Place(DWORD id) const {
    const size_t mask = m_slots.size() - 1;
    size_t at = static_cast<DWORD>(id * 2654435769u) >> (32 - m_bits);
    while (m_slots[at].index != kAbsent && m_slots[at].id != id) at = (at + 1) & mask;
    return at;
  }
  void Grow() {
    std::vector<Slot> old;
    old.swap(m_slots);
    m_bits = old.empty() ? kFirstBits : m_bits + 1;
    m_slots.assign(size_t{1} << m_bits, Slot{});
    for (const Slot& slot : old) {
      if (slot.index != kAbsent) m_slots[Place(slot.id)] = slot;
    }
  }

  std::vector<Slot> m_slots;
  DWORD m_count = 0;
  unsigned m_bits = 0;
};
