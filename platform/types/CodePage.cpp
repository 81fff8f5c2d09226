#include "platform/types/CodePage.h"

#include <iconv.h>

#include <bit>
#include <cerrno>
#include <cstring>
#include <string>
#include <string_view>

#include "platform/types/ErrorCodes.h"
#include "platform/types/LastError.h"
#include "platform/types/WideString.h"

namespace {

constexpr UINT kAnsiCodePage = 1252;
constexpr UINT kOemCodePage = 850;
constexpr char16_t kReplacement = 0xFFFD;

// Windows-1252 from 0x80 to 0x9F; the five bytes the page leaves undefined map to the C1 control of the same value,
// so that every byte comes back unchanged. Every other byte is its own Unicode value.
constexpr char16_t kCp1252High[32] = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                      0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
                                      0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                      0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

const char* const kIconvUtf16 = std::endian::native == std::endian::little ? "UTF-16LE" : "UTF-16BE";

enum class Coder { Ansi, Utf8, Iconv, Invalid };

struct CodePageCoder {
  Coder coder = Coder::Invalid;
  std::string iconvName;
};

std::string IconvName(UINT codePage) {
  if (codePage >= 28591 && codePage <= 28599) return "ISO-8859-" + std::to_string(codePage - 28590);
  switch (codePage) {
    case 20127:
      return "ASCII";
    case 28603:
      return "ISO-8859-13";
    case 28605:
      return "ISO-8859-15";
    case 20866:
      return "KOI8-R";
    case 21866:
      return "KOI8-U";
    case 10000:
      return "MACINTOSH";
    case 20932:
    case 51932:
      return "EUC-JP";
    case 51949:
      return "EUC-KR";
    case 50220:
      return "ISO-2022-JP";
    case 54936:
      return "GB18030";
    case CP_UTF7:
      return "UTF-7";
    default:
      return "CP" + std::to_string(codePage);
  }
}

// One iconv conversion descriptor, owned for one call (a descriptor keeps shift state and is not shared).
class IconvCoder {
 public:
  IconvCoder(const char* to, const char* from) : m_cd(iconv_open(to, from)) {}
  ~IconvCoder() {
    if (Valid()) iconv_close(m_cd);
  }
  IconvCoder(const IconvCoder&) = delete;
  IconvCoder& operator=(const IconvCoder&) = delete;

  bool Valid() const { return m_cd != reinterpret_cast<iconv_t>(-1); }

  // Converts all of input, appending to out. An input unit iconv cannot convert is handed to onInvalid with the
  // remaining input; it returns how many bytes to skip and appends its stand-in to out.
  template <class OnInvalid>
  void Convert(std::string_view input, std::string& out, OnInvalid onInvalid) {
    char* in = const_cast<char*>(input.data());
    size_t inLeft = input.size();
    char buffer[1024];
    while (inLeft > 0) {
      char* outPtr = buffer;
      size_t outLeft = sizeof buffer;
      const size_t rc = iconv(m_cd, &in, &inLeft, &outPtr, &outLeft);
      const int err = errno;
      out.append(buffer, static_cast<size_t>(outPtr - buffer));
      if (rc != static_cast<size_t>(-1) || err == E2BIG) continue;
      const size_t skip = onInvalid(std::string_view(in, inLeft), out);
      in += skip;
      inLeft -= skip;
    }
    // A stateful target (ISO-2022-JP, UTF-7) may still owe the sequence that returns it to its initial state.
    size_t rc;
    do {
      char* outPtr = buffer;
      size_t outLeft = sizeof buffer;
      rc = iconv(m_cd, nullptr, nullptr, &outPtr, &outLeft);
      out.append(buffer, static_cast<size_t>(outPtr - buffer));
    } while (rc == static_cast<size_t>(-1) && errno == E2BIG);
  }

