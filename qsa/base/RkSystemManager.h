// The system manager: a registry subtree turned into sorted text in the style of a .reg file (the log header keeps
// Internet Explorer's settings that way), the free space of a drive, and the registration of the hidden keyboard
// words. An instance lives on the stack for one dump.
#pragma once

#include <memory>
#include <string>
#include <unordered_map>

#include "platform/mfc/CString.h"
#include "platform/mfc/CStringArray.h"
#include "platform/types/BaseTypes.h"
#include "qsa/base/Registry.h"

// A string array that sorts itself in ascending ordinal order (characters compared by their codes).
class CSortableStringArray : public CStringArray {
 public:
  void Sort();
};

class CRkSystemManager : public CRegistry {
 public:
  // Dumps below the root with access flags 0.
  explicit CRkSystemManager(HKEY root = HKEY_CURRENT_USER);
  ~CRkSystemManager() override;
  CRkSystemManager(const CRkSystemManager&) = delete;
  CRkSystemManager& operator=(const CRkSystemManager&) = delete;

  // Adds the value's line under the line of its key; the walk always goes on.
  BOOL OnEnumValue(LPCWSTR keyPath, LPCWSTR valueName, CRegistryBuffer& value, WORD depth) override;
  // Every subkey is entered.
  BOOL OnEnumKey(LPCWSTR subKeyName, WORD depth) override;

  // Appends "\"name\"=\"text\"" to the lines of the key line, which is kept in the order first seen.
  void AddDumpLine(const CString& keyLine, LPCWSTR valueName, const CString& valueText);
  // Appends to out each key line with "\n" and then its value lines as "\t" + line + "\n", keys and lines sorted.
  void GetDumpText(CString& out);

  // The bytes of the volume of path that the caller may still use; -1 when the system knows none. Logged.
  static INT64 DiskFree(LPCWSTR path);

  // Registers the hidden keyboard words of the Internet-settings dialog and of the reset to default settings.
  void RegisterMagicWords();

 private:
  CSortableStringArray m_keyLines;
  // Key line -> its value lines.
  std::unordered_map<std::u16string, std::unique_ptr<CSortableStringArray>> m_linesByKey;
};

// Out := the sorted dump of root\Software\Microsoft\Internet Explorer and its subkeys; 0, out untouched, when the key
// cannot be opened or the walk stops early.
int DumpInternetExplorerKey(CString& out, HKEY root);
// Logs the dump of HKEY_CURRENT_USER's and then HKEY_LOCAL_MACHINE's Internet Explorer key at LOG_DEBUG.
void LogInternetExplorerRegistry();
