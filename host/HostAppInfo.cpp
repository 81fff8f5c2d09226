/*
 * Answers the component's queries for application information by copying the settings file paths
 * into buffers the caller supplies.
 */
#include "HostAppInfo.h"

#include <algorithm>
#include <cstring>

#include "HostResult.h"
#include "WideText.h"
#include "orvekqsa/HostInfoRecords.h"

namespace qsahost {

namespace {

constexpr HRESULT kInvalidArgument = static_cast<HRESULT>(0x80070057u);

}  // namespace

HRESULT HostAppInfo::QueryInterface(REFIID iid, void** object) {
  if (object == nullptr) return kPointer;
  *object = nullptr;
  if (iid != IID_IUnknown && iid != IID_IRkQsaCB_AppInfo) return kNoInterface;
  AddRef();
  *object = this;
  return kOk;
}

HRESULT HostAppInfo::QSA_GetAppInfo(DWORD infoId, TQsaAppInfoEntry** entries, DWORD* count) {
  // On entry *count is the number of entries offered, on return the number filled: three files and
  // two entries give two, and the third file is dropped.
  if (entries == nullptr || count == nullptr) return kPointer;
  // The language comes from the desired-language callback; here the host has nothing to say about it.
  const size_t used = infoId == kAppInfoIniFiles ? std::min<size_t>(m_files.size(), *count) : 0;
  for (size_t i = 0; i < used; ++i) {
    const std::u16string path = WindowsPath(m_files[i]);
    const size_t bytes = (path.size() + 1) * sizeof(WCHAR);
    if (entries[i] == nullptr || entries[i]->buffer == nullptr || entries[i]->bufferSize < bytes) {
      // Entries before this one are already filled, while *count still holds the caller's number.
      return kInvalidArgument;
    }
    std::memcpy(entries[i]->buffer, path.c_str(), bytes);
  }
  *count = static_cast<DWORD>(used);
  return kOk;
}

}  // namespace qsahost
