// The host's progress interfaces around a transfer, an album deletion or an archive reading: taken from the notify
// callback when the work starts, told each percentage with a text, closed and released when it ends.
#include "qsa/album/RkXmlApi.h"
#include "qsa/base/AnsiBuffer.h"
#include "qsa/base/MessagePump.h"

namespace {

constexpr BYTE kProgressMaximum = 100;

}  // namespace

void CRkXmlApi::OpenProgress() {
  // Both interfaces are asked from the same callback object. A host may offer either, both or
  // neither; an interface it lacks leaves its pointer null, and the later calls test for that.
  IUnknown* const callback = GetNotifyCallback();
  m_statusCallback = CComQIPtr<IRkQsaCB_ActionStatusInfo>(callback);
  m_transferCallback = CComQIPtr<IRkQsaCB_TransferStatus>(callback);
  // The pointer must be empty before its address is passed on, or an earlier dialog's reference
  // would be lost.
  m_progressDialog.Release();
  if (m_transferCallback != nullptr && FAILED(m_transferCallback->QSA_GetProgressDialog(&m_progressDialog))) {
    m_progressDialog.Release();
  }
  if (m_progressDialog != nullptr) m_progressDialog->QSA_Open(u"", 0, kProgressMaximum);
  if (m_statusCallback != nullptr) m_statusCallback->QSA_OpenStatus(kProgressMaximum);
}

// The status interface is preferred and the dialog is used only without it; the transfer interface
// is told in addition to either. A failure that counts is returned at once, before the remaining
// calls.
HRESULT CRkXmlApi::ReportProgress(DWORD percent, const CString& text, EProgressKind kind) {
  const bool upload = kind == EProgressKind::kUpload;
  // A host need not implement upload progress: E_NOTIMPL lets an upload go on, but counts as a
  // failure for a download.
  const auto stops = [upload](HRESULT hr) { return FAILED(hr) && !(upload && hr == E_NOTIMPL); };
  const BYTE shown = static_cast<BYTE>(percent);
  HRESULT hr = S_OK;
  if (m_statusCallback != nullptr) {
    hr = m_statusCallback->QSA_SetStatus(percent);
    if (stops(hr)) return hr;
    hr = m_statusCallback->QSA_SetAddInfo(text.GetString());
  } else if (m_progressDialog != nullptr) {
    hr = m_progressDialog->QSA_SetPosition(shown);
    if (stops(hr)) return hr;
    CAnsiBuffer ansi;
    ansi.Assign(text.GetString());
    // The converted text can be null, in which case the dialog gets an empty string.
    hr = m_progressDialog->QSA_SetText(ansi.Get() != nullptr ? ansi.Get() : "", 0);
  }
  if (m_transferCallback != nullptr) {
    const HRESULT told = upload ? m_transferCallback->QSA_OnUploadProgress(shown, kProgressMaximum)
                                : m_transferCallback->QSA_OnDownloadProgress(shown, kProgressMaximum);
    if (stops(told)) return told;
    // A failure reaching this line can only be an upload's E_NOTIMPL, which becomes S_OK.
    hr = upload ? S_OK : told;
  }
  if (m_statusCallback == nullptr && m_progressDialog == nullptr && m_transferCallback == nullptr) {
    PumpMessages(0, 0);
    return E_FAIL;
  }
  return hr;
}

HRESULT CRkXmlApi::CloseProgress(HRESULT result) {
  if (m_statusCallback != nullptr) m_statusCallback->QSA_CloseStatus();
  // The pointers are dropped once the work ends, so the host's objects are not held between
  // operations.
  m_statusCallback.Release();
  m_transferCallback.Release();
  if (m_progressDialog == nullptr) return result;
  const HRESULT closed = m_progressDialog->QSA_Close();
  m_progressDialog.Release();
  return closed;
}

void CRkXmlApi::CArchiveProgress::Open() { m_client.OpenProgress(); }

HRESULT CRkXmlApi::CArchiveProgress::Report(DWORD percent) {
  // Archive reading counts as a download and has no text to show.
  return m_client.ReportProgress(percent, CString(), EProgressKind::kDownload);
}

HRESULT CRkXmlApi::CArchiveProgress::Close() { return m_client.CloseProgress(S_OK); }
