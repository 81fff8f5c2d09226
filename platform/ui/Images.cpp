/*
 * Turns a module's resources into bitmap and icon handles. A load checks its arguments, finds the
 * resource, reads its little-endian fields byte by byte and passes the result to
 * platform::MakeBitmap or platform::MakeIcon. Requests with LR_SHARED first go through one
 * process-wide map of handles, keyed by resource and asked size; the others load anew on each
 * call.
 */
#include "platform/ui/Images.h"

#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <tuple>

#include "platform/system/Resources.h"
#include "platform/types/ErrorCodes.h"
#include "platform/types/LastError.h"

namespace {

constexpr size_t kInfoHeaderBytes = 40;
constexpr size_t kGroupHeaderBytes = 6;
constexpr size_t kGroupEntryBytes = 14;
// A width or height byte of 0 in an icon directory stands for 256.
constexpr LONG kLargestIconSide = 256;
constexpr LONG kLargestBitmapSide = 32768;

uint16_t Read16(const BYTE* at) { return static_cast<uint16_t>(at[0] | (at[1] << 8)); }
uint32_t Read32(const BYTE* at) {
  // Each byte is widened before its shift, since a byte of 0x80 or more moved up 24 bits would not
  // fit a signed int.
  return static_cast<uint32_t>(at[0]) | (static_cast<uint32_t>(at[1]) << 8) | (static_cast<uint32_t>(at[2]) << 16) |
         (static_cast<uint32_t>(at[3]) << 24);
}

// The resource's bytes, or null with the lookup's error.
const BYTE* ResourceBytes(HINSTANCE module, LPCWSTR name, LPCWSTR type, DWORD* size) {
  HRSRC found = FindResourceW(module, name, type);
  if (found == nullptr) return nullptr;
  *size = SizeofResource(module, found);
  return static_cast<const BYTE*>(LockResource(LoadResource(module, found)));
}

HANDLE Damaged() {
  SetLastError(ERROR_INVALID_DATA);
  return nullptr;
}

HANDLE LoadBitmapResource(HINSTANCE module, LPCWSTR name) {
  DWORD size = 0;
  const BYTE* data = ResourceBytes(module, name, RT_BITMAP, &size);
  if (data == nullptr) return nullptr;
  // The resource's size is tested first, so the four bytes that Read32 takes are known to exist.
  if (size < kInfoHeaderBytes || Read32(data) < kInfoHeaderBytes || Read32(data) > size) return Damaged();
  const LONG width = static_cast<LONG>(Read32(data + 4));
  // A DIB stored top-down has a negative height; the byte count needs only the magnitude.
  const LONG height = std::abs(static_cast<LONG>(Read32(data + 8)));
  const WORD bitsPerPixel = Read16(data + 14);
  if (width <= 0 || width > kLargestBitmapSide || height == 0 || height > kLargestBitmapSide || bitsPerPixel == 0 ||
      bitsPerPixel > 32) {
    return Damaged();
  }
  // Rows are padded to whole 32-bit units: 10 pixels of 24 bits make 240 bits, (240 + 31) / 32 = 8
  // units, so 32 bytes.
  const size_t rowBytes = ((static_cast<size_t>(width) * bitsPerPixel + 31) / 32) * 4;
  const size_t bitsBytes = rowBytes * static_cast<size_t>(height);
  if (bitsBytes > size) return Damaged();
  // The pixels are taken from the end of the resource, so a colour table in front of them needs no
  // measuring.
  const BYTE* bits = data + size - bitsBytes;
  return platform::MakeBitmap(width, height, bitsPerPixel, std::vector<BYTE>(bits, bits + bitsBytes));
}

LONG IconSide(BYTE stored) { return stored == 0 ? kLargestIconSide : stored; }

HANDLE LoadIconResource(HINSTANCE module, LPCWSTR name, int width, int height, UINT flags) {
  DWORD size = 0;
  const BYTE* group = ResourceBytes(module, name, RT_GROUP_ICON, &size);
  if (group == nullptr) return nullptr;
  const WORD count = size >= kGroupHeaderBytes ? Read16(group + 4) : 0;
  // Below 6 bytes the count is 0 and the test ends there, before the type word is read. Three
  // entries need 6 + 3 * 14 = 48 bytes. The type word at offset 2 is 1 for icons.
  if (count == 0 || size < kGroupHeaderBytes + count * kGroupEntryBytes || Read16(group + 2) != 1) return Damaged();
  const BYTE* first = group + kGroupHeaderBytes;
  if (width == 0) width = (flags & LR_DEFAULTSIZE) ? kDefaultIconSize : IconSide(first[0]);
  if (height == 0) height = (flags & LR_DEFAULTSIZE) ? kDefaultIconSize : IconSide(first[1]);
  const auto distance = [&](const BYTE* entry) {
    return std::abs(IconSide(entry[0]) - width) + std::abs(IconSide(entry[1]) - height);
  };
  const BYTE* best = first;
  for (WORD i = 1; i < count; ++i) {
    const BYTE* entry = first + i * kGroupEntryBytes;
    // The strict comparison keeps the earlier entry on a tie: for an asked 40 by 40, entries of 32
    // and 48 both score 8 + 8 = 16.
    if (distance(entry) < distance(best)) best = entry;
  }
  DWORD pictureSize = 0;
  // The picture only has to exist; the icon is made in the asked size, not in that of the chosen
  // entry.
  if (ResourceBytes(module, MAKEINTRESOURCEW(Read16(best + 12)), RT_ICON, &pictureSize) == nullptr) return nullptr;
  return platform::MakeIcon(width, height);
}

// What a shared image is known by: module, type, name (number or upper-case text) and size.
using SharedKey = std::tuple<HINSTANCE, UINT, WORD, std::u16string, int, int>;

SharedKey KeyOf(HINSTANCE module, LPCWSTR name, UINT type, int width, int height) {
  // This comes before any use as text, because a numeric name is a small integer in the pointer's
  // place and points at nothing.
  if (IS_INTRESOURCE(name)) {
    return {module, type, static_cast<WORD>(reinterpret_cast<ULONG_PTR>(name)), std::u16string(), width, height};
  }
  std::u16string text(name);
  for (char16_t& c : text) {
    // Only ASCII letters are folded, so "logo" and "LOGO" share one key.
    if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - u'a' + u'A');
  }
  return {module, type, 0, text, width, height};
}

