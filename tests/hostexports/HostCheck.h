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
inline constexpr HRESULT kNotImplemented = static_cast<HRESULT>(0x80004001u);
inline constexpr HRESULT kNoInterface = static_cast<HRESULT>(0x80004002u);
inline constexpr HRESULT kFail = static_cast<HRESULT>(0x80004005u);
inline constexpr HRESULT kInvalidArgument = static_cast<HRESULT>(0x80070057u);

// Failed checks of the running case; the case answers 0 only when it stays 0.
inline int g_failures = 0;

#define HOST_CHECK(condition)                                                       \
  do {                                                                              \
    if (!(condition)) {                                                             \
      std::fprintf(stderr, "%s:%d: %s failed\n", __FILE__, __LINE__, #condition);   \
      ++::hostexports::g_failures;                                                  \
    }                                                                               \
  } while (false)

// The part of object for iid with the reference the caller releases; null when it has none.
template <class T>
T* Query(IUnknown* object, REFIID iid) {
  void* part = nullptr;
  return object->QueryInterface(iid, &part) == kOk ? static_cast<T*>(part) : nullptr;
}

// The text of a fixed field of a packed record, which may lie at an odd address.
template <size_t Chars>
std::u16string FieldText(const WCHAR (&field)[Chars]) {
  WCHAR copy[Chars];
  __builtin_memcpy(copy, &field, sizeof copy);
  size_t length = 0;
  while (length < Chars && copy[length] != 0) ++length;
  return std::u16string(copy, length);
}

// Copies text into a fixed field, cut to fit and terminated.
template <size_t Chars>
void SetField(WCHAR (&field)[Chars], const std::u16string& text) {
  WCHAR copy[Chars] = {};
  text.copy(copy, Chars - 1);
  __builtin_memcpy(&field, copy, sizeof copy);
}

inline std::string Narrow(const std::u16string& text) {
  std::string out;
  for (char16_t c : text) out += c < 0x80 ? static_cast<char>(c) : '?';
  return out;
}

}  // namespace hostexports