 private:
  iconv_t m_cd;
};

CodePageCoder Resolve(UINT codePage) {
  CodePageCoder result;
  if (codePage == CP_ACP || codePage == CP_THREAD_ACP || codePage == kAnsiCodePage) {
    result.coder = Coder::Ansi;
  } else if (codePage == CP_UTF8) {
    result.coder = Coder::Utf8;
  } else if (codePage != 1200 && codePage != 1201 && codePage != 12000 && codePage != 12001) {
    const UINT number = codePage == CP_OEMCP ? kOemCodePage : codePage == CP_MACCP ? 10000 : codePage;
    result.iconvName = IconvName(number);
    IconvCoder probe(kIconvUtf16, result.iconvName.c_str());
    if (probe.Valid()) result.coder = Coder::Iconv;
  }
  return result;
}

std::u16string DecodeAnsi(std::string_view bytes) {
  std::u16string out;
  out.reserve(bytes.size());
  for (const char ch : bytes) {
    const unsigned char b = static_cast<unsigned char>(ch);
    out.push_back(b >= 0x80 && b < 0xA0 ? kCp1252High[b - 0x80] : static_cast<char16_t>(b));
  }
  return out;
}

int AnsiByteOf(char16_t c) {
  if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) return c;
  for (int i = 0; i < 32; ++i)
    if (kCp1252High[i] == c) return 0x80 + i;
  return -1;
}

bool IsHighSurrogate(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool IsLowSurrogate(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

// How many UTF-16 units one unconvertible character takes: a surrogate pair stands in with one default character.
size_t CharacterUnits(std::u16string_view text, size_t i) {
  return IsHighSurrogate(text[i]) && i + 1 < text.size() && IsLowSurrogate(text[i + 1]) ? 2 : 1;
}

std::string EncodeAnsi(std::u16string_view text, std::string_view defaultChar, bool& usedDefault) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    const int b = AnsiByteOf(text[i]);
    if (b >= 0) {
      out.push_back(static_cast<char>(b));
      ++i;
    } else {
      out.append(defaultChar);
      usedDefault = true;
      i += CharacterUnits(text, i);
    }
  }
  return out;
}

std::u16string DecodeIconv(const std::string& name, std::string_view bytes, bool& invalid) {
  IconvCoder coder(kIconvUtf16, name.c_str());
  std::string utf16;
  const std::string_view stand(reinterpret_cast<const char*>(&kReplacement), sizeof kReplacement);
  coder.Convert(bytes, utf16, [&](std::string_view, std::string& out) {
    invalid = true;
    out.append(stand);
    return size_t{1};
  });
  std::u16string out(utf16.size() / 2, u'\0');
  std::memcpy(out.data(), utf16.data(), out.size() * 2);
  return out;
}

std::string EncodeIconv(const std::string& name, std::u16string_view text, std::string_view defaultChar,
                        bool& usedDefault) {
  IconvCoder coder(name.c_str(), kIconvUtf16);
  std::string out;
  const std::string_view bytes(reinterpret_cast<const char*>(text.data()), text.size() * 2);
  coder.Convert(bytes, out, [&](std::string_view rest, std::string& sink) {
    usedDefault = true;
    sink.append(defaultChar);
    std::u16string_view units(reinterpret_cast<const char16_t*>(rest.data()), rest.size() / 2);
    return units.empty() ? rest.size() : CharacterUnits(units, 0) * 2;
  });
  return out;
}

bool ValidMultiByteFlags(Coder coder, UINT codePage, DWORD flags) {
  if (codePage == CP_UTF7) return flags == 0;
  if (coder == Coder::Utf8) return (flags & ~static_cast<DWORD>(MB_ERR_INVALID_CHARS)) == 0;
  const DWORD known = MB_PRECOMPOSED | MB_COMPOSITE | MB_USEGLYPHCHARS | MB_ERR_INVALID_CHARS;
  return (flags & ~known) == 0 && (flags & (MB_PRECOMPOSED | MB_COMPOSITE)) != (MB_PRECOMPOSED | MB_COMPOSITE);
}

bool ValidWideCharFlags(Coder coder, UINT codePage, DWORD flags) {
  if (codePage == CP_UTF7) return flags == 0;
  if (coder == Coder::Utf8) return (flags & ~static_cast<DWORD>(WC_ERR_INVALID_CHARS)) == 0;
  const DWORD known = WC_COMPOSITECHECK | WC_DISCARDNS | WC_SEPCHARS | WC_DEFAULTCHAR | WC_NO_BEST_FIT_CHARS;
  return (flags & ~known) == 0;
}

template <class Out, class Text>
int Deliver(const Text& result, Out* output, int outputSize) {
  const size_t needed = result.size();
  if (needed > 0x7FFFFFFF) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return 0;
  }
  if (outputSize == 0) return static_cast<int>(needed);
  if (needed > static_cast<size_t>(outputSize)) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  std::memcpy(output, result.data(), needed * sizeof(Out));
  return static_cast<int>(needed);
}

