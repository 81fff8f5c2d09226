#include "qsa/base/RkIniParser.h"

#include <algorithm>
#include <iterator>
#include <memory>
#include <mutex>
#include <string_view>
#include <vector>

#include "platform/fs/FileAttributes.h"
#include "platform/fs/FileHandle.h"
#include "platform/mfc/AfxMessageBox.h"
#include "platform/mfc/CWinApp.h"
#include "platform/profile/PrivateProfile.h"
#include "platform/registry/Registry.h"
#include "platform/system/LinuxHooks.h"
#include "platform/types/LastError.h"
#include "platform/types/WideCrt.h"
#include "qsa/base/InternetErrorText.h"
#include "qsa_helper/BasicLogLog.h"
#include "qsa_helper/LogRedaction.h"

namespace {

// The default every ini read passes: 50 lower-case letters that no setting holds, so getting it back means the
// file does not have the key.
constexpr WCHAR kAbsent[] = u"qvxzjkwqpzmvxqjzkwvqxpzjmkqvwzxjqkpvzwmxqjkvzpwqxj";
static_assert(std::size(kAbsent) == 51);

constexpr WCHAR kOverrideSectionName[] = u"orvekqsa-overrides";
constexpr WCHAR kListSeparator = 0x02;
constexpr WCHAR kMapKeySeparator = 0x01;

struct RootName {
  HKEY root;
  LPCWSTR name;
};

const RootName kRootNames[] = {
    {HKEY_CLASSES_ROOT, u"HKEY_CLASSES_ROOT"},
    {HKEY_CURRENT_USER, u"HKEY_CURRENT_USER"},
    {HKEY_LOCAL_MACHINE, u"HKEY_LOCAL_MACHINE"},
    {HKEY_USERS, u"HKEY_USERS"},
    {HKEY_PERFORMANCE_DATA, u"HKEY_PERFORMANCE_DATA"},
    {HKEY_CURRENT_CONFIG, u"HKEY_CURRENT_CONFIG"},
    {HKEY_DYN_DATA, u"HKEY_DYN_DATA"},
    {HKEY_CLASSES_ROOT, u"HKCR"},
    {HKEY_CURRENT_USER, u"HKCU"},
    {HKEY_LOCAL_MACHINE, u"HKLM"},
    {HKEY_USERS, u"HKU"},
    {HKEY_PERFORMANCE_DATA, u"HKPD"},
    {HKEY_CURRENT_CONFIG, u"HKCC"},
    {HKEY_DYN_DATA, u"HKDD"},
};

// "key(index)" for an index of 1 or more, else the key.
CString IndexedKey(LPCWSTR key, int index) {
  if (index < 1) return CString(key);
  CString name;
  name.Format(u"%s(%ld)", key != nullptr ? key : u"", static_cast<LONG>(index));
  return name;
}

CString OverrideKey(LPCWSTR section, LPCWSTR keyName) {
  CString name;
  name.Format(u"%s*%s", section != nullptr ? section : u"", keyName != nullptr ? keyName : u"");
  return name;
}

// The lookups whose answers are kept, each asked with its own arguments.
enum class Lookup : char16_t { kString = u's', kInt = u'i', kIniFile = u'f' };

// Everything an answer follows from among a lookup's arguments, as one text: the kind of lookup, whether a section
// was given, the write-back flag, index and number default, then section, key and default text. Names never hold
// a NUL, so the NULs between them keep different arguments apart.
std::u16string Question(Lookup lookup, LPCWSTR section, LPCWSTR key, int index, BOOL writeBack, int numberDefault,
                        const CString& textDefault) {
  const std::u16string_view sectionText(section != nullptr ? section : u"");
  const std::u16string_view keyText(key != nullptr ? key : u"");
  const auto high = [](int number) { return static_cast<char16_t>(static_cast<uint32_t>(number) >> 16); };
  const auto low = [](int number) { return static_cast<char16_t>(static_cast<uint32_t>(number) & 0xffff); };
  std::u16string question;
  question.reserve(8 + sectionText.size() + keyText.size() + static_cast<size_t>(textDefault.GetLength()));
  question += {static_cast<char16_t>(lookup), section != nullptr ? u'1' : u'0', writeBack ? u'1' : u'0', high(index),
               low(index), high(numberDefault), low(numberDefault)};
  question += sectionText;
  question += u'\0';
  question += keyText;
  question += u'\0';
  question.append(textDefault.GetString(), static_cast<size_t>(textDefault.GetLength()));
  return question;
}

// Whether an answer may be kept: made from watched sources only, and not a value cut to the buffer, whose cut is
// logged at every lookup.
bool Keepable(const platform::hooks::FileChangeBatch& batch, const CString& value) {
  return batch.AllWatched() && value.GetLength() < static_cast<int>(RkIniParser::kValueBufferChars) - 1;
}

// The default text, or the index-th entry of a 0x02 list.
CString DefaultFor(LPCWSTR defaultText, int index) {
  const CString text(defaultText);
  if (text.GetLength() == 0 || text[0] != kListSeparator) return text;
  CString token;
  GetNthToken(token, text.GetString() + 1, index < 0 ? 0 : index);
  return token;
}

// The value as a log line may show it: "***" for the value of a setting whose name marks a secret.
CString LoggableValue(LPCWSTR key, LPCWSTR value) {
  if (value == nullptr) return CString(u"(deleted)");
  const CString plain = CString(key) + u"=" + value;
  return RedactSecrets(plain) == plain ? CString(value) : CString(u"***");
}

BOOL IsExistingFile(LPCWSTR path) {
  const DWORD attributes = GetFileAttributesW(path);
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

CString SystemErrorText(DWORD error) {
  CString message = GetSystemErrorMessage(error);
  message.TrimRight();
  if (message.IsEmpty()) message.Format(u"Error %lu.", error);
  return message;
}

// The class library's message box: the application's when there is one.
void ShowMessageBox(LPCWSTR text, UINT type) {
  if (CWinApp* app = AfxGetApp()) {
    app->DoMessageBox(text, type, 0);
  } else {
    AfxMessageBox(text, type);
  }
}

// Creates the missing file empty, others kept from writing it meanwhile; a failure is shown to the user and
// logged. TRUE when the file exists afterwards.
BOOL CreateEmptyFile(LPCWSTR path) {
  const HANDLE file = CreateFileW(path, GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_NEW, 0, nullptr);
  if (file != INVALID_HANDLE_VALUE) {
    CloseHandle(file);
  } else if (const DWORD error = GetLastError(); error != ERROR_FILE_EXISTS) {
    CString message;
    message.Format(u"The settings file %s could not be created.\n%s", path, SystemErrorText(error));
    LogPrintf(g_pBasicLog, LOG_ERR, u"%s", message);
    ShowMessageBox(message, MB_OK | MB_ICONEXCLAMATION);
  }
  return IsExistingFile(path);
}

// Whether the profile already holds exactly these bytes of this type, so that writing them back would change
// nothing. The section's key is made as the write would make it.
bool ProfileHolds(CWinApp& app, LPCWSTR section, LPCWSTR keyName, DWORD type, const void* data, DWORD size) {
  const HKEY key = section != nullptr ? app.GetSectionKey(section) : nullptr;
  if (key == nullptr) return false;
  std::vector<BYTE> stored(size + 1);
  DWORD storedType = REG_NONE;
  DWORD storedSize = static_cast<DWORD>(stored.size());
  const LSTATUS status = RegQueryValueExW(key, keyName, nullptr, &storedType, stored.data(), &storedSize);
  RegCloseKey(key);
  return status == ERROR_SUCCESS && storedType == type && storedSize == size &&
         std::equal(stored.begin(), stored.begin() + size, static_cast<const BYTE*>(data));
}

bool ProfileHoldsString(CWinApp& app, LPCWSTR section, LPCWSTR keyName, const CString& value) {
  const DWORD bytes = static_cast<DWORD>((value.GetLength() + 1) * sizeof(WCHAR));
  return ProfileHolds(app, section, keyName, REG_SZ, value.GetString(), bytes);
}

bool ProfileHoldsInt(CWinApp& app, LPCWSTR section, LPCWSTR keyName, int value) {
  const DWORD data = static_cast<DWORD>(value);
  return ProfileHolds(app, section, keyName, REG_DWORD, &data, sizeof data);
}

}  // namespace

RkIniParser::RkIniParser() : m_ownName(kOverrideSectionName), m_fileList(std::make_shared<FileList>()) {}

std::shared_ptr<const RkIniParser::FileList> RkIniParser::CurrentFiles() const {
  std::lock_guard<std::mutex> hold(m_fileListLock);
  return m_fileList;
}

void RkIniParser::AddIniFile(LPCWSTR path, BOOL atFront, BOOL createIfMissing) {
  const CString file(path);
  const auto isRegistered = [&file](const FileList& list) {
    for (INT_PTR i = 0; i < list.files.GetSize(); ++i) {
      if (list.files[i].CompareNoCase(file) == 0) return true;
    }
    return false;
  };
  if (isRegistered(*CurrentFiles())) return;
  // The file system is asked, and a failure shown, without the lock: the message box may look settings up.
  BOOL enabled = !file.IsEmpty() && IsExistingFile(file);
  if (!enabled && !file.IsEmpty() && createIfMissing) enabled = CreateEmptyFile(file);
  const BYTE flag = enabled ? 1 : 0;
  std::lock_guard<std::mutex> hold(m_fileListLock);
  if (isRegistered(*m_fileList)) return;
  auto next = std::make_shared<FileList>(*m_fileList);
  next->number = SettingsLookupCache::NextFileListNumber();
  if (atFront) {
    next->files.InsertAt(0, file);
    next->enabled.InsertAt(0, flag);
  } else {
    next->files.Add(file);
    next->enabled.Add(flag);
  }
  m_fileList = std::move(next);
}

void RkIniParser::GetIniFiles(CStringArray& paths, CByteArray& enabled) const {
  const std::shared_ptr<const FileList> list = CurrentFiles();
  paths.Copy(list->files);
  enabled.Copy(list->enabled);
}

BOOL RkIniParser::ReadIniValue(LPCWSTR file, LPCWSTR section, LPCWSTR key, CString& value) {
  // One character more than the value buffer, to tell a value that fills it from one that is longer.
  WCHAR text[kValueBufferChars + 1];
  DWORD length = GetPrivateProfileStringW(section, key, kAbsent, text, kValueBufferChars + 1, file);
  if (std::u16string_view(text, length) == std::u16string_view(kAbsent)) return FALSE;
  if (length >= kValueBufferChars) {
    length = kValueBufferChars - 1;
    LogPrintf(g_pBasicLog, LOG_ERR, u"Setting [%s]%s in '%s' is longer than %lu characters and was cut", section, key,
              file, length);
  }
  value = CString(text, static_cast<int>(length));
  return TRUE;
}

BOOL RkIniParser::FindOverride(const FileList& list, LPCWSTR section, LPCWSTR keyName, CString& value) const {
  const CString overrideKey = OverrideKey(section, keyName);
  for (INT_PTR i = 0; i < list.files.GetSize(); ++i) {
    if (list.enabled[i] && ReadIniValue(list.files[i], m_ownName, overrideKey, value)) return TRUE;
  }
  return FALSE;
}

BOOL RkIniParser::ProfileWantsWriteBack(BOOL writeBack) {
  if (writeBack) return TRUE;
  CWinApp* app = AfxGetApp();
  return app != nullptr && !app->GetProfileString(u"", u"", u"").IsEmpty();
}

// The registry profile is read only when no file overrides the setting: the read changes nothing, so the answer
// and everything stored are the same as when it is read first. A write-back that would store the bytes the profile
// already holds is left out; so an answer kept since needs no write-back either.
CString& RkIniParser::GetString(CString& out, LPCWSTR section, LPCWSTR key, LPCWSTR defaultText, BOOL writeBack,
                                int index) {
  const platform::hooks::FileChangeBatch batch;
  const std::shared_ptr<const FileList> list = CurrentFiles();
  const SettingsLookupCache::Basis basis = SettingsLookupCache::Current(batch.Generation(), list->number);
  const CString fallback = DefaultFor(defaultText, index);
  const std::u16string question = Question(Lookup::kString, section, key, index, writeBack, 0, fallback);
  int unused = 0;
  if (m_lookups.Find(question, basis, &out, &unused)) return out;
  const CString keyName = IndexedKey(key, index);
  bool keepable = true;
  if (!FindOverride(*list, section, keyName, out)) {
    CWinApp* app = AfxGetApp();
    const CString value = app != nullptr ? app->GetProfileString(section, keyName, fallback) : fallback;
    if (app != nullptr && ProfileWantsWriteBack(writeBack) && !ProfileHoldsString(*app, section, keyName, value) &&
        !app->WriteProfileString(section, keyName, value)) {
      LogPrintf(g_pBasicLog, LOG_ERR, u"Setting [%s]%s = %s could not be written back to the registry", section,
                keyName, LoggableValue(keyName, value));
      keepable = false;
    }
    out = value;
  }
  if (keepable && Keepable(batch, out)) m_lookups.Store(question, basis, out, 0);
  return out;
}

int RkIniParser::GetInt(LPCWSTR section, LPCWSTR key, int defaultValue, BOOL writeBack, int index) {
  const platform::hooks::FileChangeBatch batch;
  const std::shared_ptr<const FileList> list = CurrentFiles();
  const SettingsLookupCache::Basis basis = SettingsLookupCache::Current(batch.Generation(), list->number);
  const std::u16string question = Question(Lookup::kInt, section, key, index, writeBack, defaultValue, u"");
  CString text;
  int value = defaultValue;
  if (m_lookups.Find(question, basis, &text, &value)) return value;
  const CString keyName = IndexedKey(key, index);
  bool keepable = true;
  if (FindOverride(*list, section, keyName, text)) {
    value = _wtoi(text);
  } else if (CWinApp* app = AfxGetApp()) {
    value = static_cast<int>(app->GetProfileInt(section, keyName, defaultValue));
    if (ProfileWantsWriteBack(writeBack) && !ProfileHoldsInt(*app, section, keyName, value) &&
        !app->WriteProfileInt(section, keyName, value)) {
      LogPrintf(g_pBasicLog, LOG_ERR, u"Setting [%s]%s = %ld could not be written back to the registry", section,
                keyName, static_cast<LONG>(value));
      keepable = false;
    }
  }
  if (keepable && Keepable(batch, text)) m_lookups.Store(question, basis, CString(), value);
  return value;
}

CString& RkIniParser::GetIniFileString(CString& out, LPCWSTR section, LPCWSTR key, LPCWSTR defaultText) {
  const CString fallback(defaultText);
  if (section == nullptr || key == nullptr) {
    out = fallback;
    return out;
  }
  const platform::hooks::FileChangeBatch batch;
  const std::shared_ptr<const FileList> list = CurrentFiles();
  const SettingsLookupCache::Basis basis = SettingsLookupCache::Current(batch.Generation(), list->number);
  const std::u16string question = Question(Lookup::kIniFile, section, key, 0, FALSE, 0, fallback);
  int unused = 0;
  if (m_lookups.Find(question, basis, &out, &unused)) return out;
  bool found = false;
  for (INT_PTR i = 0; i < list->files.GetSize() && !found; ++i) {
    found = list->enabled[i] && ReadIniValue(list->files[i], section, key, out);
  }
  if (!found) out = fallback;
  if (Keepable(batch, out)) m_lookups.Store(question, basis, out, 0);
  return out;
}

void RkIniParser::GetStringList(CStringArray& out, LPCWSTR section, LPCWSTR key, LPCWSTR defaultText, BOOL trim,
                                LPCWSTR delimiters, BOOL writeBack, int index) {
  out.RemoveAll();
  CString value;
  GetString(value, section, key, defaultText, writeBack, index);
  const std::u16string_view separators(delimiters != nullptr ? delimiters : u"");
  int start = 0;
  for (int pos = 0; pos <= value.GetLength(); ++pos) {
    if (pos < value.GetLength() && separators.find(value[pos]) == std::u16string_view::npos) continue;
    if (pos > start) {
      CString piece = value.Mid(start, pos - start);
      if (trim) piece.Trim();
      out.Add(piece);
    }
    start = pos + 1;
  }
}

HKEY RkIniParser::GetRegistryRoot(LPCWSTR section, LPCWSTR key, HKEY defaultRoot, BOOL writeBack, int index) {
  CString value;
  return RegistryRootFromName(GetString(value, section, key, RegistryRootName(defaultRoot), writeBack, index));
}

HKEY RkIniParser::GetRegistryRootByName(LPCWSTR section, LPCWSTR key, LPCWSTR defaultName, BOOL writeBack, int index) {
  CString value;
  return RegistryRootFromName(GetString(value, section, key, defaultName, writeBack, index));
}

CString RkIniParser::WriteOverride(LPCWSTR section, LPCWSTR keyName, LPCWSTR value) {
  const CString overrideKey = OverrideKey(section, keyName);
  const std::shared_ptr<const FileList> list = CurrentFiles();
  for (INT_PTR i = 0; i < list->files.GetSize(); ++i) {
    if (list->enabled[i] && WritePrivateProfileStringW(m_ownName, overrideKey, value, list->files[i])) {
      // Drops the file's cached copy, as a flush of the profile does.
      WritePrivateProfileStringW(nullptr, nullptr, nullptr, list->files[i]);
      return list->files[i];
    }
  }
  return CString();
}

BOOL RkIniParser::WriteInt(LPCWSTR section, LPCWSTR key, int value, int index) {
  if (section == nullptr || key == nullptr) {
    LogPrintf(g_pBasicLog, LOG_ERR, u"Setting = %ld not written: section or key missing", static_cast<LONG>(value));
    return FALSE;
  }
  const CString keyName = IndexedKey(key, index);
  CString text;
  text.Format(u"%ld", static_cast<LONG>(value));
  const CString file = WriteOverride(section, keyName, text);
  if (!file.IsEmpty()) {
    LogPrintf(g_pBasicLog, LOG_DEBUG, u"Writing setting [%s]%s = %ld to '%s'", section, keyName,
              static_cast<LONG>(value), file);
    return TRUE;
  }
  CWinApp* app = AfxGetApp();
  if (app != nullptr && app->WriteProfileInt(section, keyName, value)) {
    LogPrintf(g_pBasicLog, LOG_DEBUG, u"Writing setting [%s]%s = %ld to registry", section, keyName,
              static_cast<LONG>(value));
    return TRUE;
  }
  LogPrintf(g_pBasicLog, LOG_ERR, u"Setting [%s]%s = %ld not written: no settings file or registry profile took it",
            section, keyName, static_cast<LONG>(value));
  return FALSE;
}

BOOL RkIniParser::WriteString(LPCWSTR section, LPCWSTR key, LPCWSTR value) {
  if (section == nullptr || key == nullptr) {
    LogPrintf(g_pBasicLog, LOG_ERR, u"Setting not written: section or key missing");
    return FALSE;
  }
  CString text;
  if (value != nullptr) text = value;
  const LPCWSTR written = value != nullptr ? text.GetString() : nullptr;
  const CString file = WriteOverride(section, key, written);
  if (!file.IsEmpty()) {
    LogPrintf(g_pBasicLog, LOG_DEBUG, u"Writing setting [%s]%s = %s to '%s'", section, key, LoggableValue(key, written),
              file);
    return TRUE;
  }
  LogPrintf(g_pBasicLog, LOG_ERR, u"Setting [%s]%s = %s not written: no settings file took it", section, key,
            LoggableValue(key, written));
  return FALSE;
}

RkIniParser::SectionRead RkIniParser::ReadSection(CMapStringToString& map, LPCWSTR file, LPCWSTR section) {
  std::vector<WCHAR> lines(kSectionBufferChars);
  const DWORD length = GetPrivateProfileSectionW(section, lines.data(), kSectionBufferChars, file);
  // A list that does not fit comes back cut to the buffer less its two terminators.
  if (length >= kSectionBufferChars - 2) {
    LogPrintf(g_pBasicLog, LOG_ERR, u"Section [%s] of '%s' does not fit %lu characters and was not read", section, file,
              kSectionBufferChars);
    return SectionRead::kTooLong;
  }
  if (length == 0) return SectionRead::kEmpty;
  for (const WCHAR* line = lines.data(); *line != 0; line += wcslen(line) + 1) {
    const std::u16string_view text(line);
    const size_t equals = text.find(u'=');
    const CString key(text.substr(0, equals));
    const CString value(equals == std::u16string_view::npos ? std::u16string_view() : text.substr(equals + 1));
    map.SetAt(MakeMapKey(section, key), value);
  }
  return SectionRead::kRead;
}

BOOL RkIniParser::LoadIniSection(CMapStringToString& map, LPCWSTR file, LPCWSTR section) {
  return ReadSection(map, file, section) == SectionRead::kRead;
}

BOOL RkIniParser::LoadIniFileSections(CMapStringToString& map, LPCWSTR file) {
  map.RemoveAll();
  map.InitHashTable(123);
  std::vector<WCHAR> names(kSectionNamesBufferChars);
  const DWORD length = GetPrivateProfileSectionNamesW(names.data(), kSectionNamesBufferChars, file);
  if (length >= kSectionNamesBufferChars - 2) {
    LogPrintf(g_pBasicLog, LOG_ERR, u"The section names of '%s' do not fit %lu characters; nothing was read", file,
              kSectionNamesBufferChars);
    return FALSE;
  }
  if (length == 0) return FALSE;
  BOOL complete = TRUE;
  for (const WCHAR* name = names.data(); *name != 0; name += wcslen(name) + 1) {
    if (ReadSection(map, file, name) == SectionRead::kTooLong) complete = FALSE;
  }
  return complete;
}

CString RkIniParser::MakeMapKey(LPCWSTR section, LPCWSTR key) {
  CString mapKey(section);
  mapKey += kMapKeySeparator;
  mapKey += CString(key);
  mapKey.MakeLower();
  return mapKey;
}

CString& GetNthToken(CString& out, LPCWSTR list, int index) {
  const std::u16string_view text(list != nullptr ? list : u"");
  int found = 0;
  size_t start = 0;
  while (index >= 0 && start <= text.size()) {
    const size_t end = std::min(text.find(kListSeparator, start), text.size());
    if (end > start) {
      if (found == index) {
        out = CString(text.substr(start, end - start));
        return out;
      }
      ++found;
    }
    start = end + 1;
  }
  out.Empty();
  return out;
}

HKEY RegistryRootFromName(LPCWSTR name) {
  if (name == nullptr || *name == 0) return nullptr;
  for (const RootName& row : kRootNames) {
    if (_wcsicmp(name, row.name) == 0) return row.root;
  }
  return nullptr;
}

CString RegistryRootName(HKEY root) {
  for (const RootName& row : kRootNames) {
    if (row.root == root) return CString(row.name);
  }
  return CString();
}