class SharedImages {
 public:
  static SharedImages& Instance() {
    static SharedImages images;
    return images;
  }
  // Guards the shared images; held while one is loaded, so that it is loaded once.
  std::mutex lock;
  std::map<SharedKey, HANDLE> images;
};

HANDLE LoadUnshared(HINSTANCE module, LPCWSTR name, UINT type, int width, int height, UINT flags) {
  return type == IMAGE_BITMAP ? LoadBitmapResource(module, name) : LoadIconResource(module, name, width, height, flags);
}

}  // namespace

HANDLE LoadImageW(HINSTANCE module, LPCWSTR name, UINT type, int width, int height, UINT flags) {
  if (flags & LR_LOADFROMFILE) {
    SetLastError(ERROR_NOT_SUPPORTED);
    return nullptr;
  }
  if ((type != IMAGE_BITMAP && type != IMAGE_ICON) || name == nullptr || width < 0 || height < 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  if (!(flags & LR_SHARED)) return LoadUnshared(module, name, type, width, height, flags);
  SharedImages& shared = SharedImages::Instance();
  std::lock_guard<std::mutex> hold(shared.lock);
  // A new key starts with a null handle. A failed load leaves it null, so the next call tries
  // again rather than repeating the failure.
  HANDLE& image = shared.images[KeyOf(module, name, type, width, height)];
  if (image == nullptr) {
    image = LoadUnshared(module, name, type, width, height, flags);
    platform::KeepShared(image);
  }
  return image;
}

HICON LoadIconW(HINSTANCE module, LPCWSTR name) {
  return static_cast<HICON>(LoadImageW(module, name, IMAGE_ICON, 0, 0, LR_DEFAULTSIZE | LR_SHARED));
}

HBITMAP LoadBitmapW(HINSTANCE module, LPCWSTR name) {
  return static_cast<HBITMAP>(LoadImageW(module, name, IMAGE_BITMAP, 0, 0, 0));
}
