#include "qsa/base/StringSplit.h"

#include <algorithm>
#include <string_view>

#include "platform/mfc/CString.h"

void SplitString(CStringArray& out, LPCWSTR text, BOOL trim, LPCWSTR delimiters) {
  out.RemoveAll();
  const CString copy(text);
  // The tokenizer of the C runtime ends the text at its first NUL.
  const std::u16string_view all(copy.GetString());
  const std::u16string_view stops(delimiters != nullptr ? delimiters : u"");
  size_t start = all.find_first_not_of(stops);
  while (start != std::u16string_view::npos) {
    const size_t end = std::min(all.find_first_of(stops, start), all.size());
    CString token(all.substr(start, end - start));
    if (trim) token.Trim();
    out.Add(token);
    start = end < all.size() ? all.find_first_not_of(stops, end) : std::u16string_view::npos;
  }
}
