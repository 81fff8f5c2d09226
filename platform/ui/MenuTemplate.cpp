// Menu templates: the items of a module's RT_MENU resource made into menus.
#include <string>

#include "platform/system/Resources.h"
#include "platform/types/ErrorCodes.h"
#include "platform/types/LastError.h"
#include "platform/ui/Menu.h"

namespace {

// Popup levels nest no deeper than this in a template.
constexpr int kMaxTemplateDepth = 32;

// Reads the items of a template from a bounded span of bytes.
class MenuTemplateReader {
 public:
  // exact: the template must fill the bytes (a resource); else it may end before them (a template in memory).
  MenuTemplateReader(const unsigned char* bytes, size_t size, bool exact) : bytes_(bytes), size_(size), exact_(exact) {}

  // A menu bar of the template's items; null with ERROR_INVALID_DATA when the template is not whole.
  HMENU Read() {
    WORD version = 0;
    WORD offset = 0;
    HMENU menu = nullptr;
    if (Word(&version) && Word(&offset) && version == 0 && Skip(offset)) {
      menu = CreateMenu();
      if (!ReadLevel(menu, 0) || (exact_ && position_ != size_)) {
        DestroyMenu(menu);
        menu = nullptr;
      }
    }
    if (!menu) SetLastError(ERROR_INVALID_DATA);
    return menu;
  }

 private:
  bool Word(WORD* value) {
    if (size_ - position_ < 2) return false;
    *value = static_cast<WORD>(bytes_[position_] | bytes_[position_ + 1] << 8);
    position_ += 2;
    return true;
  }

  bool Skip(size_t count) {
    if (size_ - position_ < count) return false;
    position_ += count;
    return true;
  }

  bool Text(std::u16string* text) {
    for (WORD unit = 0; Word(&unit);) {
      if (unit == 0) return true;
      text->push_back(static_cast<char16_t>(unit));
    }
    return false;
  }

  // The items of one level up to the one marked MF_END, appended to menu.
  bool ReadLevel(HMENU menu, int depth) {
    if (depth > kMaxTemplateDepth) return false;
    for (;;) {
      WORD flags = 0;
      WORD id = 0;
      std::u16string text;
      if (!Word(&flags) || (!(flags & MF_POPUP) && !Word(&id)) || !Text(&text)) return false;
      const UINT itemFlags = flags & ~MF_END;
      if (flags & MF_POPUP) {
        const HMENU popup = CreatePopupMenu();
        if (!ReadLevel(popup, depth + 1)) {
          DestroyMenu(popup);
          return false;
        }
        AppendMenuW(menu, itemFlags, reinterpret_cast<UINT_PTR>(popup), text.c_str());
      } else if (id == 0 && text.empty()) {
        AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
      } else {
        AppendMenuW(menu, itemFlags, id, text.c_str());
      }
      if (flags & MF_END) return true;
    }
  }

  const unsigned char* bytes_;
  size_t size_;
  bool exact_;
  size_t position_ = 0;
};

}  // namespace

HMENU LoadMenuW(HINSTANCE module, LPCWSTR name) {
  const HRSRC resource = FindResourceW(module, name, RT_MENU);
  if (!resource) return nullptr;
  const HGLOBAL data = LoadResource(module, resource);
  const auto* bytes = static_cast<const unsigned char*>(LockResource(data));
  if (!bytes) return nullptr;
  return platform::ReadMenuTemplate(bytes, SizeofResource(module, resource));
}

HMENU LoadMenuIndirectW(const void* menuTemplate) {
  if (!menuTemplate) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  // A template in memory carries no size: the walk may read up to the cap, and must end before it.
  return MenuTemplateReader(static_cast<const unsigned char*>(menuTemplate), kMaxMenuTemplateBytes, false).Read();
}

namespace platform {

HMENU ReadMenuTemplate(const void* bytes, size_t size) {
  if (size > kMaxMenuTemplateBytes) {
    SetLastError(ERROR_INVALID_DATA);
    return nullptr;
  }
  return MenuTemplateReader(static_cast<const unsigned char*>(bytes), size, true).Read();
}

}  // namespace platform
