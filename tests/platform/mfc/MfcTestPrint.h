// Lets the test framework print the class library's strings in failure messages.
#pragma once

#include <ostream>

#include "platform/mfc/CString.h"
#include "platform/types/WideString.h"

inline void PrintTo(const CString& s, std::ostream* os) {
  *os << '"' << Utf16ToUtf8(std::u16string_view(s.GetString(), static_cast<size_t>(s.GetLength()))) << '"';
}
