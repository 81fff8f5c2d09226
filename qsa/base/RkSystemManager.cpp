/*
 * Collects registry values into a sorted text dump for the debug log and measures free disk space.
 * During a walk by EnumerateKey, OnEnumValue turns each value into text and AddDumpLine files it
 * under its key's heading; GetDumpText sorts and joins the result, so it belongs after the walk.
 * DumpInternetExplorerKey runs that sequence for one root with a manager of its own, so dumps do
 * not mix. DiskFree stands apart from this and shares only the log helper.
 */
#include "qsa/base/RkSystemManager.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "platform/system/DiskSpace.h"
#include "platform/system/Module.h"
#include "qsa/base/ByteSize.h"
#include "qsa/base/RkIniParser.h"
#include "qsa_helper/BasicLogLog.h"

namespace {

constexpr WCHAR kLogSourceFile[] = u"RkSystemManager";
constexpr int kLogPieceChars = 5120;
constexpr WCHAR kInternetExplorerKey[] = u"Software\\Microsoft\\Internet Explorer";

// A LOG_DEBUG report, in pieces the log takes whole.
void LogDebugReport(int line, const CString& message) {
  if (g_pBasicLog == nullptr) return;
  CString block;
  block.Format(u"LOG_WRITE[File: %s, Line: %d]\n", kLogSourceFile, line);
  block += message;
  for (int start = 0; start < block.GetLength(); start += kLogPieceChars) {
    // The text passes through "%s" because registry data may hold percent signs, which must not be
    // read as conversions. The heading counts towards the first piece: a block of 12000 characters
    // goes out as 5120, 5120 and 1760.
    LogPrintf(g_pBasicLog, LOG_DEBUG, u"%s", block.Mid(start, kLogPieceChars));
  }
}

// Copies nothing, so the view is valid only while the CString lives unchanged.
std::u16string_view View(const CString& text) {
  return std::u16string_view(text.GetString(), static_cast<size_t>(text.GetLength()));
}

// The 32-bit value as its bytes lie in memory; a shorter value is filled up with zeros.
DWORD StoredDword(const CRegistryBuffer& value) {
  DWORD number = 0;
  // Copying at most four bytes keeps a short value from being read past its end: the two bytes 34
  // 12 give 0x1234 on a little-endian machine.
  std::memcpy(&number, value.GetData(), std::min<size_t>(value.GetSize(), sizeof number));
  return number;
}

// Each string of the list followed by one blank, up to the empty string that ends it or the data's end.
CString MultiStringText(const CRegistryBuffer& value) {
  const auto* chars = reinterpret_cast<const WCHAR*>(value.GetData());
  const size_t count = value.GetSize() / sizeof(WCHAR);
  CString text;
  // The units a b 0 c 0 0 give "ab c " with a trailing blank: the strings start at 0 and 3, and
  // the empty one at 5 ends the loop. Data without a final terminator is bounded by count, and an
  // odd last byte is dropped by the division above.
  for (size_t start = 0; start < count;) {
    size_t end = start;
    while (end < count && chars[end] != u'\0') ++end;
    if (end == start) break;
    text += CString(chars + start, static_cast<int>(end - start));
    text += u' ';
    start = end + 1;
  }
  return text;
}

CString ValueText(const CRegistryBuffer& value) {
  CString text;
  switch (value.GetType()) {
    case REG_SZ:
    case REG_EXPAND_SZ:
    case REG_LINK:
      return value.GetText();
    case REG_DWORD:
    case REG_DWORD_BIG_ENDIAN:
      text.Format(u"dword:%08lx", StoredDword(value));
      return text;
    case REG_MULTI_SZ:
      return MultiStringText(value);
    default:
      // Other types, such as binary data, yield an empty text, so the dump still shows that the
      // value exists.
      return text;
  }
}

// The library is held for the time of one call.
class ScopedLibrary {
 public:
  explicit ScopedLibrary(LPCWSTR name) : m_module(LoadLibraryW(name)) {}
  ~ScopedLibrary() {
    if (m_module != nullptr) FreeLibrary(m_module);
  }
  // A copy would release the same module handle twice.
  ScopedLibrary(const ScopedLibrary&) = delete;
  ScopedLibrary& operator=(const ScopedLibrary&) = delete;
  // The pointer may be called only while this object lives, as the destructor releases the
  // library. A failed load gives null, just like an unknown name.
  FARPROC Function(LPCSTR name) const { return m_module != nullptr ? GetProcAddress(m_module, name) : nullptr; }

