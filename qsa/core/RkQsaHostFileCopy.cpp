/*
 * Fetches a file from the host's album object into a buffer the host owns and hands that buffer
 * back when the holder is finished. A successful Get passes the answer to Adopt, and Free or the
 * destructor returns it. Adopt overwrites the held pointer, so call Free before the same object
 * takes another buffer. The album pointer is kept without a reference of its own and must outlive
 * this object.
 */
#include "qsa/core/RkQsaHostFileCopy.h"

#include "qsa_helper/BasicLogLog.h"

void LogHostFileCopy(LPCWSTR call, DWORD album, DWORD file, HRESULT hr, const _TCBUploadData& data) {
  const int level = FAILED(hr) ? LOG_ERR : LOG_DEBUG;
  const BYTE* buffer = data.ud_TargetBuf;
  const DWORD size = data.ud_TargetSize, width = data.ud_width, height = data.ud_height;
  LogPrintf(g_pBasicLog, level, u"*callback* %s(albidx=%ld, fileIdx=%ld) -> hres=0x%08lx", call, album, file, hr);
  LogPrintf(g_pBasicLog, level, u"*callback*     ud_TargetBuf  = 0x%08lx", buffer);
  LogPrintf(g_pBasicLog, level, u"*callback*     ud_TargetSize = %ld", size);
  LogPrintf(g_pBasicLog, level, u"*callback*     ud_width      = %ld", width);
  LogPrintf(g_pBasicLog, level, u"*callback*     ud_height     = %ld", height);
}

CRkHostFileCopy::CRkHostFileCopy(IRkQsaCB_Album* album) : m_album(album) {}

CRkHostFileCopy::~CRkHostFileCopy() { Free(); }

HRESULT CRkHostFileCopy::Get(DWORD album, DWORD file, const _TCBUploadRestrict& restrictions, bool useEx,
                             const CString& name, const CString& albumName) {
  // The host gets a writable pointer, so it works on a copy and the caller's restrictions stay
  // unchanged.
  _TCBUploadRestrict limits = restrictions;
  _TCBUploadData data = {};
  data.size = kUploadDataSize;
  const HRESULT hr = useEx ? m_album->QSA_GetFileEx(album, file, &limits, &data, name, albumName)
                           : m_album->QSA_GetFile(album, file, &limits, &data);
  LogHostFileCopy(useEx ? u"QSA_GetFileEx" : u"QSA_GetFile", album, file, hr, data);
  if (FAILED(hr)) return hr;
  if (data.ud_TargetBuf == nullptr) return E_POINTER;
  Adopt(data);
  return hr;
}

void CRkHostFileCopy::Adopt(const _TCBUploadData& data) {
  m_bytes = data.ud_TargetBuf;
  m_size = data.ud_TargetSize;
  m_width = data.ud_width;
  m_height = data.ud_height;
}

HRESULT CRkHostFileCopy::Free() {
  if (m_bytes == nullptr) return S_OK;
  BYTE* const bytes = m_bytes;
  // Cleared before the call, so a later Free or the destructor cannot give the same buffer back
  // twice, even when the host reports a failure.
  m_bytes = nullptr;
  const HRESULT hr = m_album->QSA_FreeGetFile(bytes, m_size);
  LogPrintf(g_pBasicLog, FAILED(hr) ? LOG_ERR : LOG_DEBUG,
            u"*callback* QSA_FreeGetFile() -> hres=0x%08lx, buf=0x%08lx, bufSize=%ld", hr, bytes, m_size);
  return hr;
}
