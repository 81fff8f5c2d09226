// A copy of one host file that the host hands out in memory for thumbnails and uploads: asked with QSA_GetFile or
// QSA_GetFileEx, and given back with QSA_FreeGetFile when its holder is done with it, on every path.
#pragma once

#include "orvekqsa/IRkQsaAlbums.h"
#include "platform/mfc/CString.h"
#include "platform/types/BaseTypes.h"
#include "platform/types/ErrorCodes.h"

class CRkHostFileCopy {
 public:
  explicit CRkHostFileCopy(IRkQsaCB_Album* album);
  CRkHostFileCopy(const CRkHostFileCopy&) = delete;
  CRkHostFileCopy& operator=(const CRkHostFileCopy&) = delete;
  // Gives the buffer back when Free was not called.
  ~CRkHostFileCopy();

  // Asks for the file with the host's indexes; with useEx, QSA_GetFileEx with the names. The host's failure, or
  // E_POINTER for an answer without a buffer, which is then never read.
  HRESULT Get(DWORD album, DWORD file, const _TCBUploadRestrict& restrictions, bool useEx, const CString& name,
              const CString& albumName);
  // Holds a buffer the host handed out through another call.
  void Adopt(const _TCBUploadData& data);
  // Gives the buffer back: the host's answer, S_OK when none is held.
  HRESULT Free();

  const BYTE* Bytes() const { return m_bytes; }
  DWORD Size() const { return m_size; }
  DWORD Width() const { return m_width; }
  DWORD Height() const { return m_height; }

 private:
  IRkQsaCB_Album* const m_album;
  BYTE* m_bytes = nullptr;
  DWORD m_size = 0;
  DWORD m_width = 0;
  DWORD m_height = 0;
};

// The "*callback*" lines of a file copy the host answered.
void LogHostFileCopy(LPCWSTR call, DWORD album, DWORD file, HRESULT hr, const _TCBUploadData& data);
