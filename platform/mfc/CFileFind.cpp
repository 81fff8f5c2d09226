#include "platform/mfc/CFileFind.h"

#include "platform/fs/FindFile.h"
#include "platform/fs/FullPath.h"
#include "platform/types/ErrorCodes.h"
#include "platform/types/LastError.h"

namespace {

// The folder of a search pattern made full, with its trailing "\".
CString FolderOfPattern(LPCWSTR pattern) {
  const std::u16string full = platform::FullWindowsPath(pattern);
  const size_t separator = full.find_last_of(u'\\');
  return separator == std::u16string::npos ? CString() : CString(std::u16string_view(full).substr(0, separator + 1));
}

}  // namespace

CFileFind::~CFileFind() { Close(); }

BOOL CFileFind::FindFile(LPCWSTR name, DWORD flags) {
  Close();
  if (flags != 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  const CString pattern = name != nullptr && *name != u'\0' ? CString(name) : CString(u"*.*");
  WIN32_FIND_DATAW data{};
  const HANDLE find = FindFirstFileW(pattern, &data);
  if (find == INVALID_HANDLE_VALUE) return FALSE;
  m_find = find;
  m_root = FolderOfPattern(pattern);
  m_next = data.cFileName;
  m_hasNext = true;
  return TRUE;
}

BOOL CFileFind::FindNextFile() {
  if (m_find == nullptr || !m_hasNext) return FALSE;
  m_found = m_next;
  WIN32_FIND_DATAW data{};
  m_hasNext = FindNextFileW(m_find, &data) != FALSE;
  if (m_hasNext) m_next = data.cFileName;
  return m_hasNext ? TRUE : FALSE;
}

CString CFileFind::GetFilePath() const { return m_found.IsEmpty() ? CString() : m_root + m_found; }

void CFileFind::Close() {
  if (m_find != nullptr) FindClose(m_find);
  m_find = nullptr;
  m_root.Empty();
  m_found.Empty();
  m_next.Empty();
  m_hasNext = false;
}
