/*
 * Keeps fonts, bitmaps and icons as records in one table for the process and hands out their keys
 * as handles. Creating calls add a record, queries look it up and copy what they need while the
 * table is locked, and deleting calls remove it only when it is of the kind they are meant for.
 * Images marked as shared stay in the table, though deleting them still reports success.
 */
#include "platform/ui/Gdi.h"

#include <cstring>
#include <mutex>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <variant>

#include "platform/types/ErrorCodes.h"
#include "platform/types/LastError.h"

namespace {

struct BitmapObject {
  BITMAP info;
  std::vector<BYTE> bits;
};
struct IconObject {
  SIZE size;
};
using GdiObject = std::variant<LOGFONTW, BitmapObject, IconObject>;

// The process's drawing objects by handle; handles are never reused.
class GdiTable {
 public:
  static GdiTable& Instance() {
    static GdiTable table;
    return table;
  }

  void* Add(GdiObject object) {
    std::lock_guard<std::mutex> hold(lock_);
    void* handle = reinterpret_cast<void*>(next_++);
    objects_.emplace(handle, std::move(object));
    return handle;
  }

  // Calls visit(const GdiObject&) under the lock; false when there is no such object.
  template <class Visit>
  bool With(const void* handle, Visit&& visit) const {
    // The mutex is not recursive, so visit must not call back into the table, and it should copy
    // what it needs, since the object may be removed once the lock is released.
    std::lock_guard<std::mutex> hold(lock_);
    auto found = objects_.find(handle);
    if (found == objects_.end()) return false;
    visit(found->second);
    return true;
  }

  void KeepShared(const void* handle) {
    std::lock_guard<std::mutex> hold(lock_);
    // Unknown handles are ignored, so the set names only objects in the table, and Remove never
    // erases those.
    if (objects_.count(handle) != 0) shared_.insert(handle);
  }

  // Removes the object when it is of kind T, unless it is shared; false when there is no such object.
  template <class T>
  bool Remove(const void* handle) {
    std::lock_guard<std::mutex> hold(lock_);
    auto found = objects_.find(handle);
    // The kind check keeps DeleteObject from freeing an icon and DestroyIcon from freeing a font
    // or bitmap.
    if (found == objects_.end() || !std::holds_alternative<T>(found->second)) return false;
    if (shared_.count(handle) == 0) objects_.erase(found);
    return true;
  }

 private:
  GdiTable() = default;

  // Guards the objects, the shared set and the handle counter.
  mutable std::mutex lock_;
  std::unordered_map<const void*, GdiObject> objects_;
  std::unordered_set<const void*> shared_;
  // Handles start high enough never to look like a resource number.
  uintptr_t next_ = 0x40000;
};

// Copies the whole record or nothing: a buffer that is too small gets 0 and stays unwritten.
int CopyDescription(const void* record, int recordSize, int size, LPVOID buffer) {
  if (buffer == nullptr) return recordSize;
  if (size < recordSize) return 0;
  std::memcpy(buffer, record, static_cast<size_t>(recordSize));
  return recordSize;
}

}  // namespace

HFONT CreateFontIndirectW(const LOGFONTW* description) {
  if (description == nullptr) return nullptr;
  LOGFONTW font = *description;
  // A face name that fills all 32 units would have no terminator, so the last unit is forced to 0.
  font.lfFaceName[LF_FACESIZE - 1] = 0;
  return static_cast<HFONT>(GdiTable::Instance().Add(font));
}

int GetObjectW(HGDIOBJ object, int size, LPVOID buffer) {
  // Stays 0 for an unknown handle and also for an icon, which has no description here.
  int copied = 0;
  GdiTable::Instance().With(object, [&](const GdiObject& found) {
    if (const auto* font = std::get_if<LOGFONTW>(&found)) {
      copied = CopyDescription(font, sizeof(LOGFONTW), size, buffer);
    } else if (const auto* bitmap = std::get_if<BitmapObject>(&found)) {
      copied = CopyDescription(&bitmap->info, sizeof(BITMAP), size, buffer);
    }
  });
  return copied;
}

BOOL DeleteObject(HGDIOBJ object) {
  GdiTable& table = GdiTable::Instance();
  // Each call locks the table and tests one kind; the second runs only when the handle is not a
  // font.
  return table.Remove<LOGFONTW>(object) || table.Remove<BitmapObject>(object);
}

BOOL DestroyIcon(HICON icon) {
  if (GdiTable::Instance().Remove<IconObject>(icon)) return TRUE;
  SetLastError(ERROR_INVALID_HANDLE);
  return FALSE;
}

namespace platform {

HBITMAP MakeBitmap(LONG width, LONG height, WORD bitsPerPixel, std::vector<BYTE> bits) {
  BitmapObject bitmap{};
  bitmap.info.bmWidth = width;
  bitmap.info.bmHeight = height;
  // Rows are rounded up to whole 32-bit units: 5 pixels of 24 bits are 120 bits, (120 + 31) / 32 =
  // 4 units, so 16 bytes.
  bitmap.info.bmWidthBytes = ((width * bitsPerPixel + 31) / 32) * 4;
  bitmap.info.bmPlanes = 1;
  bitmap.info.bmBitsPixel = bitsPerPixel;
  bitmap.bits = std::move(bits);
  return static_cast<HBITMAP>(GdiTable::Instance().Add(std::move(bitmap)));
}

void KeepShared(HANDLE image) { GdiTable::Instance().KeepShared(image); }

HICON MakeIcon(LONG width, LONG height) {
  return static_cast<HICON>(GdiTable::Instance().Add(IconObject{SIZE{width, height}}));
}

// The caller's size is left untouched when the handle is unknown or not an icon.
bool IconSize(HICON icon, SIZE* size) {
  bool known = false;
  GdiTable::Instance().With(icon, [&](const GdiObject& found) {
    if (const auto* record = std::get_if<IconObject>(&found)) {
      *size = record->size;
      known = true;
    }
  });
  return known;
}

std::vector<BYTE> BitmapBits(HBITMAP bitmap) {
  std::vector<BYTE> bits;
  GdiTable::Instance().With(bitmap, [&](const GdiObject& found) {
    // Copied under the lock, so the result stays valid after the bitmap is deleted.
    if (const auto* record = std::get_if<BitmapObject>(&found)) bits = record->bits;
  });
  return bits;
}

}  // namespace platform
