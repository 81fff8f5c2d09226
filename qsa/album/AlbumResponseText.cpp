/*
 * Turns response text into numbers: the XPath reader fetches the text and passes it to the same
 * parser that the id reader narrows to 32 bits.
 */
#include "qsa/album/AlbumResponseText.h"

#include <limits>

#include "qsa/transport/XmlHelperRead.h"

namespace {

bool IsSpace(WCHAR c) { return c == u' ' || (c >= u'\t' && c <= u'\r'); }

}  // namespace

INT64 ParseServiceNumber(const CString& text) {
  int i = 0;
  const int length = text.GetLength();
  while (i < length && IsSpace(text[i])) ++i;
  const bool negative = i < length && text[i] == u'-';
  if (i < length && (text[i] == u'-' || text[i] == u'+')) ++i;
  UINT64 magnitude = 0;
  const UINT64 limit = negative ? UINT64{1} << 63 : (UINT64{1} << 63) - 1;
  for (; i < length && text[i] >= u'0' && text[i] <= u'9'; ++i) {
    magnitude = magnitude * 10 + static_cast<UINT64>(text[i] - u'0');
    if (magnitude > limit) {
      magnitude = limit;
      break;
    }
  }
  if (!negative) return static_cast<INT64>(magnitude);
  // The lowest INT64 is returned directly, since its magnitude, 2^63, has no positive INT64 to
  // negate.
  return magnitude == (UINT64{1} << 63) ? std::numeric_limits<INT64>::min() : -static_cast<INT64>(magnitude);
}

DWORD ParseServiceId(const CString& text) {
  const INT64 value = ParseServiceNumber(text);
  // Both -1 and 4294967296 give 0, so a caller can't tell them from a written 0.
  return value < 0 || value > 0xFFFFFFFFLL ? 0 : static_cast<DWORD>(value);
}

INT64 ReadResponseNumber(IXMLDOMNode* node, LPCWSTR xpath, LPCWSTR defaultText) {
  return ParseServiceNumber(XmlGetXPathText(node, xpath, defaultText));
}
