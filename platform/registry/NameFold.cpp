#include "platform/registry/NameFold.h"

#include "platform/types/WideString.h"

std::u16string FoldName(std::u16string_view name) {
  std::u16string folded(name);
  if (!folded.empty()) CharUpperBuffW(folded.data(), static_cast<DWORD>(folded.size()));
  return folded;
}

bool NamesEqual(std::u16string_view a, std::u16string_view b) {
  return a.size() == b.size() && FoldName(a) == FoldName(b);
}