 private:
  HMODULE m_module;
};

// The free bytes the caller may use, from the library's GetDiskFreeSpaceExW; false when it has none or fails.
bool CallerFreeBytes(const ScopedLibrary& kernel, LPCWSTR path, INT64* result) {
  using DiskFreeSpaceEx = BOOL (*)(LPCWSTR, PULARGE_INTEGER, PULARGE_INTEGER, PULARGE_INTEGER);
  const auto diskFreeSpaceEx = reinterpret_cast<DiskFreeSpaceEx>(kernel.Function("GetDiskFreeSpaceExW"));
  ULARGE_INTEGER freeToCaller{};
  ULARGE_INTEGER total{};
  ULARGE_INTEGER totalFree{};
  // On failure *result stays untouched, which lets the caller go on to another method.
  if (diskFreeSpaceEx == nullptr || !diskFreeSpaceEx(path, &freeToCaller, &total, &totalFree)) return false;
  *result = static_cast<INT64>(freeToCaller.QuadPart);
  return true;
}

// The free clusters of the drive the path begins with.
bool DriveFreeBytes(LPCWSTR path, INT64* result) {
  if (path == nullptr || path[0] == u'\0') return false;
  // Only the first character counts: D:\data\x gives the root D:\. The free space is then the
  // product of the three figures, widened to 64 bits before multiplying so that drives beyond 4 GB
  // do not wrap: 8 sectors of 512 bytes and 1000 free clusters give 4096000.
  const WCHAR root[] = {path[0], u':', u'\\', u'\0'};
  DWORD sectorsPerCluster = 0;
  DWORD bytesPerSector = 0;
  DWORD freeClusters = 0;
  DWORD totalClusters = 0;
  if (!GetDiskFreeSpaceW(root, &sectorsPerCluster, &bytesPerSector, &freeClusters, &totalClusters)) return false;
  *result = static_cast<INT64>(sectorsPerCluster) * bytesPerSector * freeClusters;
  return true;
}

}  // namespace

void CSortableStringArray::Sort() {
  // Compares plain UTF-16 code units, independent of locale, so capitals come before small
  // letters: "Zoom" sorts ahead of "apple".
  std::sort(GetData(), GetData() + GetSize(), [](const CString& a, const CString& b) { return View(a) < View(b); });
}

CRkSystemManager::CRkSystemManager(HKEY root) : CRegistry(root) { SetAccessFlags(0); }

CRkSystemManager::~CRkSystemManager() = default;

BOOL CRkSystemManager::OnEnumValue(LPCWSTR keyPath, LPCWSTR valueName, CRegistryBuffer& value, WORD /*depth*/) {
  CString keyLine;
  keyLine.Format(u"[%s\\%s]", RegistryRootName(GetRoot()), keyPath);
  AddDumpLine(keyLine, valueName, ValueText(value));
  return TRUE;
}

// Adds nothing to the dump, so a key without values of its own gets no heading.
BOOL CRkSystemManager::OnEnumKey(LPCWSTR /*subKeyName*/, WORD /*depth*/) { return TRUE; }

void CRkSystemManager::AddDumpLine(const CString& keyLine, LPCWSTR valueName, const CString& valueText) {
  // Indexing creates an empty slot for a new key, and the null pointer in it marks the first value
  // seen there. That keeps each heading in m_keyLines once, with a matching entry in the map,
  // however many values follow.
  std::unique_ptr<CSortableStringArray>& lines = m_linesByKey[std::u16string(View(keyLine))];
  if (lines == nullptr) {
    lines = std::make_unique<CSortableStringArray>();
    m_keyLines.Add(keyLine);
  }
  CString line;
  line.Format(u"\"%s\"=\"%s\"", valueName != nullptr ? valueName : u"", valueText);
  lines->Add(line);
}

void CRkSystemManager::GetDumpText(CString& out) {
  // Sorting in place does no harm to the lookup, which goes by the heading's text and not by its
  // position. The dump is appended to out, whose earlier content stays.
  m_keyLines.Sort();
  for (INT_PTR i = 0; i < m_keyLines.GetSize(); ++i) {
    const CString& keyLine = m_keyLines[i];
    const auto found = m_linesByKey.find(std::u16string(View(keyLine)));
    if (found == m_linesByKey.end()) continue;
    out += keyLine;
    out += u"\n";
    CSortableStringArray& lines = *found->second;
    lines.Sort();
    for (INT_PTR j = 0; j < lines.GetSize(); ++j) {
      out += u"\t";
      out += lines[j];
      out += u"\n";
    }
  }
}

INT64 CRkSystemManager::DiskFree(LPCWSTR path) {
  // A result of -1 means that both methods failed; 0 is a genuine answer for a full drive.
  INT64 result = -1;
  {
    const ScopedLibrary kernel(u"Kernel32.dll");
    // The drive's free clusters are asked for only when the caller's own figure cannot be had.
    if (!CallerFreeBytes(kernel, path, &result) && !DriveFreeBytes(path, &result)) result = -1;
  }
  CString report;
  report.Format(u"CRkSystemManager::DiskFree(%s) return: %I64d (%s)", path != nullptr ? path : u"", result,
                FormatByteSize(result));
  LogDebugReport(__LINE__, report);
  return result;
}

int DumpInternetExplorerKey(CString& out, HKEY root) {
  CRkSystemManager manager(root);
  HKEY key = nullptr;
  if (RegOpenKeyExW(root, kInternetExplorerKey, 0, KEY_READ, &key) != ERROR_SUCCESS) return 0;
  const BOOL walked = manager.EnumerateKey(kInternetExplorerKey, key, CRegistry::ENUM_VALUES | CRegistry::ENUM_KEYS, 0);
  // Closed before the result is tested, so that a failed walk releases the key too.
  RegCloseKey(key);
  if (!walked) return 0;
  CString text;
  manager.GetDumpText(text);
  // Assigned only after a successful walk; on both early returns out keeps what the caller had in
  // it.
  out = text;
  return walked;
}

void LogInternetExplorerRegistry() {
  CString text;
  // If this key cannot be opened, text is still empty and the report that follows consists of its
  // heading alone.
  DumpInternetExplorerKey(text, HKEY_CURRENT_USER);
  LogDebugReport(__LINE__, text);
  DumpInternetExplorerKey(text, HKEY_LOCAL_MACHINE);
  LogDebugReport(__LINE__, text);
}
