// Writes menu templates for tests: the bytes a module keeps for an RT_MENU resource, built from nested items, so
// that a test can put a host's menu into a resource bundle (ResourceBundleWriter.h) or read one from memory.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace testsupport {

// One item: a command (id and text), a separator (id 0, empty text) or a popup (its items not empty).
struct TemplateItem {
  uint16_t id = 0;
  std::u16string text;
  uint16_t flags = 0;  // MF_GRAYED, MF_CHECKED and the like; MF_POPUP and MF_END are added where they belong
  std::vector<TemplateItem> items;
};

inline void PutUnit(std::string& out, uint16_t unit) {
  out.push_back(static_cast<char>(unit & 0xFF));
  out.push_back(static_cast<char>(unit >> 8));
}

inline void PutMenuLevel(std::string& out, const std::vector<TemplateItem>& items) {
  constexpr uint16_t kPopup = 0x0010;
  constexpr uint16_t kEnd = 0x0080;
  for (size_t i = 0; i < items.size(); ++i) {
    const TemplateItem& item = items[i];
    const bool popup = !item.items.empty();
    PutUnit(out, static_cast<uint16_t>(item.flags | (popup ? kPopup : 0) | (i + 1 == items.size() ? kEnd : 0)));
    if (!popup) PutUnit(out, item.id);
    for (char16_t unit : item.text) PutUnit(out, unit);
    PutUnit(out, 0);
    if (popup) PutMenuLevel(out, item.items);
  }
}

// The template of a menu bar with these items: the 4-byte header, then the items.
inline std::string MenuTemplateBytes(const std::vector<TemplateItem>& items) {
  std::string out(4, '\0');
  PutMenuLevel(out, items);
  return out;
}

}  // namespace testsupport
