// The central object's service records as the host reads them (count, by position, by id, the display names) and
// the file types each start action accepts.
#include <algorithm>
#include <cstring>
#include <iterator>

#include "qsa/base/SettingsAccess.h"
#include "qsa/base/TextHelpers.h"
#include "qsa/core/RkQsa.h"

namespace {

// The string ids of the records' names and the print service's default window title.
constexpr UINT IDS_SERVICE_ALBUM = 23;
constexpr UINT IDS_SERVICE_PRINT = 24;
constexpr UINT IDS_SERVICE_UPDATE = 36;
constexpr UINT IDS_SERVICE_SHOW = 37;
constexpr UINT IDS_SERVICE_QUIMBREL = 46;
constexpr UINT IDS_SERVICE_SETUP = 94;

constexpr DWORD kAlbumFileTypes[] = {1, 2, 4, 5, 6, 7, 8, 9, 10, 11};
constexpr DWORD kPrintFileTypes[] = {1};

struct TServiceRow {
  DWORD id;
  UINT nameId;
  const DWORD* fileTypes;
  DWORD fileTypeCount;
};

constexpr TServiceRow kServiceRows[kServiceRecordCount] = {
    {QSA_ACTION_DEFAULT, IDS_SERVICE_ALBUM, kAlbumFileTypes, std::size(kAlbumFileTypes)},
    {QSA_ACTION_PRINTSERVICE, IDS_SERVICE_PRINT, kPrintFileTypes, std::size(kPrintFileTypes)},
    {QSA_ACTION_SHOWSERVICES, IDS_SERVICE_SHOW, nullptr, 0},
    {QSA_ACTION_UPDATESERVICES, IDS_SERVICE_UPDATE, nullptr, 0},
    {QSA_ACTION_QUIMBREL, IDS_SERVICE_QUIMBREL, nullptr, 0},
    {QSA_ACTION_AUTOSETTING, IDS_SERVICE_SETUP, nullptr, 0},
};

// Copies text into a fixed field of a host record, cut to fit and terminated.
void CopyToField(WCHAR* field, int fieldBytes, const CString& text) {
  const int count = PrepareBufferForString(field, fieldBytes, text);
  std::memcpy(field, text.GetString(), static_cast<size_t>(count) * sizeof(WCHAR));
}

// The print service's window title: setting activatehotfixwintitle of section vkd, else string 24.
CString PrintWindowTitle() {
  CString fallback;
  fallback.LoadString(IDS_SERVICE_PRINT);
  return ReadSettingString(u"vkd", u"activatehotfixwintitle", fallback);
}

}  // namespace

void CRkQsa::FillServiceInfo() {
  m_ServiceCount = 0;
  for (const TServiceRow& row : kServiceRows) {
    _TServiceInfo& record = m_ServiceInfo[m_ServiceCount++];
    std::memset(static_cast<void*>(&record), 0, sizeof record);
    record.m_cbSize = sizeof(_TServiceInfo);
    record.m_ServiceId = row.id;
    // No print client is looked for on this system, so the print service is listed but cannot be run.
    record.m_Enabled = row.id != QSA_ACTION_PRINTSERVICE;
    CString name;
    name.LoadString(row.nameId);
    CopyToField(record.m_DisplayName, sizeof record.m_DisplayName, name);
    record.m_FileTypeCount = row.fileTypeCount;
    if (row.fileTypeCount != 0) {
      std::memcpy(record.m_FileTypes, row.fileTypes, row.fileTypeCount * sizeof(DWORD));
    }
  }
}

bool CRkQsa::IsFileTypeAccepted(DWORD fileType) {
  _TServiceInfo* record = nullptr;
  if (FAILED(GetServiceById(m_Action, &record))) return false;
  // Packed fields are read into locals: the record lies at no aligned address.
  const DWORD listedCount = record->m_FileTypeCount;
  const DWORD count = std::min<DWORD>(listedCount, sizeof record->m_FileTypes / sizeof(DWORD));
  for (DWORD i = 0; i < count; ++i) {
    const DWORD listed = record->m_FileTypes[i];
    if (listed == fileType) return true;
  }
  return false;
}

HRESULT STDMETHODCALLTYPE CRkQsa::GetServiceCount(DWORD* count) {
  if (count == nullptr) return E_INVALIDARG;
  *count = m_ServiceCount;
  return S_OK;
}

HRESULT STDMETHODCALLTYPE CRkQsa::GetServiceByIndex(DWORD index, _TServiceInfo** service) {
  if (service == nullptr || index >= m_ServiceCount) return E_INVALIDARG;
  *service = &m_ServiceInfo[index];
  return S_OK;
}

HRESULT STDMETHODCALLTYPE CRkQsa::GetServiceById(DWORD id, _TServiceInfo** service) {
  if (service == nullptr) return E_INVALIDARG;
  for (DWORD i = 0; i < m_ServiceCount; ++i) {
    if (m_ServiceInfo[i].m_ServiceId == id) {
      *service = &m_ServiceInfo[i];
      return S_OK;
    }
  }
  return E_INVALIDARG;
}

HRESULT STDMETHODCALLTYPE CRkQsa::GetServiceDisplayInfo(TServiceDisplayInfo* info) {
  if (info == nullptr) return E_INVALIDARG;
  std::memset(info, 0, sizeof *info);
  info->m_cbSize = sizeof(TServiceDisplayInfo);
  CString visibleName;
  GetUserVisibleName(visibleName, false);
  CopyToField(info->m_UserVisibleName, sizeof info->m_UserVisibleName, visibleName);
  CopyToField(info->m_PrintWindowTitle, sizeof info->m_PrintWindowTitle, PrintWindowTitle());
  return S_OK;
}
