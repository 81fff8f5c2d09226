/*
 * Serves a resource embedded in a module through a file-like interface. The constructor maps the
 * module, Open finds a resource and records its address, size and a zero position, and Read and
 * Seek then work on that shared state. Bytes are copied straight from the mapped module, so the
 * object must outlive any use of its data. Failed lookups are logged with the system's error text.
 */
#include "qsa_helper/ResourceFile.h"

#include <algorithm>

#include "platform/system/Module.h"
#include "platform/system/Resources.h"
#include "platform/system/SystemMessage.h"
#include "platform/types/LastError.h"
#include "qsa_helper/BasicLogLog.h"

namespace {

// The source name of this unit's log reports and the most characters of one piece.
constexpr WCHAR kLogSourceFile[] = u"ResourceFile";
constexpr int kLogPieceChars = 5120;
constexpr DWORD kMessageChars = 1024;

CString LastErrorText() {
  WCHAR text[kMessageChars] = {};
  // Taken before FormatMessageW, which can itself change the last error.
  const DWORD error = GetLastError();
  if (FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error, 0, text,
                     kMessageChars, nullptr) == 0) {
    CString code;
    code.Format(u"Error %lu", error);
    return code;
  }
  return CString(text);
}

// The system's text for the last error as an error report at level 7, in pieces the log takes whole.
void LogLastError(int line) {
  if (g_pBasicLog == nullptr) return;
  CString block;
  block.Format(u"LOG_WRITE_ERROR_2[File: %s, Line: %d]\n", kLogSourceFile, line);
  block += LastErrorText();
  // A message holds at most 1023 characters, so the block currently fits in one piece.
  for (int start = 0; start < block.GetLength(); start += kLogPieceChars) {
    LogPrintf(g_pBasicLog, LOG_DEBUG, u"%s", block.Mid(start, kLogPieceChars));
  }
}

}  // namespace

// m_freeModule reads m_module, so m_module must be declared first in the class.
CResourceFile::CResourceFile(LPCWSTR moduleFile)
    : m_module(LoadLibraryExW(moduleFile, nullptr, LOAD_LIBRARY_AS_DATAFILE)), m_freeModule(m_module != nullptr) {}

CResourceFile::~CResourceFile() {
  if (m_freeModule) FreeLibrary(m_module);
}

CString CResourceFile::LoadString(UINT id) {
  if (m_module == nullptr) return CString();
  WCHAR text[kMaxStringChars] = {};
  // Longer strings are cut to kMaxStringChars - 1 characters; a missing id yields an empty string.
  const int length = LoadStringW(m_module, id, text, kMaxStringChars);
  return CString(text, length > 0 ? length : 0);
}

void CResourceFile::SetNotFound(CFileException* error) {
  if (error == nullptr) return;
  error->m_cause = CFileException::fileNotFound;
  error->m_lOsError = -1;
}

BOOL CResourceFile::Open(LPCWSTR name, UINT, CFileException* error, LPCWSTR type) {
  if (m_module == nullptr) {
    SetNotFound(error);
    return FALSE;
  }
  HRSRC resource = FindResourceW(m_module, name, type);
  if (resource == nullptr) {
    // Must directly follow the failed lookup, before another call replaces the last error. It logs
    // even if the RT_HTML retry succeeds.
    LogLastError(__LINE__);
    resource = FindResourceW(m_module, name, RT_HTML);
  }
  if (resource == nullptr) {
    LogLastError(__LINE__);
    SetNotFound(error);
    return FALSE;
  }
  HGLOBAL loaded = LoadResource(m_module, resource);
  const void* data = loaded != nullptr ? LockResource(loaded) : nullptr;
  if (data == nullptr) {
    SetNotFound(error);
    return FALSE;
  }
  // State changes only after every step has succeeded, so a failed Open leaves an earlier resource
  // readable.
  m_resource = resource;
  m_loadedResource = loaded;
  m_data = static_cast<const BYTE*>(data);
  m_position = 0;
  m_length = SizeofResource(m_module, resource);
  m_open = 1;
  return TRUE;
}

ULONGLONG CResourceFile::Seek(LONG offset, UINT origin) {
  switch (origin) {
    case begin:
      m_position = static_cast<DWORD>(offset);
      break;
    case current:
      // Unsigned wraparound makes negative offsets work: from 50, -10 gives 40.
      m_position += static_cast<DWORD>(offset);
      break;
    case end:
      m_position = static_cast<DWORD>(m_length - static_cast<ULONGLONG>(static_cast<LONGLONG>(offset)));
      break;
    default:
      break;
  }
  // The position is already changed when this throws, and a position equal to the length is
  // rejected too.
  if (m_position < m_length) return m_length;
  AfxThrowFileException(CFileException::badSeek, -1, u"");
}

ULONGLONG CResourceFile::GetLength() const { return m_length; }

UINT CResourceFile::Read(void* buffer, UINT count) {
  // Also keeps the unsigned subtraction below from wrapping.
  if (m_position >= m_length) return 0;
  const ULONGLONG left = m_length - m_position;
  // With length 100 and position 90, a request for 20 returns 10, and the next returns 0.
  const UINT n = count < left ? count : static_cast<UINT>(left);
  std::copy_n(m_data + m_position, n, static_cast<BYTE*>(buffer));
  m_position += n;
  return n;
}

void CResourceFile::Write(const void*, UINT) {}

void CResourceFile::Flush() {}

// Data, position and length stay set, and Read does not check m_open.
void CResourceFile::Close() { m_open = 0; }

UINT CResourceFile::GetBufferPtr(UINT, UINT, void**, void**) { return 0; }
