#include "platform/mfc/CFileException.h"

#include "platform/types/ErrorCodes.h"

namespace {

// What each cause says, in the order of the causes.
constexpr const WCHAR* kCauseTexts[] = {
    u"No file error.",
    u"A file error occurred with %s.",
    u"The file %s does not exist.",
    u"The path of %s is not valid.",
    u"Too many files are open to open %s.",
    u"Access to %s is denied.",
    u"The handle of %s is not valid.",
    u"%s is the current folder and cannot be removed.",
    u"The folder of %s is full.",
    u"The position asked for in %s is not valid.",
    u"A device error occurred with %s.",
    u"%s is in use by another program.",
    u"A locked part of %s was accessed.",
    u"The disk is full while writing %s.",
    u"Reading %s went past its end.",
};

}  // namespace

CFileException::CFileException(int cause, LONG osError, LPCWSTR fileName)
    : m_cause(cause), m_lOsError(osError), m_strFileName(fileName) {}

int CFileException::OsErrorToException(LONG osError) {
  switch (osError) {
    case ERROR_SUCCESS:
      return none;
    case ERROR_FILE_NOT_FOUND:
      return fileNotFound;
    case ERROR_PATH_NOT_FOUND:
    case ERROR_BAD_NETPATH:
    case ERROR_INVALID_NAME:
      return badPath;
    case ERROR_TOO_MANY_OPEN_FILES:
      return tooManyOpenFiles;
    case ERROR_ACCESS_DENIED:
      return accessDenied;
    case ERROR_INVALID_HANDLE:
      return invalidFile;
    case ERROR_NEGATIVE_SEEK:
      return badSeek;
    case ERROR_SHARING_VIOLATION:
      return sharingViolation;
    case ERROR_DISK_FULL:
      return diskFull;
    case ERROR_HANDLE_EOF:
      return endOfFile;
    default:
      return genericException;
  }
}

void CFileException::ThrowOsError(LONG osError, LPCWSTR fileName) {
  AfxThrowFileException(OsErrorToException(osError), osError, fileName);
}

BOOL CFileException::GetErrorMessage(LPWSTR error, UINT maxError, PUINT helpContext) const {
  const int count = static_cast<int>(sizeof kCauseTexts / sizeof kCauseTexts[0]);
  const WCHAR* format = kCauseTexts[m_cause >= 0 && m_cause < count ? m_cause : genericException];
  CString text;
  text.Format(format, m_strFileName.IsEmpty() ? u"an unnamed file" : m_strFileName.GetString());
  return CopyErrorMessage(text, error, maxError, helpContext);
}

void AfxThrowFileException(int cause, LONG osError, LPCWSTR fileName) {
  throw new CFileException(cause, osError, fileName);
}
