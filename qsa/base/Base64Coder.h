// Base64 with the standard alphabet and "=" padding, for binary data inside XML requests and responses. Encoded
// text breaks its lines after every 60 characters with LF CR; the decoder skips every character outside the
// alphabet.
#pragma once

#include "platform/types/BaseTypes.h"

class CBase64Coder {
 public:
  // Input bytes per encoded line (60 characters), after which Encode writes LF and CR.
  static constexpr int kBytesPerLine = 45;
  // Decode's answer when the text decodes to more bytes than the maximum allows.
  static constexpr int kDecodeOverflow = -1;

  virtual ~CBase64Coder() = default;

  // Writes the encoding of length bytes, its line breaks and a zero byte into out, which must hold
  // 4 * ceil(length / 3) + 2 * floor(length / 45) + 1 bytes; returns the bytes written, the zero included. A length
  // of 0 or below (or no data) writes only the zero byte; no out buffer gives 0.
  static int Encode(const BYTE* data, LPSTR out, int length);
  // Decodes the zero-terminated text into out and returns the bytes written. Decoding ends at the first "=" (a
  // group cut by it gives the bytes it completes) or with the last full group; an incomplete last group is dropped.
  // When the text decodes to more than maximum bytes nothing is written and the result is kDecodeOverflow.
  static int Decode(LPCSTR text, BYTE* out, int maximum);
  // The bytes Decode writes for the text, to size its output.
  static int GetDecodedLength(LPCSTR text);
};
