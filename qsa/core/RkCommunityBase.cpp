/*
 * Passes the progress of HTTP transfers to a status sink and answers questions about one community
 * from stored fields. Both progress events run through ReportProgress, which reports only when
 * SetProgressSink has supplied a sink and otherwise pumps messages. The record m_info starts
 * zeroed and can be filled through SetInfo; GetInfo and GetId read it, and cbSize carries the
 * record sizes in both directions. Whether a community is enabled is looked up in the settings at
 * each query, while the mapping of ids is a fixed table.
 */
#include "qsa/core/RkCommunityBase.h"

#include <algorithm>
#include <cstring>

#include "platform/types/ErrorCodes.h"
#include "qsa/base/ByteSize.h"
#include "qsa/base/MessagePump.h"
#include "qsa/base/SettingsAccess.h"
#include "qsa/base/StringSplit.h"

namespace {

// The transfer line ("%s %s von %s; %s") and the status text around it.
constexpr UINT IDS_TRANSFER_LINE = 98;
constexpr UINT IDS_TRANSFER_STATUS = 97;

struct TCommunityServiceId {
  DWORD communityId;
  DWORD serviceId;
};

// The numbers differ between the two sides: community 1 maps to service 15, and only 2 keeps its
// number.
constexpr TCommunityServiceId kCommunityServiceIds[] = {{2, 2}, {1, 15}, {4, 17}, {16, 18}, {18, 19}};

}  // namespace

CRkCommunityBase::CRkCommunityBase() {
  std::memset(&m_info, 0, sizeof m_info);
  // GetInfo copies no more than this size, so it must stay the true size of the record.
  m_info.cbSize = sizeof m_info;
}

CRkCommunityBase::~CRkCommunityBase() = default;

HRESULT STDMETHODCALLTYPE CRkCommunityBase::QueryInterface(REFIID iid, void** object) {
  if (object == nullptr) return E_NOINTERFACE;
  if (!IsEqualIID(iid, IID_IRkNotifyStatus)) {
    *object = nullptr;
    return E_NOINTERFACE;
  }
  *object = static_cast<IRkNotifyStatus*>(this);
  AddRef();
  return S_OK;
}

HRESULT STDMETHODCALLTYPE CRkCommunityBase::OnDownloadProgress(CRkHttpFile* source, BYTE percent, BYTE) {
  return ReportProgress(source, percent);
}

HRESULT STDMETHODCALLTYPE CRkCommunityBase::OnUploadProgress(CRkHttpFile* source, BYTE percent, BYTE) {
  return ReportProgress(source, percent);
}

HRESULT CRkCommunityBase::ReportProgress(CRkHttpFile* source, BYTE percent) {
  if (!m_progressSink) {
    PumpMessages(0, 0);
    return S_OK;
  }
  // A null source means this object's own transfer.
  const TTransferStatus& status = (source != nullptr ? source : this)->GetTransferStatus();
  CString line;
  line.Format(IDS_TRANSFER_LINE, status.m_fileName, FormatByteSize(status.m_bytesDone),
              FormatByteSize(status.m_bytesTotal), status.m_remainingTime);
  CString text;
  text.Format(IDS_TRANSFER_STATUS, line);
  // The caller gets the result of the percentage call; a failure to set the text is dropped.
  const HRESULT result = m_progressSink->QSA_SetStatus(percent);
  m_progressSink->QSA_SetAddInfo(text.GetString());
  return result;
}

const WCHAR* STDMETHODCALLTYPE CRkCommunityBase::GetText() { return m_shortCode.GetString(); }
const WCHAR* STDMETHODCALLTYPE CRkCommunityBase::GetRegisterUrl() { return m_registerUrl.GetString(); }
const WCHAR* STDMETHODCALLTYPE CRkCommunityBase::GetPasswordReminderUrl() { return m_passwordReminderUrl.GetString(); }
const WCHAR* STDMETHODCALLTYPE CRkCommunityBase::GetServiceUrl() { return m_serviceUrl.GetString(); }
const WCHAR* STDMETHODCALLTYPE CRkCommunityBase::GetWindowTitle() { return m_windowTitle.GetString(); }
const WCHAR* STDMETHODCALLTYPE CRkCommunityBase::GetExtraUrl() { return m_extraUrl.GetString(); }

BOOL STDMETHODCALLTYPE CRkCommunityBase::IsEnabled() { return IsCommunityEnabled(m_shortCode) && m_enabled; }

BOOL STDMETHODCALLTYPE CRkCommunityBase::SupportsListKind(DWORD kind) { return kind == kCommunityListKind; }

DWORD STDMETHODCALLTYPE CRkCommunityBase::GetId() { return m_info.communityId; }

HRESULT STDMETHODCALLTYPE CRkCommunityBase::GetInfo(DWORD id, TCommunityInfo* record) {
  if (record == nullptr || id != GetId() || record->cbSize == 0) return E_INVALIDARG;
  // The caller's cbSize is its capacity: one offering 8 bytes gets the first 8 and cbSize 8 back,
  // while one offering more than the record holds learns the smaller size actually filled.
  const DWORD copied = std::min<DWORD>(record->cbSize, m_info.cbSize);
  std::memcpy(record, &m_info, copied);
  record->cbSize = copied;
  return S_OK;
}

HRESULT STDMETHODCALLTYPE CRkCommunityBase::SetInfo(TCommunityInfo* record) {
  if (record == nullptr || record->cbSize == 0) return E_INVALIDARG;
  std::memcpy(&m_info, record, std::min<DWORD>(record->cbSize, sizeof m_info));
  // The copy has overwritten cbSize with the caller's value, so it is restored; a shorter record
  // leaves the fields beyond its end as they were.
  m_info.cbSize = sizeof m_info;
  return S_OK;
}

HRESULT STDMETHODCALLTYPE CRkCommunityBase::InvokeWithData(void*, DWORD, DWORD) { return E_NOTIMPL; }

HRESULT STDMETHODCALLTYPE CRkCommunityBase::InvokeWithId(DWORD) { return E_NOTIMPL; }

HRESULT STDMETHODCALLTYPE CRkCommunityBase::MapId(DWORD id, DWORD* serviceId) {
  DWORD mapped = 0;
  // On failure the caller's variable stays unchanged.
  if (serviceId == nullptr || !MapCommunityId(id, mapped)) return E_INVALIDARG;
  *serviceId = mapped;
  return S_OK;
}

BOOL CRkCommunityBase::MapCommunityId(DWORD id, DWORD& serviceId) {
  for (const TCommunityServiceId& row : kCommunityServiceIds) {
    if (row.communityId != id) continue;
    serviceId = row.serviceId;
    return TRUE;
  }
  return FALSE;
}

BOOL CRkCommunityBase::IsCommunityEnabled(const WCHAR* code) {
  if (code == nullptr || *code == u'\0') return FALSE;
  CStringArray enabled;
  SplitString(enabled, ReadSettingString(u"community", u"enabled", kEnabledDefault).GetString(), TRUE, u",");
  for (INT_PTR i = 0; i < enabled.GetSize(); ++i) {
    // The whole entry must match: with the default list "YT" is enabled, "y" is not.
    if (enabled[i].CompareNoCase(code) == 0) return TRUE;
  }
  return FALSE;
}
