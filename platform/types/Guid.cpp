#include "platform/types/Guid.h"

#include <sys/random.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/types/ErrorCodes.h"
#include "platform/types/HexDigit.h"
#include "platform/types/LastError.h"

namespace {

constexpr size_t kGuidTextLength = 38;
// Positions of the four hyphens in "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}".
constexpr size_t kHyphens[] = {9, 14, 19, 24};

// Reads `digits` hex digits at text[pos] and advances pos past them and a following hyphen.
bool ReadHex(std::u16string_view text, size_t& pos, int digits, uint32_t& value) {
  value = 0;
  for (int i = 0; i < digits; ++i) {
    const int v = HexDigitValue(text[pos++]);
    if (v < 0) return false;
    value = (value << 4) | static_cast<uint32_t>(v);
  }
  if (text[pos] == u'-') ++pos;
  return true;
}

bool HasBracesAndHyphens(std::u16string_view text) {
  if (text.size() != kGuidTextLength || text.front() != u'{' || text.back() != u'}') return false;
  for (const size_t at : kHyphens)
    if (text[at] != u'-') return false;
  return true;
}

// The text of a NUL-terminated string, read no further than one character past a GUID text.
std::u16string_view BoundedText(LPCOLESTR text) {
  size_t n = 0;
  while (n <= kGuidTextLength && text[n]) ++n;
  return {text, n};
}

HRESULT ParseForCom(LPCOLESTR text, GUID* guid, HRESULT malformed) {
  if (!guid) return E_INVALIDARG;
  if (!text) {
    *guid = GUID{};
    return S_OK;
  }
  if (GuidFromString(BoundedText(text), guid)) return S_OK;
  *guid = GUID{};
  return malformed;
}

}  // namespace

std::u16string GuidToString(const GUID& guid) {
  char text[kGuidTextLength + 1];
  std::snprintf(text, sizeof text, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", guid.Data1, guid.Data2,
                guid.Data3, guid.Data4[0], guid.Data4[1], guid.Data4[2], guid.Data4[3], guid.Data4[4], guid.Data4[5],
                guid.Data4[6], guid.Data4[7]);
  return std::u16string(text, text + kGuidTextLength);
}

bool GuidFromString(std::u16string_view text, GUID* guid) {
  if (!guid || !HasBracesAndHyphens(text)) return false;
  GUID parsed{};
  size_t pos = 1;
  uint32_t value = 0;
  if (!ReadHex(text, pos, 8, value)) return false;
  parsed.Data1 = value;
  if (!ReadHex(text, pos, 4, value)) return false;
  parsed.Data2 = static_cast<uint16_t>(value);
  if (!ReadHex(text, pos, 4, value)) return false;
  parsed.Data3 = static_cast<uint16_t>(value);
  for (uint8_t& byte : parsed.Data4) {
    if (!ReadHex(text, pos, 2, value)) return false;
    byte = static_cast<uint8_t>(value);
  }
  *guid = parsed;
  return true;
}

int StringFromGUID2(REFGUID guid, LPOLESTR text, int cchMax) {
  if (!text || cchMax < static_cast<int>(kGuidTextLength + 1)) return 0;
  const std::u16string s = GuidToString(guid);
  std::memcpy(text, s.c_str(), (kGuidTextLength + 1) * sizeof(OLECHAR));
  return static_cast<int>(kGuidTextLength + 1);
}

HRESULT CLSIDFromString(LPCOLESTR text, LPCLSID clsid) { return ParseForCom(text, clsid, CO_E_CLASSSTRING); }

HRESULT IIDFromString(LPCOLESTR text, LPGUID iid) { return ParseForCom(text, iid, E_INVALIDARG); }

HRESULT CoCreateGuid(GUID* guid) {
  if (!guid) return E_INVALIDARG;
  unsigned char bytes[sizeof(GUID)];
  size_t filled = 0;
  while (filled < sizeof bytes) {
    const ssize_t got = getrandom(bytes + filled, sizeof bytes - filled, 0);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return HRESULT_FROM_WIN32(Win32ErrorFromErrno(errno));
    filled += static_cast<size_t>(got);
  }
  std::memcpy(guid, bytes, sizeof bytes);
  guid->Data3 = static_cast<uint16_t>((guid->Data3 & 0x0FFF) | 0x4000);
  guid->Data4[0] = static_cast<uint8_t>((guid->Data4[0] & 0x3F) | 0x80);
  return S_OK;
}
