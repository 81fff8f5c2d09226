#include "platform/types/NameFold.h"

#include "platform/types/WideString.h"

std::u16string FoldName(std::u16string_view name) {
  std::u16string folded(name);
  // ASCII, which nearly every name is, folds as CharUpperBuffW folds it without asking the locale.
  for (char16_t& unit : folded) {
    if (unit >= u'a' && unit <= u'z') {
      unit = static_cast<char16_t>(unit - 0x20);
    } else if (unit >= 0x80) {
      CharUpperBuffW(&unit, 1);
    }
  }
  return folded;
}

bool NamesEqual(std::u16string_view a, std::u16string_view b) {
  return a.size() == b.size() && FoldName(a) == FoldName(b);
}
