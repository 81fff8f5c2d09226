#include "platform/profile/PrivateProfile.h"

#include <sys/stat.h>

#include <algorithm>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/fs/DriveMap.h"
#include "platform/profile/IniFileCache.h"
#include "platform/types/ErrorCodes.h"
#include "platform/types/LastError.h"

namespace {

// The longest name, value or section list taken from a caller; longer text is refused, never cut silently.
constexpr size_t kMaxTextChars = 1024 * 1024;

constexpr char16_t kWindowsFolder[] = u"C:\\windows";

std::u16string_view Text(LPCWSTR text) {
  if (text == nullptr) return {};
  size_t length = 0;
  while (length <= kMaxTextChars && text[length] != u'\0') ++length;
  return std::u16string_view(text, length);
}

bool Acceptable(std::u16string_view text) {
  return text.size() <= kMaxTextChars && text.find_first_of(u"\r\n") == std::u16string_view::npos;
}

// The Linux path of an ini file name; a name without a folder lies in the Windows folder.
DWORD MapIniPath(LPCWSTR fileName, bool forWriting, std::string* path) {
  std::u16string name(fileName == nullptr ? std::u16string_view(u"win.ini") : Text(fileName));
  if (name.empty()) return ERROR_FILE_NOT_FOUND;
  if (name.size() > kMaxTextChars) return ERROR_FILENAME_EXCED_RANGE;
  const bool bare = name.find_first_of(u"\\/:") == std::u16string::npos;
  if (bare) {
    if (forWriting) {
      const platform::LinuxPath folder = platform::MapToLinux(kWindowsFolder);
      if (folder) mkdir(folder.path.c_str(), 0777);
    }
    name = std::u16string(kWindowsFolder) + u"\\" + name;
  }
  const platform::LinuxPath mapped = platform::MapToLinux(name);
  if (!mapped) return mapped.error;
  *path = mapped.path;
  return ERROR_SUCCESS;
}

// One string by the copying rules of GetPrivateProfileStringW: cut to nSize - 1 characters and terminated.
DWORD CopyString(std::u16string_view text, LPWSTR buffer, DWORD size) {
  const size_t count = std::min<size_t>(text.size(), size - 1);
  std::copy_n(text.begin(), count, buffer);
  buffer[count] = u'\0';
  return static_cast<DWORD>(count);
}

// A list of NUL-terminated strings with one more NUL at the end; when it does not fit, it is cut at nSize - 2
// characters and ends in two NULs.
DWORD CopyList(const std::vector<std::u16string>& items, LPWSTR buffer, DWORD size) {
  if (size < 2) {
    buffer[0] = u'\0';
    return 0;
  }
  std::u16string list;
  for (const std::u16string& item : items) {
    list += item;
    list.push_back(u'\0');
  }
  if (list.size() + 1 <= size) {
    std::copy(list.begin(), list.end(), buffer);
    buffer[list.size()] = u'\0';
    if (list.empty()) buffer[1] = u'\0';
    return static_cast<DWORD>(list.size());
  }
  std::copy_n(list.begin(), size - 2, buffer);
  buffer[size - 2] = u'\0';
  buffer[size - 1] = u'\0';
  return size - 2;
}

std::u16string_view TrimTrailingBlanks(std::u16string_view text) {
  while (!text.empty() && (text.back() == u' ' || text.back() == u'\t')) text.remove_suffix(1);
  return text;
}

// Reads the file at `fileName`; a file that cannot be read counts as empty, with the reason as the last error.
void ReadIni(LPCWSTR fileName, const std::function<void(const IniFile&)>& read) {
  std::string path;
  DWORD status = MapIniPath(fileName, false, &path);
  bool found = false;
  if (status == ERROR_SUCCESS) {
    status = IniFileCache::Instance().Read(path, [&](const IniFile& file, bool exists) {
      found = exists;
      read(file);
    });
  }
  if (status != ERROR_SUCCESS) {
    SetLastError(status);
    read(IniFile());
  } else if (!found) {
    SetLastError(ERROR_FILE_NOT_FOUND);
  }
}

BOOL UpdateIni(LPCWSTR fileName, const std::function<bool(IniFile&, bool)>& change) {
  std::string path;
  DWORD status = MapIniPath(fileName, true, &path);
  if (status == ERROR_SUCCESS) status = IniFileCache::Instance().Update(path, change);
  if (status == ERROR_SUCCESS) return TRUE;
  SetLastError(status);
  return FALSE;
}

BOOL InvalidParameter() {
  SetLastError(ERROR_INVALID_PARAMETER);
  return FALSE;
}

}  // namespace

