// Local copies of the collected files that the album service's pages show as thumbnails, and their removal.
#include "orvekqsa/IRkQsaAlbums.h"
#include "platform/fs/FileManagement.h"
#include "platform/mfc/CFile.h"
#include "qsa/core/RkQsa.h"
#include "qsa/core/RkQsaAlbumInterfaces.h"
#include "qsa/core/RkQsaHostFileCopy.h"
#include "qsa_helper/BasicLogLog.h"
#include "qsa_helper/BasicLogScopeLog.h"

namespace {

// The most characters of an error's message written to the log.
constexpr UINT kErrorMessageChars = 4095;

// CB_WriteFilesToTemp lets these types through even when they differ from the requested format.
bool IsVideoType(DWORD type) {
  return type == QSA_FILETYPE_WMV || type == QSA_FILETYPE_VIP || type == QSA_FILETYPE_FLV ||
         type == QSA_FILETYPE_VIDEO || type == QSA_FILETYPE_MP4;
}

}  // namespace

// Throws instead of returning null, so WriteThumbnail can use the result without a test.
CComPtr<IRkQsaCB_Album> CRkQsa::AskAlbumInterface() {
  CComPtr<IRkQsaCB_Album> album;
  if (m_pCallback != nullptr) m_pCallback->QueryInterface(IID_IRkQsaCB_Album, reinterpret_cast<void**>(&album));
  if (!album) ThrowError(nullptr, __LINE__, E_FAIL);
  return album;
}

void CRkQsa::CB_WriteFilesToTemp(const _TCBUploadRestrict& restrictions) {
  CB_SetStatus(0, 2);
  LONG accepted = 0;
  // The total is counted before the work so that the host knows it when the first position is
  // reported.
  for (const auto& files : m_AlbumFiles) accepted += static_cast<LONG>(files.size());
  CB_SetStatus(1, accepted);
  const DWORD format = restrictions.format;
  LONG handled = 0;
  for (const auto& files : m_AlbumFiles) {
    for (const auto& file : files) {
      // This leaves only the current list; the outer loop goes on and asks again at the first file
      // of each remaining list.
      if (CB_IsAbortRequested()) break;
      // Skipped files are counted too, which keeps the position in step with the total reported
      // above.
      const LONG position = handled++;
      if (position > 0) CB_SetStatus(position, -1);
      const DWORD type = file->type;
      const CString tempName = FieldText(file->tempName, sizeof file->tempName / sizeof(WCHAR));
      // Format 0 writes no copies at all. Otherwise a file needs a temporary name and either the
      // requested type or a video type.
      if (format == 0 || (type != format && !IsVideoType(type)) || tempName.IsEmpty()) continue;
      try {
        WriteThumbnail(*file, tempName, restrictions);
      } catch (CException* error) {
        // A failure costs only this file: it is logged and the loop goes on with the next one.
        WCHAR message[kErrorMessageChars + 1] = {};
        error->GetErrorMessage(message, kErrorMessageChars + 1);
        error->Delete();
        const DWORD albumIndex = file->album, fileIndex = file->file;
        LogPrintf(g_pBasicLog, LOG_ERR, u"ERR creating thumbnail albIdx=%ld fileIdx=%ld file='%s' thumbname='%s'",
                  albumIndex, fileIndex, FieldText(file->name, sizeof file->name / sizeof(WCHAR)).GetString(),
                  tempName.GetString());
        LogPrintf(g_pBasicLog, LOG_ERR, u"\t'%s'", message);
      }
    }
  }
  CB_SetStatus(-1, -1);
}

void CRkQsa::WriteThumbnail(const _TCBFileInfo& file, const CString& tempName, const _TCBUploadRestrict& restrictions) {
  CComPtr<IRkQsaCB_Album> album = AskAlbumInterface();
  CRkHostFileCopy copy(album);
  const HRESULT hr = copy.Get(file.album, file.file, restrictions, false, CString(), CString());
  if (FAILED(hr)) ThrowError(nullptr, __LINE__, hr);
  {
    // The block closes the file before the host's copy is freed.
    CFile target(tempName, CFile::modeCreate | CFile::modeWrite);
    // Listed after the file is opened but before it is written, so a half-written copy is still
    // deleted later, while a file that could not be created never enters the list.
    m_TempFiles.Add(tempName);
    target.Write(copy.Bytes(), copy.Size());
  }
  // Freed explicitly so that a failure can be thrown; the written file stays listed for deletion.
  const HRESULT freed = copy.Free();
  if (FAILED(freed)) ThrowError(nullptr, __LINE__, freed);
}

void CRkQsa::QSA_DeleteThumbnails() {
  C_BasicLog_ScopeLog scope(LOG_DEBUG, g_pBasicLog, u"CRkQsa::QSA_DeleteThumbnails(this=0x%08lx)", this);
  for (INT_PTR i = 0; i < m_TempFiles.GetSize(); ++i) {
    const bool deleted = DeleteFileW(m_TempFiles[i]) != FALSE;
    LogPrintf(g_pBasicLog, deleted ? LOG_DEBUG : LOG_ERR, u"Deleting '%s' -> %s", m_TempFiles[i].GetString(),
              deleted ? u"OK" : u"ERR");
  }
  // The whole list is forgotten, including files that could not be deleted, so those are logged
  // but not tried again.
  m_TempFiles.RemoveAll();
}
