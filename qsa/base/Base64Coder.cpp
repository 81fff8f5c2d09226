#include "qsa/base/Base64Coder.h"

#include <array>
#include <climits>

namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
// Marks of the decoding table for characters that are no digit.
constexpr BYTE kSkip = 0xFF;
constexpr BYTE kPad = 0xFE;

// The value of every character: its digit, kPad for "=", kSkip for everything the decoder passes over. Built on the
// first call and kept for the process.
const std::array<BYTE, 256>& DecodeTable() {
  static const std::array<BYTE, 256> table = [] {
    std::array<BYTE, 256> t;
    t.fill(kSkip);
    for (int i = 0; i < 64; ++i) t[static_cast<unsigned char>(kAlphabet[i])] = static_cast<BYTE>(i);
    t['='] = kPad;
    return t;
  }();
  return table;
}

// Walks the groups of four digits of a text and hands each group's bytes (1 to 3) to the sink; stops at the first
// "=", at the end of the text, or when the sink answers false.
template <class Sink>
void ScanGroups(LPCSTR text, Sink&& sink) {
  if (text == nullptr) return;
  const std::array<BYTE, 256>& table = DecodeTable();
  BYTE digits[4];
  int count = 0;
  for (const char* p = text; *p != '\0'; ++p) {
    const BYTE value = table[static_cast<unsigned char>(*p)];
    if (value == kSkip) continue;
    if (value == kPad) {
      // "=" in third or fourth place completes one or two bytes; earlier it completes none.
      if (count >= 2) {
        const BYTE bytes[2] = {static_cast<BYTE>(digits[0] << 2 | digits[1] >> 4),
                               static_cast<BYTE>(digits[1] << 4 | (count == 3 ? digits[2] >> 2 : 0))};
        sink(bytes, count - 1);
      }
      return;
    }
    digits[count++] = value;
    if (count == 4) {
      const BYTE bytes[3] = {static_cast<BYTE>(digits[0] << 2 | digits[1] >> 4),
                             static_cast<BYTE>(digits[1] << 4 | digits[2] >> 2),
                             static_cast<BYTE>(digits[2] << 6 | digits[3])};
      if (!sink(bytes, 3)) return;
      count = 0;
    }
  }
}

long long DecodedLength(LPCSTR text) {
  long long total = 0;
  ScanGroups(text, [&](const BYTE*, int n) {
    total += n;
    return true;
  });
  return total;
}

}  // namespace

int CBase64Coder::Encode(const BYTE* data, LPSTR out, int length) {
  if (out == nullptr) return 0;
  char* at = out;
  const int whole = data != nullptr && length > 0 ? length - length % 3 : 0;
  for (int i = 0; i < whole; i += 3) {
    const unsigned group = static_cast<unsigned>(data[i]) << 16 | static_cast<unsigned>(data[i + 1]) << 8 | data[i + 2];
    *at++ = kAlphabet[group >> 18 & 0x3F];
    *at++ = kAlphabet[group >> 12 & 0x3F];
    *at++ = kAlphabet[group >> 6 & 0x3F];
    *at++ = kAlphabet[group & 0x3F];
    if ((i + 3) % kBytesPerLine == 0) {
      *at++ = '\n';
      *at++ = '\r';
    }
  }
  const int rest = data != nullptr && length > 0 ? length % 3 : 0;
  if (rest > 0) {
    const unsigned first = data[whole];
    const unsigned second = rest == 2 ? data[whole + 1] : 0;
    *at++ = kAlphabet[first >> 2];
    *at++ = kAlphabet[(first & 0x03) << 4 | second >> 4];
    *at++ = rest == 2 ? kAlphabet[(second & 0x0F) << 2] : '=';
    *at++ = '=';
  }
  *at++ = '\0';
  return static_cast<int>(at - out);
}

int CBase64Coder::Decode(LPCSTR text, BYTE* out, int maximum) {
  const long long total = DecodedLength(text);
  if (total == 0) return 0;
  if (out == nullptr || total > maximum) return kDecodeOverflow;
  int written = 0;
  ScanGroups(text, [&](const BYTE* bytes, int n) {
    for (int i = 0; i < n; ++i) out[written++] = bytes[i];
    return written < maximum;
  });
  return written;
}

int CBase64Coder::GetDecodedLength(LPCSTR text) {
  const long long total = DecodedLength(text);
  return total > INT_MAX ? kDecodeOverflow : static_cast<int>(total);
}
