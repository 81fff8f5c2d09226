// A string table of its own holding one string, the current resource module while the object lives.
#pragma once

#include <string>
#include <vector>

#include "platform/mfc/AfxResource.h"
#include "platform/system/Resources.h"

class ScopedStringTable {
 public:
  ScopedStringTable(UINT id, const std::u16string& text, WORD language = 0) {
    m_block.assign(16, 0);
    m_block[id % 16] = static_cast<WCHAR>(text.size());
    m_block.insert(m_block.begin() + id % 16 + 1, text.begin(), text.end());
    m_entry.type = platform::ResourceId{nullptr, 6};
    m_entry.name = platform::ResourceId{nullptr, static_cast<WORD>(id / 16 + 1)};
    m_entry.language = language;
    m_entry.data = m_block.data();
    m_entry.size = static_cast<DWORD>(m_block.size() * sizeof(WCHAR));
    platform::RegisterResourceTable(Module(), &m_entry, 1);
    m_previous = AfxGetResourceHandle();
    AfxSetResourceHandle(Module());
  }
  ~ScopedStringTable() {
    AfxSetResourceHandle(m_previous);
    platform::UnregisterResourceTable(Module());
  }
  ScopedStringTable(const ScopedStringTable&) = delete;
  ScopedStringTable& operator=(const ScopedStringTable&) = delete;

 private:
  // The table's module is the address of this object's tag.
  HMODULE Module() { return reinterpret_cast<HMODULE>(&m_tag); }

  int m_tag = 0;
  std::vector<WCHAR> m_block;
  platform::ResourceEntry m_entry{};
  HINSTANCE m_previous = nullptr;
};
