// Menu templates as a resource library holds them: any bytes make a menu or are refused with ERROR_INVALID_DATA,
// and a menu made holds items whose popups are menus and whose texts can be read back.
#include <cstdint>
#include <vector>

#include "FuzzInput.h"
#include "platform/types/ErrorCodes.h"
#include "platform/types/LastError.h"
#include "platform/ui/Menu.h"

namespace {

// Walks the menu and its popups, reading each item as the page host does.
void Walk(HMENU menu, int depth) {
  FUZZ_CHECK(depth <= 40);
  const int count = GetMenuItemCount(menu);
  FUZZ_CHECK(count >= 1);
  for (int i = 0; i < count; ++i) {
    WCHAR text[16];
    const int length = GetMenuStringW(menu, static_cast<UINT>(i), text, 16, MF_BYPOSITION);
    FUZZ_CHECK(length >= 0 && length < 16);
    if (const HMENU popup = GetSubMenu(menu, i)) {
      FUZZ_CHECK(GetMenuItemID(menu, i) == static_cast<UINT>(-1));
      Walk(popup, depth + 1);
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::vector<uint8_t> bytes(data, data + size);
  SetLastError(0);
  const HMENU menu = platform::ReadMenuTemplate(bytes.data(), bytes.size());
  if (menu == nullptr) {
    FUZZ_CHECK(GetLastError() == static_cast<DWORD>(ERROR_INVALID_DATA));
    return 0;
  }
  Walk(menu, 0);
  FUZZ_CHECK(DestroyMenu(menu));
  return 0;
}
