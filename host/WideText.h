// Text at the host boundary: the component's UTF-16 strings and Windows paths against the host's UTF-8 and Linux
// paths.
#pragma once

#include <filesystem>
#include <string>

#include "orvekqsa/BaseTypes.h"

namespace qsahost {

std::u16string Wide(const std::string& text);
std::string Narrow(const WCHAR* text);
// An absolute Linux path as the component names it: below drive Z:, with backslashes.
std::u16string WindowsPath(const std::filesystem::path& path);
// The reverse of WindowsPath for paths below Z:; any other text is returned as it stands.
std::string LinuxPath(const WCHAR* path);

template <size_t N>
void CopyText(WCHAR (&field)[N], const std::string& text) {
  const std::u16string wide = Wide(text);
  const size_t length = wide.size() < N ? wide.size() : N - 1;
  wide.copy(field, length);
  field[length] = 0;
}

}  // namespace qsahost
