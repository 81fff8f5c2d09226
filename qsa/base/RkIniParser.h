// The component's settings store: every section-and-key question is answered from the override section of an
// ordered list of ini files and from the application's registry profile (AfxGetApp's profile functions); a second
// lookup reads the files' real sections for installation values. The application object derives from it.
#pragma once

#include <memory>
#include <mutex>

#include "platform/mfc/CArray.h"
#include "platform/mfc/CMapStringToString.h"
#include "platform/mfc/CString.h"
#include "platform/mfc/CStringArray.h"
#include "platform/types/BaseTypes.h"
#include "qsa/base/SettingsLookupCache.h"

// Defaults and values may be string-resource ids (pointer values below 0x10000). A default whose first character
// is 0x02 is a list of defaults separated by 0x02, of which the index-th is taken. Keys with an index of 1 or more
// are read and written as "key(index)".
class RkIniParser {
 public:
  // The characters an ini value is read into; longer values are cut to one less and logged.
  static constexpr DWORD kValueBufferChars = 4096;
  // The characters the section names of a file and the lines of one section are read into.
  static constexpr DWORD kSectionNamesBufferChars = 16384;
  static constexpr DWORD kSectionBufferChars = 32766;

  RkIniParser();
  RkIniParser(const RkIniParser&) = delete;
  RkIniParser& operator=(const RkIniParser&) = delete;
  virtual ~RkIniParser() = default;

  // Registers an ini file at the end or the front of the list, once (paths compare without regard to case). It is
  // enabled when it exists, or was created because createIfMissing asked for it; a failed creation is shown to the
  // user and leaves the file disabled.
  void AddIniFile(LPCWSTR path, BOOL atFront, BOOL createIfMissing);
  // A consistent copy of the list and the enabled flags, in lookup order.
  void GetIniFiles(CStringArray& paths, CByteArray& enabled) const;

  // The override in the first enabled file that has it, else the registry profile's value, else the default. When
  // no file has it, the value is written into the profile when writeBack asks for it or the profile key's unnamed
  // value is not empty.
  CString& GetString(CString& out, LPCWSTR section, LPCWSTR key, LPCWSTR defaultText, BOOL writeBack = FALSE,
                     int index = 0);
  // The same for numbers: an override is read as a signed decimal number.
  int GetInt(LPCWSTR section, LPCWSTR key, int defaultValue, BOOL writeBack = FALSE, int index = 0);
  // The key of the real section in the first enabled file that has it, else the default; no override, no registry.
  CString& GetIniFileString(CString& out, LPCWSTR section, LPCWSTR key, LPCWSTR defaultText);
  // GetString's value cut at any of the delimiters into the non-empty pieces, each trimmed when trim is set.
  void GetStringList(CStringArray& out, LPCWSTR section, LPCWSTR key, LPCWSTR defaultText, BOOL trim,
                     LPCWSTR delimiters, BOOL writeBack = FALSE, int index = 0);
  // The registry root a setting names (long or short name, any case); 0 for a name not in the table.
  HKEY GetRegistryRoot(LPCWSTR section, LPCWSTR key, HKEY defaultRoot, BOOL writeBack = FALSE, int index = 0);
  HKEY GetRegistryRootByName(LPCWSTR section, LPCWSTR key, LPCWSTR defaultName, BOOL writeBack = FALSE, int index = 0);

  // Writes to the override section of the first enabled file that takes it, else into the registry profile.
  // FALSE, logged at LOG_ERR, when nothing took it.
  BOOL WriteInt(LPCWSTR section, LPCWSTR key, int value, int index = 0);
  // Writes (a null value deletes) the override of the first enabled file that takes it; never the registry.
  // FALSE, logged at LOG_ERR, when section or key is missing or no file took it.
  BOOL WriteString(LPCWSTR section, LPCWSTR key, LPCWSTR value);

  // Every key of every section of the file under MakeMapKey; FALSE when the file has no sections or a list did not
  // fit its buffer (logged).
  BOOL LoadIniFileSections(CMapStringToString& map, LPCWSTR file);
  // The section's keys added under MakeMapKey; FALSE when it has no lines or they did not fit the buffer (logged).
  BOOL LoadIniSection(CMapStringToString& map, LPCWSTR file, LPCWSTR section);
  // Section, the character 0x01 and key, in lower case.
  static CString MakeMapKey(LPCWSTR section, LPCWSTR key);

 private:
  enum class SectionRead { kEmpty, kRead, kTooLong };

  // Reads key of the file's section; FALSE when the file does not have it.
  static BOOL ReadIniValue(LPCWSTR file, LPCWSTR section, LPCWSTR key, CString& value);
  static SectionRead ReadSection(CMapStringToString& map, LPCWSTR file, LPCWSTR section);
  // The registered files in lookup order, and parallel to them 1 for a file that takes part in lookups and writes.
  struct FileList {
    CStringArray files;
    CByteArray enabled;
    // Tells this list from every other, so that the lookup cache never takes one list's answers for another's.
    uint64_t number = SettingsLookupCache::NextFileListNumber();
  };

  // The override in the first enabled file of the list that has it; FALSE when none has.
  BOOL FindOverride(const FileList& list, LPCWSTR section, LPCWSTR keyName, CString& value) const;
  // The path of the first enabled file that took the write; empty when none did.
  CString WriteOverride(LPCWSTR section, LPCWSTR keyName, LPCWSTR value);
  // Whether a value read from the profile is to be written back into it.
  static BOOL ProfileWantsWriteBack(BOOL writeBack);

  // The list as it stands; registration replaces it, so a lookup walks the one it took without a lock.
  std::shared_ptr<const FileList> CurrentFiles() const;

  // The name of the override section.
  CString m_ownName;
  // Never null.
  std::shared_ptr<const FileList> m_fileList;
  // Guards m_fileList: files are registered on the user-interface thread while workers look settings up.
  mutable std::mutex m_fileListLock;
  // The answers of lookups whose sources did not change since.
  SettingsLookupCache m_lookups;
};

// The index-th (from 0) non-empty token of a list separated by 0x02 (without its leading 0x02); empty when the list
// is shorter.
CString& GetNthToken(CString& out, LPCWSTR list, int index);
// The root key of a long or short root name, compared without regard to case; 0 for an empty or unknown name.
HKEY RegistryRootFromName(LPCWSTR name);
// The long name of a root key; empty for a key that is not a root.
CString RegistryRootName(HKEY root);