int Fail(DWORD error) {
  SetLastError(error);
  return 0;
}

}  // namespace

int MultiByteToWideChar(UINT codePage, DWORD flags, LPCSTR multiByteStr, int cbMultiByte, LPWSTR wideCharStr,
                        int cchWideChar) {
  if (!multiByteStr || cbMultiByte == 0 || cbMultiByte < -1 || cchWideChar < 0 || (cchWideChar > 0 && !wideCharStr) ||
      static_cast<const void*>(multiByteStr) == static_cast<const void*>(wideCharStr))
    return Fail(ERROR_INVALID_PARAMETER);
  const CodePageCoder page = Resolve(codePage);
  if (page.coder == Coder::Invalid) return Fail(ERROR_INVALID_PARAMETER);
  if (!ValidMultiByteFlags(page.coder, codePage, flags)) return Fail(ERROR_INVALID_FLAGS);
  const size_t length = cbMultiByte == -1 ? std::strlen(multiByteStr) + 1 : static_cast<size_t>(cbMultiByte);
  const std::string_view bytes(multiByteStr, length);
  bool invalid = false;
  std::u16string text;
  if (page.coder == Coder::Ansi)
    text = DecodeAnsi(bytes);
  else if (page.coder == Coder::Utf8)
    text = Utf8ToUtf16(bytes, &invalid);
  else
    text = DecodeIconv(page.iconvName, bytes, invalid);
  if (invalid && (flags & MB_ERR_INVALID_CHARS)) return Fail(ERROR_NO_UNICODE_TRANSLATION);
  return Deliver(text, wideCharStr, cchWideChar);
}

int WideCharToMultiByte(UINT codePage, DWORD flags, LPCWSTR wideCharStr, int cchWideChar, LPSTR multiByteStr,
                        int cbMultiByte, LPCSTR lpDefaultChar, LPBOOL lpUsedDefaultChar) {
  if (!wideCharStr || cchWideChar == 0 || cchWideChar < -1 || cbMultiByte < 0 || (cbMultiByte > 0 && !multiByteStr) ||
      static_cast<const void*>(multiByteStr) == static_cast<const void*>(wideCharStr))
    return Fail(ERROR_INVALID_PARAMETER);
  const CodePageCoder page = Resolve(codePage);
  if (page.coder == Coder::Invalid) return Fail(ERROR_INVALID_PARAMETER);
  const bool unicodePage = page.coder == Coder::Utf8 || codePage == CP_UTF7;
  if (unicodePage && (lpDefaultChar || lpUsedDefaultChar)) return Fail(ERROR_INVALID_PARAMETER);
  if (!ValidWideCharFlags(page.coder, codePage, flags)) return Fail(ERROR_INVALID_FLAGS);
  size_t length = static_cast<size_t>(cchWideChar);
  if (cchWideChar == -1) {
    length = 0;
    while (wideCharStr[length]) ++length;
    ++length;
  }
  const std::u16string_view text(wideCharStr, length);
  const std::string_view defaultChar = lpDefaultChar && *lpDefaultChar ? std::string_view(lpDefaultChar) : "?";
  bool usedDefault = false;
  bool invalid = false;
  std::string bytes;
  if (page.coder == Coder::Ansi)
    bytes = EncodeAnsi(text, defaultChar.substr(0, 1), usedDefault);
  else if (page.coder == Coder::Utf8)
    bytes = Utf16ToUtf8(text, &invalid);
  else
    bytes = EncodeIconv(page.iconvName, text, defaultChar, usedDefault);
  if (invalid && (flags & WC_ERR_INVALID_CHARS)) return Fail(ERROR_NO_UNICODE_TRANSLATION);
  if (lpUsedDefaultChar) *lpUsedDefaultChar = usedDefault ? TRUE : FALSE;
  return Deliver(bytes, multiByteStr, cbMultiByte);
}

UINT GetACP() { return kAnsiCodePage; }
UINT GetOEMCP() { return kOemCodePage; }

BOOL IsValidCodePage(UINT codePage) {
  if (codePage == CP_ACP || codePage == CP_OEMCP || codePage == CP_MACCP || codePage == CP_THREAD_ACP) return FALSE;
  return Resolve(codePage).coder != Coder::Invalid ? TRUE : FALSE;
}
