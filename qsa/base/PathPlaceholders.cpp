#include "qsa/base/PathPlaceholders.h"

#include <ctime>
#include <string>

#include "platform/fs/FileAttributes.h"
#include "platform/fs/FileManagement.h"
#include "platform/mfc/AfxResource.h"
#include "platform/kernel/Clock.h"
#include "platform/types/ErrorCodes.h"
#include "platform/types/LastError.h"
#include "platform/types/WideString.h"
#include "qsa/base/FileHelpers.h"

namespace {

// Folders shorter than this ("C:", "\", "") are drive roots or nothing and are not made.
constexpr int kShortestCreatedFolder = 3;

CString WithoutTrailingBackslash(CString folder) {
  if (!folder.IsEmpty() && folder[folder.GetLength() - 1] == u'\\') folder = folder.Left(folder.GetLength() - 1);
  return folder;
}

CString FolderOf(const CString& file) { return WithoutTrailingBackslash(GetDirectoryFromPath(file)); }

tm LocalTimeParts() {
  SYSTEMTIME now{};
  GetLocalTime(&now);
  tm parts{};
  parts.tm_year = now.wYear - 1900;
  parts.tm_mon = now.wMonth - 1;
  parts.tm_mday = now.wDay;
  parts.tm_hour = now.wHour;
  parts.tm_min = now.wMinute;
  parts.tm_sec = now.wSecond;
  tm normalised = parts;
  timegm(&normalised);
  parts.tm_wday = normalised.tm_wday;
  parts.tm_yday = normalised.tm_yday;
  parts.tm_isdst = -1;
  return parts;
}

// The pattern with its time codes formatted; false when the result does not fit kMaxFormattedPatternBytes.
bool FormatTimeCodes(const CString& pattern, CString* text) {
  const std::string format = Utf16ToUtf8(std::u16string_view(pattern.GetString(), pattern.GetLength()));
  if (format.empty()) {
    text->Empty();
    return true;
  }
  const tm parts = LocalTimeParts();
  std::string formatted(kMaxFormattedPatternBytes + 1, '\0');
  const size_t length = strftime(formatted.data(), formatted.size(), format.c_str(), &parts);
  if (length == 0 || length > kMaxFormattedPatternBytes) return false;
  formatted.resize(length);
  *text = CString(Utf8ToUtf16(formatted));
  return true;
}

void ReplacePlaceholder(CString& text, const WCHAR* lower, const WCHAR* upper, const CString& folder) {
  text.Replace(lower, folder);
  text.Replace(upper, folder);
}

// Makes the folders above path that end after position from: each part before a "\" that is long enough to be more
// than a root.
void CreateParents(const CString& path, int from) {
  for (int at = path.Find(u'\\', from); at >= 0; at = path.Find(u'\\', at + 1)) {
    if (at >= kShortestCreatedFolder) CreateDirectoryW(path.Left(at), nullptr);
  }
}

CString UniqueCandidate(const CString& text, LONG number) {
  CString suffix;
  if (number > 0) suffix.Format(u"_%ld", number);
  CString candidate = text;
  candidate.Replace(u"*a", suffix);
  return candidate;
}

// The first "*a" name that is free: claimed by making its folder when create is set, else only looked up. The
// folders before the first "*a" are the same for every name and are made once.
CString FirstFreeName(const CString& text, BOOL create, LONG nameCount) {
  const int fixed = text.Left(text.Find(u"*a")).ReverseFind(u'\\');
  if (create) CreateParents(text.Left(fixed + 1), 0);
  for (LONG number = 0; number < nameCount; ++number) {
    const CString candidate = UniqueCandidate(text, number);
    if (create) {
      CreateParents(candidate, fixed + 1);
      if (CreateDirectoryW(candidate, nullptr) || GetLastError() != ERROR_ALREADY_EXISTS) return candidate;
    } else if (GetFileAttributesW(candidate) == INVALID_FILE_ATTRIBUTES) {
      return candidate;
    }
  }
  SetLastError(ERROR_ALREADY_EXISTS);
  return CString();
}

}  // namespace

CString ExpandPathPlaceholders(LPCWSTR pattern, BOOL create) {
  return ExpandPathPlaceholders(pattern, create, kUniqueNameCount);
}

CString ExpandPathPlaceholders(LPCWSTR pattern, BOOL create, LONG nameCount) {
  if (pattern == nullptr) return CString();
  const CString host = FolderOf(GetHostExecutablePath());
  const CString module = FolderOf(GetModulePath(AfxGetInstanceHandle()));
  const CString temp = WithoutTrailingBackslash(GetTempFolder());
  CString text;
  if (!FormatTimeCodes(CString(pattern), &text)) return CString();
  ReplacePlaceholder(text, u"*p", u"*P", host);
  ReplacePlaceholder(text, u"*d", u"*D", module);
  ReplacePlaceholder(text, u"*t", u"*T", temp);
  if (text.Find(u"*a") < 0) {
    if (create) {
      CreateParents(text, 0);
      CreateDirectoryW(text, nullptr);
    }
    return text;
  }
  return FirstFreeName(text, create, nameCount);
}
