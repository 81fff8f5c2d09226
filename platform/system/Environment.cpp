/*
 * Expands %NAME% in one pass from left to right, looking a name up in the process environment or,
 * for TEMP and TMP, taking the temporary folder. Inserted values are not scanned again, so a value
 * holding percent signs is copied as it is. The whole result is built before the caller's buffer
 * is touched, which lets a short buffer be answered with the size alone.
 */
#include "platform/system/Environment.h"

#include <unistd.h>

#include <optional>
#include <string>
#include <string_view>

#include "platform/fs/TempFiles.h"
#include "platform/types/ErrorCodes.h"
#include "platform/types/LastError.h"
#include "platform/types/WideString.h"

namespace {

// Upper-cases ASCII letters only: variable names are matched as Windows matches them for the names in use here.
char Folded(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

bool SameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (Folded(a[i]) != Folded(b[i])) return false;
  }
  return true;
}

std::optional<std::u16string> TempFolderVariable() {
  WCHAR folder[MAX_PATH + 1];
  const DWORD length = GetTempPathW(MAX_PATH + 1, folder);
  // Zero is a failure and a length above MAX_PATH did not fit, so the name then counts as
  // undefined.
  if (length == 0 || length > MAX_PATH) return std::nullopt;
  std::u16string value(folder, length);
  if (!value.empty() && value.back() == u'\\') value.pop_back();
  return value;
}

std::optional<std::u16string> Variable(std::u16string_view name) {
  const std::string narrow = Utf16ToUtf8(name);
  if (SameName(narrow, "TEMP") || SameName(narrow, "TMP")) return TempFolderVariable();
  // An exact match wins over one that differs only in case.
  std::optional<std::u16string> folded;
  for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
    const std::string_view text(*entry);
    const size_t equals = text.find('=');
    if (equals == std::string_view::npos) continue;
    const std::string_view key = text.substr(0, equals);
    if (key == narrow) return Utf8ToUtf16(text.substr(equals + 1));
    // Keeps the first match that differs in case and goes on looking for an exact one.
    if (!folded && SameName(key, narrow)) folded = Utf8ToUtf16(text.substr(equals + 1));
  }
  return folded;
}

std::u16string Expanded(std::u16string_view text) {
  std::u16string out;
  size_t pos = 0;
  while (pos < text.size()) {
    const size_t open = text.find(u'%', pos);
    // A missing opening sign is passed on as a missing closing one, so one test covers both.
    const size_t close = open == std::u16string_view::npos ? open : text.find(u'%', open + 1);
    if (close == std::u16string_view::npos) {
      out.append(text.substr(pos));
      break;
    }
    out.append(text.substr(pos, open - pos));
    const std::u16string_view name = text.substr(open + 1, close - open - 1);
    const std::optional<std::u16string> value = name.empty() ? std::nullopt : Variable(name);
    if (value) {
      out += *value;
      pos = close + 1;
    } else {
      // The closing sign may open the next name.
      out.append(text.substr(open, close - open));
      // With A undefined, "%A%TEMP%" copies "%A" and resumes at the second sign, so TEMP is still
      // expanded. An empty name takes this way too: "%%" copies its first sign here and the second
      // as the rest of the text.
      pos = close;
    }
  }
  return out;
}

}  // namespace

DWORD ExpandEnvironmentStringsW(LPCWSTR source, LPWSTR destination, DWORD size) {
  if (source == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  const std::u16string result = Expanded(source);
  const DWORD needed = static_cast<DWORD>(result.size() + 1);
  if (destination == nullptr || needed > size) return needed;
  result.copy(destination, result.size());
  destination[result.size()] = 0;
  return needed;
}
