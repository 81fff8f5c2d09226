#include "qsa/base/XmlTextRepair.h"

#include <string>
#include <string_view>

namespace {

bool IsDigit(WCHAR c, bool hex) {
  return (c >= u'0' && c <= u'9') || (hex && ((c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F')));
}

// Whether a numeric reference "&#digits;" or "&#xhexdigits;" begins at text[at].
bool IsCharacterReference(std::u16string_view text, size_t at) {
  size_t i = at + 2;
  const bool hex = i < text.size() && text[i] == u'x';
  if (hex) ++i;
  const size_t firstDigit = i;
  while (i < text.size() && IsDigit(text[i], hex)) ++i;
  return i > firstDigit && i < text.size() && text[i] == u';';
}

bool IsReferenceAt(std::u16string_view text, size_t at) {
  const std::u16string_view rest = text.substr(at);
  for (std::u16string_view entity : {u"&amp;", u"&lt;", u"&gt;", u"&quot;", u"&apos;"}) {
    if (rest.substr(0, entity.size()) == entity) return true;
  }
  return rest.substr(0, 2) == u"&#" && IsCharacterReference(text, at);
}

}  // namespace

int EscapeAmpersandsForXml(CString& text) {
  int count = text.Replace(u"\u00C4\u00B1", u"&#185;");
  const std::u16string_view source(text.GetString(), text.GetLength());
  std::u16string repaired;
  repaired.reserve(source.size());
  for (size_t i = 0; i < source.size(); ++i) {
    if (source[i] == u'&' && !IsReferenceAt(source, i)) {
      repaired += u"&#38;";
      ++count;
    } else {
      repaired.push_back(source[i]);
    }
  }
  text = CString(std::u16string_view(repaired));
  return count;
}

UINT EncodeUmlautsAsEntities(CString& text) {
  static const struct {
    const WCHAR* from;
    const WCHAR* to;
  } kSteps[] = {
      {u"&auml;", u"&#228;"}, {u"&Auml;", u"&#196;"},  {u"&Uuml;", u"&#220;"}, {u"&uuml;", u"&#252;"},
      {u"&ouml;", u"&#246;"}, {u"&Ouml;", u"&#214;"},  {u"\u00E4", u"&#228;"}, {u"\u00C4", u"&#196;"},
      {u"\u00DC", u"&#220;"}, {u"\u00FC", u"&#252;"},  {u"\u00F6", u"&#246;"}, {u"\u00D6", u"&#214;"},
      {u"\u00DF", u"&#223;"}, {u"&szlig;", u"&#223;"}, {u"'", u"&#132;"},
  };
  UINT count = 0;
  for (const auto& step : kSteps) count += static_cast<UINT>(text.Replace(step.from, step.to));
  return count;
}
