// File names compared as Windows compares them: without regard to case (simple upper-case folding of each UTF-16
// unit), and matched against FindFirstFileW patterns with the DOS meanings of "*", "?" and ".": "*.*" is every
// name, "*." a name without extension, "?" before a "." or at the end may stand for nothing.
#pragma once

#include <string_view>

#include "platform/types/BaseTypes.h"

namespace platform {

WCHAR FoldFileNameCase(WCHAR c);
bool FileNamesEqual(std::u16string_view a, std::u16string_view b);
bool HasWildcards(std::u16string_view pattern);
bool FileNameMatchesPattern(std::u16string_view pattern, std::u16string_view name);

}  // namespace platform