DWORD GetPrivateProfileStringW(LPCWSTR lpAppName, LPCWSTR lpKeyName, LPCWSTR lpDefault, LPWSTR lpReturnedString,
                               DWORD nSize, LPCWSTR lpFileName) {
  if (lpReturnedString == nullptr || nSize == 0) return 0;
  std::vector<std::u16string> list;
  std::u16string value;
  bool found = false;
  ReadIni(lpFileName, [&](const IniFile& file) {
    if (lpAppName == nullptr) {
      list = file.SectionNames();
    } else if (lpKeyName == nullptr) {
      list = file.KeyNames(Text(lpAppName));
    } else if (const std::u16string* stored = file.Find(Text(lpAppName), Text(lpKeyName))) {
      value = *stored;
      found = true;
    }
  });
  if (lpAppName == nullptr || lpKeyName == nullptr) return CopyList(list, lpReturnedString, nSize);
  if (!found) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return CopyString(TrimTrailingBlanks(Text(lpDefault)), lpReturnedString, nSize);
  }
  return CopyString(value, lpReturnedString, nSize);
}

UINT GetPrivateProfileIntW(LPCWSTR lpAppName, LPCWSTR lpKeyName, INT nDefault, LPCWSTR lpFileName) {
  if (lpAppName == nullptr || lpKeyName == nullptr) return static_cast<UINT>(nDefault);
  std::u16string value;
  ReadIni(lpFileName, [&](const IniFile& file) {
    if (const std::u16string* stored = file.Find(Text(lpAppName), Text(lpKeyName))) value = *stored;
  });
  if (value.empty()) return static_cast<UINT>(nDefault);
  size_t at = 0;
  const bool negative = value[0] == u'-';
  if (negative || value[0] == u'+') ++at;
  UINT number = 0;
  for (; at < value.size() && value[at] >= u'0' && value[at] <= u'9'; ++at) {
    number = number * 10 + static_cast<UINT>(value[at] - u'0');
  }
  return negative ? 0u - number : number;
}

DWORD GetPrivateProfileSectionW(LPCWSTR lpAppName, LPWSTR lpReturnedString, DWORD nSize, LPCWSTR lpFileName) {
  if (lpReturnedString == nullptr || nSize == 0) return 0;
  std::vector<std::u16string> lines;
  if (lpAppName != nullptr) {
    ReadIni(lpFileName, [&](const IniFile& file) { lines = file.SectionLines(Text(lpAppName)); });
  }
  return CopyList(lines, lpReturnedString, nSize);
}

DWORD GetPrivateProfileSectionNamesW(LPWSTR lpszReturnBuffer, DWORD nSize, LPCWSTR lpFileName) {
  if (lpszReturnBuffer == nullptr || nSize == 0) return 0;
  std::vector<std::u16string> names;
  ReadIni(lpFileName, [&](const IniFile& file) { names = file.SectionNames(); });
  return CopyList(names, lpszReturnBuffer, nSize);
}

BOOL WritePrivateProfileStringW(LPCWSTR lpAppName, LPCWSTR lpKeyName, LPCWSTR lpString, LPCWSTR lpFileName) {
  if (lpAppName == nullptr && lpKeyName == nullptr && lpString == nullptr) {
    std::string path;
    if (MapIniPath(lpFileName, false, &path) == ERROR_SUCCESS) IniFileCache::Instance().Forget(path);
    return FALSE;
  }
  const std::u16string_view section = Text(lpAppName);
  const std::u16string_view key = Text(lpKeyName);
  const std::u16string_view value = Text(lpString);
  // A line break would turn the text into other lines of the file.
  if (lpAppName == nullptr || !Acceptable(section) || !Acceptable(key) || !Acceptable(value)) {
    return InvalidParameter();
  }
  return UpdateIni(lpFileName, [&](IniFile& file, bool exists) {
    if (lpKeyName == nullptr) return exists && file.DeleteSection(section);
    if (lpString == nullptr) return exists && file.DeleteKey(section, key);
    return file.SetValue(section, key, value);
  });
}

BOOL WritePrivateProfileSectionW(LPCWSTR lpAppName, LPCWSTR lpString, LPCWSTR lpFileName) {
  const std::u16string_view section = Text(lpAppName);
  if (lpAppName == nullptr || !Acceptable(section)) return InvalidParameter();
  std::vector<std::u16string> lines;
  size_t total = 0;
  for (LPCWSTR item = lpString; item != nullptr && *item != u'\0'; item += lines.back().size() + 1) {
    const std::u16string_view line = Text(item);
    total += line.size() + 1;
    if (!Acceptable(line) || total > kMaxTextChars) return InvalidParameter();
    lines.emplace_back(line);
  }
  return UpdateIni(lpFileName, [&](IniFile& file, bool exists) {
    if (lpString == nullptr) return exists && file.DeleteSection(section);
    return file.ReplaceSection(section, lines);
  });
}
