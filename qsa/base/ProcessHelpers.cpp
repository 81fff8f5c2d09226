#include "qsa/base/ProcessHelpers.h"

#include <set>

#include "platform/system/Toolhelp.h"
#include "platform/types/WideCrt.h"

namespace {

// A process snapshot, closed when the scope ends.
class ScopedSnapshot {
 public:
  ScopedSnapshot() : m_snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0)) {}
  ~ScopedSnapshot() {
    if (IsOpen()) CloseHandle(m_snapshot);
  }
  ScopedSnapshot(const ScopedSnapshot&) = delete;
  ScopedSnapshot& operator=(const ScopedSnapshot&) = delete;

  bool IsOpen() const { return m_snapshot != INVALID_HANDLE_VALUE && m_snapshot != nullptr; }
  HANDLE Get() const { return m_snapshot; }

 private:
  HANDLE m_snapshot;
};

// Calls visit for every entry of a fresh snapshot; false when the snapshot or its first entry cannot be had.
template <class Visit>
bool WalkProcesses(Visit&& visit) {
  const ScopedSnapshot snapshot;
  if (!snapshot.IsOpen()) return false;
  PROCESSENTRY32W entry{};
  entry.dwSize = sizeof entry;
  if (!Process32FirstW(snapshot.Get(), &entry)) return false;
  do {
    visit(entry);
  } while (Process32NextW(snapshot.Get(), &entry));
  return true;
}

}  // namespace

BOOL FindProcessesByName(LPCWSTR name, CArray<PROCESS_INFORMATION>& processes) {
  const WCHAR* wanted = name != nullptr ? name : u"";
  return WalkProcesses([&](const PROCESSENTRY32W& entry) {
    if (wcscmp(entry.szExeFile, wanted) != 0) return;
    PROCESS_INFORMATION record{};
    record.hProcess = OpenProcess(PROCESS_ALL_ACCESS, FALSE, entry.th32ProcessID);
    record.dwProcessId = entry.th32ProcessID;
    processes.Add(record);
  });
}

BOOL FindChildProcesses(const PROCESS_INFORMATION& parent, CProcessHandleMap& children) {
  std::set<HANDLE> opened;  // handles this call put into the map
  return WalkProcesses([&](const PROCESSENTRY32W& entry) {
    if (entry.th32ParentProcessID != parent.dwProcessId) return;
    const HANDLE process = OpenProcess(PROCESS_ALL_ACCESS, FALSE, entry.th32ProcessID);
    if (process == nullptr) return;
    HANDLE& slot = children[CString(entry.szExeFile)];
    if (opened.erase(slot) != 0) CloseHandle(slot);
    slot = process;
    opened.insert(process);
  });
}
