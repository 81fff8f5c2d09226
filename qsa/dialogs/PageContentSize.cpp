#include "qsa/dialogs/PageContentSize.h"

#include "platform/mfc/CStringArray.h"
#include "qsa/base/StringSplit.h"

namespace {

bool IsNameChar(WCHAR ch) {
  return (ch >= u'a' && ch <= u'z') || (ch >= u'A' && ch <= u'Z') || (ch >= u'0' && ch <= u'9') || ch == u'_' ||
         ch == u'-';
}

// Where the first "#id" that is not the start of a longer name ends; -1 when there is none.
int FindSelectorEnd(const CString& text, const CString& id) {
  const CString selector = CString(u"#") + id;
  for (int at = text.Find(selector.GetString()); at >= 0; at = text.Find(selector.GetString(), at + 1)) {
    const int end = at + selector.GetLength();
    if (end >= text.GetLength() || !IsNameChar(text[end])) return end;
  }
  return -1;
}

// A decimal integer with an optional sign, read up to the first other character; 0 without digits and for a
// number that does not fit in 32 bits.
LONGLONG ReadDecimal(const CString& value) {
  int at = 0;
  const bool negative = at < value.GetLength() && value[at] == u'-';
  if (at < value.GetLength() && (value[at] == u'-' || value[at] == u'+')) ++at;
  LONGLONG number = 0;
  for (; at < value.GetLength() && value[at] >= u'0' && value[at] <= u'9'; ++at) {
    number = number * 10 + (value[at] - u'0');
    if (number > 0x7FFFFFFFLL) return 0;
  }
  return negative ? -number : number;
}

}  // namespace

BOOL ReadStyleRuleSize(const CString& text, const CString& id, LONGLONG* width, LONGLONG* height) {
  *width = 0;
  *height = 0;
  const int selectorEnd = id.IsEmpty() ? -1 : FindSelectorEnd(text, id);
  if (selectorEnd < 0) return FALSE;
  const int open = text.Find(u'{', selectorEnd);
  const int close = open < 0 ? -1 : text.Find(u'}', open + 1);
  if (close < 0) return FALSE;
  CStringArray entries;
  SplitString(entries, text.Mid(open + 1, close - open - 1).GetString(), TRUE, u";");
  for (INT_PTR i = 0; i < entries.GetSize(); ++i) {
    const int colon = entries[i].Find(u':');
    if (colon < 0) continue;
    CString name = entries[i].Left(colon);
    name.Trim();
    CString value = entries[i].Mid(colon + 1);
    value.Replace(u"px", u"");
    value.Replace(u":", u"");
    value.Trim();
    if (name.CompareNoCase(u"width") == 0) *width = ReadDecimal(value);
    if (name.CompareNoCase(u"height") == 0) *height = ReadDecimal(value);
  }
  return TRUE;
}
