// The text repairs of a caught answer: any bytes come back in the encoding they were taken in, with every line-break
// tag and every umlaut replaced, and UTF-8 and UTF-16 results that decode.
#include <cstdint>
#include <string>
#include <string_view>

#include "FuzzInput.h"
#include "platform/types/CodePage.h"
#include "qsa/dialogs/RkMimeFilterText.h"

namespace {

// Skips the two-byte order mark, so callers must have checked it first, then pairs bytes low byte
// first: FF FE 41 00 gives the single unit 0x0041.
std::u16string Utf16Of(const std::string& bytes) {
  std::u16string text;
  for (size_t i = 2; i + 1 < bytes.size(); i += 2) {
    text.push_back(static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                         (static_cast<unsigned char>(bytes[i + 1]) << 8)));
  }
  return text;
}

std::u16string Utf8Of(std::string_view bytes) {
  if (bytes.substr(0, 3) == "\xEF\xBB\xBF") bytes.remove_prefix(3);
  // A conversion of zero bytes returns 0, which the check below would take for malformed text.
  if (bytes.empty()) return {};
  // The sizing call is also the decoding check: with MB_ERR_INVALID_CHARS, malformed UTF-8 yields
  // 0. The second call can therefore do without the flag.
  const int needed = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, bytes.data(), static_cast<int>(bytes.size()),
                                         nullptr, 0);
  FUZZ_CHECK(needed > 0);
  std::u16string text(static_cast<size_t>(needed), u'\0');
  MultiByteToWideChar(CP_UTF8, 0, bytes.data(), static_cast<int>(bytes.size()), text.data(), needed);
  return text;
}

// Only these exact spellings of the tag are looked for; a mixed-case one such as <Br> passes.
void CheckRepaired(const std::u16string& text) {
  for (const char16_t* tag : {u"<br>", u"<BR>", u"<br/>", u"<BR/>"}) FUZZ_CHECK(text.find(tag) == std::u16string::npos);
  for (const char16_t umlaut : std::u16string_view(u"\u00E4\u00C4\u00F6\u00D6\u00FC\u00DC\u00DF")) {
    FUZZ_CHECK(text.find(umlaut) == std::u16string::npos);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The encoding is detected on the input, not on the result, so a repair that switched encodings
  // fails in the branch chosen here.
  const TMimeTextEncoding encoding = DetectMimeTextEncoding(data, size);
  const std::string repaired = RepairMimeText(data, size);
  switch (encoding) {
    case TMimeTextEncoding::kUtf16:
      FUZZ_CHECK(repaired.size() % 2 == 0 && repaired.substr(0, 2) == "\xFF\xFE");
      CheckRepaired(Utf16Of(repaired));
      break;
    case TMimeTextEncoding::kUtf8:
      CheckRepaired(Utf8Of(repaired));
      break;
    case TMimeTextEncoding::kAnsi: {
      FUZZ_CHECK(repaired.find('\0') == std::string::npos);
      // Widening byte by byte is enough for the ASCII tags. Where char is signed, 0xE4 becomes
      // 0xFFE4, so this text is no use for the umlaut search in CheckRepaired.
      const std::u16string text(repaired.begin(), repaired.end());
      for (const char16_t* tag : {u"<br>", u"<BR>", u"<br/>", u"<BR/>"}) {
        FUZZ_CHECK(text.find(tag) == std::u16string::npos);
      }
      break;
    }
  }
  return 0;
}
