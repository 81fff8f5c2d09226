#include "rkosal/RkTextSearch.h"

#include <string>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace RkOSAL {

namespace {

bool MatchesAt(const WCHAR* text, int position, const WCHAR* sub, int subLength) {
  return std::char_traits<WCHAR>::compare(text + position, sub, static_cast<size_t>(subLength)) == 0;
}

#if defined(__SSE2__)
// Eight candidate positions from at: those whose first and last code units match sub's, skipping the first skip of
// them, are compared in full. Gives the match, or -1 with nul set when a NUL stands among the eight.
struct Block {
  __m128i first;
  __m128i last;

  int Search(const WCHAR* text, int at, int skip, const WCHAR* sub, int subLength, bool& nul) const {
    const __m128i heads = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + at));
    const __m128i tails = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + at + subLength - 1));
    const __m128i matches = _mm_and_si128(_mm_cmpeq_epi16(heads, first), _mm_cmpeq_epi16(tails, last));
    const __m128i nuls = _mm_cmpeq_epi16(heads, _mm_setzero_si128());
    if (_mm_movemask_epi8(_mm_or_si128(matches, nuls)) == 0) return -1;
    // Each code unit shows as two mask bits.
    unsigned candidates = static_cast<unsigned>(_mm_movemask_epi8(matches)) & (~0u << (2 * skip));
    const unsigned nulMask = static_cast<unsigned>(_mm_movemask_epi8(nuls));
    nul = nulMask != 0;
    if (nul) candidates &= (nulMask & -nulMask) - 1;
    while (candidates != 0) {
      const int bit = __builtin_ctz(candidates);
      if (MatchesAt(text, at + bit / 2, sub, subLength)) return at + bit / 2;
      candidates &= ~(3u << bit);
    }
    return -1;
  }
};
#endif

}  // namespace

int FindText(const WCHAR* text, int length, int start, const WCHAR* sub, int subLength) {
  if (subLength == 0) return start;
  int position = start;
#if defined(__SSE2__)
  // Both loads of a block stay within the text and its NUL. The last block is laid over the end of the text and
  // skips the positions already searched, so that no position is left to the slow loop below.
  const int lastBlock = length - subLength - 6;
  if (lastBlock >= start) {
    const Block block{_mm_set1_epi16(static_cast<short>(sub[0])),
                      _mm_set1_epi16(static_cast<short>(sub[subLength - 1]))};
    bool nul = false;
    for (; position <= lastBlock; position += 8) {
      const int found = block.Search(text, position, 0, sub, subLength, nul);
      if (found >= 0 || nul) return found;
    }
    return block.Search(text, lastBlock, position - lastBlock, sub, subLength, nul);
  }
#endif
  for (; position + subLength <= length && text[position] != 0; ++position)
    if (text[position] == sub[0] && MatchesAt(text, position, sub, subLength)) return position;
  return -1;
}

int LengthBeforeNul(const WCHAR* text, int count) {
  int position = 0;
#if defined(__SSE2__)
  for (; position + 8 <= count; position += 8) {
    const __m128i units = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + position));
    const unsigned nuls = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi16(units, _mm_setzero_si128())));
    if (nuls != 0) return position + __builtin_ctz(nuls) / 2;
  }
#endif
  while (position < count && text[position] != 0) ++position;
  return position;
}

}  // namespace RkOSAL
