// What every case of the host program shares: its check that counts failures instead of stopping, the answers a
// host tells apart, and the small helpers of a host that has nothing but the public headers.
#pragma once

#include <cstdio>
#include <string>

#include "orvekqsa/BaseTypes.h"
#include "orvekqsa/Unknown.h"

namespace hostexports {

inline constexpr HRESULT kOk = 0;
inline constexpr HRESULT kFalse = 1;
inline constexpr HRESULT kNoInterface = static_cast<HRESULT>(0x80004002u);
inline constexpr HRESULT kFail = static_cast<HRESULT>(0x80004005u);
inline constexpr HRESULT kInvalidArgument = static_cast<HRESULT>(0x80070057u);

// Failed checks of the running case; the case answers 0 only when it stays 0.
inline int g_failures = 0;

#define HOST_CHECK(condition)                                                     \
  do {                                                                            \
    if (!(condition)) {                                                           \
      std::fprintf(stderr, "%s:%d: %s failed\n", __FILE__, __LINE__, #condition); \
      ++::hostexports::g_failures;                                                \
    }                                                                             \
  } while (false)

// The part of object for iid with the reference the caller releases; null when it has none.
template <class T>
T* Query(IUnknown* object, REFIID iid) {
  void* part = nullptr;
  return object->QueryInterface(iid, &part) == kOk ? static_cast<T*>(part) : nullptr;
}

// The text of a fixed field of bytes bytes in a packed record, which may lie at an odd address: the field is read
// through a copy, never bound to a reference.
inline std::u16string FieldText(const void* field, size_t bytes) {
  std::u16string copy(bytes / sizeof(WCHAR), u'\0');
  __builtin_memcpy(copy.data(), field, copy.size() * sizeof(WCHAR));
  return copy.substr(0, copy.find(u'\0'));
}

// Copies text into a fixed field of bytes bytes, cut to fit and terminated.
inline void SetField(void* field, size_t bytes, const std::u16string& text) {
  std::u16string copy = text.substr(0, bytes / sizeof(WCHAR) - 1);
  copy.resize(bytes / sizeof(WCHAR), u'\0');
  __builtin_memcpy(field, copy.data(), bytes);
}

inline std::string Narrow(const std::u16string& text) {
  std::string out;
  for (char16_t c : text) out += c < 0x80 ? static_cast<char>(c) : '?';
  return out;
}

}  // namespace hostexports
