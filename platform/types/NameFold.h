// The one case fold of key, value, section and entry names: every UTF-16 unit upper-cased as lstrcmpiW folds it,
// so that two names match when their folds are equal.
#pragma once

#include <string>
#include <string_view>

std::u16string FoldName(std::u16string_view name);
bool NamesEqual(std::u16string_view a, std::u16string_view b);
