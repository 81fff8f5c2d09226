// The application information qsa-host gives the component: the extra settings files it reads before its own.
#pragma once

#include <atomic>
#include <filesystem>
#include <vector>

#include "orvekqsa/IRkQsaHostCallbacks.h"

namespace qsahost {

// Lives as long as its host; asked by the component when a central object is made.
class HostAppInfo : public IRkQsaCB_AppInfo {
 public:
  // The files are named in the component's path form; set before the central object is made.
  void SetSettingsFiles(std::vector<std::filesystem::path> files) { m_files = std::move(files); }

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override;
  ULONG STDMETHODCALLTYPE AddRef() override { return ++m_refs; }
  ULONG STDMETHODCALLTYPE Release() override { return --m_refs; }
  // Answers the settings files (kAppInfoIniFiles), one an entry; no entries for the other infos; E_INVALIDARG when
  // a file's name does not fit its entry.
  HRESULT STDMETHODCALLTYPE QSA_GetAppInfo(DWORD infoId, TQsaAppInfoEntry** entries, DWORD* count) override;

 private:
  std::vector<std::filesystem::path> m_files;
  std::atomic<ULONG> m_refs{0};
};

}  // namespace qsahost
