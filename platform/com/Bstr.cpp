#include "platform/com/Bstr.h"

#include <cstdlib>
#include <cstring>

namespace {

// The block of a BSTR: the byte length, then the characters, then two NUL bytes (three for odd byte lengths).
constexpr size_t kPrefixBytes = sizeof(DWORD);

BSTR AllocateBytes(const void* source, UINT bytes) {
  if (bytes > kMaxBstrBytes) return nullptr;
  auto* block = static_cast<BYTE*>(std::malloc(kPrefixBytes + bytes + 3));
  if (block == nullptr) return nullptr;
  const DWORD length = bytes;
  std::memcpy(block, &length, kPrefixBytes);
  if (source != nullptr) {
    std::memcpy(block + kPrefixBytes, source, bytes);
  } else {
    std::memset(block + kPrefixBytes, 0, bytes);
  }
  std::memset(block + kPrefixBytes + bytes, 0, 3);
  return reinterpret_cast<BSTR>(block + kPrefixBytes);
}

BYTE* BlockOf(BSTR text) { return reinterpret_cast<BYTE*>(text) - kPrefixBytes; }

}  // namespace

BSTR SysAllocString(const OLECHAR* text) {
  if (text == nullptr) return nullptr;
  return BstrFromView(std::u16string_view(text));
}

BSTR SysAllocStringLen(const OLECHAR* text, UINT length) {
  if (length > kMaxBstrBytes / sizeof(OLECHAR)) return nullptr;
  return AllocateBytes(text, length * static_cast<UINT>(sizeof(OLECHAR)));
}

BSTR SysAllocStringByteLen(LPCSTR bytes, UINT length) { return AllocateBytes(bytes, length); }

void SysFreeString(BSTR text) {
  if (text != nullptr) std::free(BlockOf(text));
}

UINT SysStringByteLen(BSTR text) {
  if (text == nullptr) return 0;
  DWORD length = 0;
  std::memcpy(&length, BlockOf(text), kPrefixBytes);
  return length;
}

UINT SysStringLen(BSTR text) { return SysStringByteLen(text) / sizeof(OLECHAR); }

INT SysReAllocString(BSTR* target, const OLECHAR* text) {
  return SysReAllocStringLen(target, text, text == nullptr ? 0 : std::u16string_view(text).size());
}

INT SysReAllocStringLen(BSTR* target, const OLECHAR* text, UINT length) {
  if (target == nullptr) return FALSE;
  BSTR copy = SysAllocStringLen(text, length);
  if (copy == nullptr) return FALSE;
  SysFreeString(*target);
  *target = copy;
  return TRUE;
}

BSTR BstrFromView(std::u16string_view text) {
  if (text.size() > kMaxBstrBytes / sizeof(OLECHAR)) return nullptr;
  return SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
}
