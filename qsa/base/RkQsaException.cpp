/*
 * Fills in an exception when it is raised and composes the text a user sees when that text is
 * asked for. Each constructor ends in its class's Build, which hands the format arguments to the
 * shared Fill; CRkQsaException then writes one LOG_ERR line as well. The message is formatted, cut
 * and masked once, at the raise, so the log line and GetErrorMessage both start from the masked
 * text. The version lookups read the module file and therefore wait until GetErrorMessage needs
 * the support-information line.
 */
#include "qsa/base/RkQsaException.h"

#include <string>
#include <vector>

#include "platform/mfc/AfxResource.h"
#include "platform/system/Module.h"
#include "platform/system/VersionInfo.h"
#include "qsa/base/VersionInfo.h"
#include "qsa_helper/BasicLogLog.h"
#include "qsa_helper/LogRedaction.h"
#include "rkosal/RkPath.h"

namespace {

constexpr WCHAR kNoVersion[] = u"n/a";
// Longest path of the component's own module file.
constexpr DWORD kModulePathChars = 4096;

CString SourceFileOf(LPCWSTR sourcePath) {
  if (sourcePath == nullptr) return CString();
  const RkOSAL::RkPath path(sourcePath);
  return CString(static_cast<const WCHAR*>(path.GetFileNameAndExt()));
}

// The message of messageId formatted with the arguments, or the general text generalId for id 0; cut to the
// message cap and masked, since raisers quote addresses and answers that may hold session ids or passwords.
CString MessageOf(UINT messageId, UINT generalId, winfmt::FormatArgSource& args) {
  CString format;
  // Id 0 takes the general text as it stands and never reads args, so a percent sign in it is not
  // treated as a conversion.
  if (messageId == 0) {
    format.LoadString(generalId);
    return RedactSecrets(format);
  }
  format.LoadString(messageId);
  std::u16string text = winfmt::FormatW(format.GetString(), args);
  // The cap applies to the formatted text, counted in UTF-16 units: 5000 become 4095, while
  // exactly 4095 stay whole.
  if (text.size() > static_cast<size_t>(CRkExceptionFields::kMaxMessageChars)) {
    text.resize(CRkExceptionFields::kMaxMessageChars);
  }
  return RedactSecrets(CString(text));
}

CString ComponentModulePath() {
  std::vector<WCHAR> path(kModulePathChars, u'\0');
  const DWORD length = GetModuleFileNameW(AfxGetInstanceHandle(), path.data(), kModulePathChars);
  // GetModuleFileNameW returns 0 on failure and the buffer size when the path did not fit, so only
  // lengths from 1 to 4095 mean a whole path. The empty string returned otherwise makes both
  // version functions answer "n/a".
  return length > 0 && length < kModulePathChars ? CString(path.data()) : CString();
}

// The product version of the component's version record, "n/a" without one.
CString ProductVersion() {
  const CString path = ComponentModulePath();
  const CString version = path.IsEmpty() ? CString() : GetProductVersion(path);
  return version.IsEmpty() ? CString(kNoVersion) : version;
}

// The fixed file version of the component's version record as four numbers, "n/a" without one.
CString FileVersion() {
  const CString path = ComponentModulePath();
  const DWORD size = path.IsEmpty() ? 0 : GetFileVersionInfoSizeW(path, nullptr);
  std::vector<BYTE> block(size);
  VS_FIXEDFILEINFO* fixed = nullptr;
  UINT length = 0;
  // A size of 0 covers both an empty path and a module without a version record, and testing it
  // first keeps the later calls off an empty block. The pointer fixed leads into block, so its
  // numbers must be read while block lives.
  if (size == 0 || !GetFileVersionInfoW(path, 0, size, block.data()) ||
      !VerQueryValueW(block.data(), u"\\", reinterpret_cast<LPVOID*>(&fixed), &length) || length < sizeof *fixed) {
    return CString(kNoVersion);
  }
  // Each 32-bit half packs two 16-bit numbers, high word first: 0x00020005 and 0x00010003 give
  // 2.5.1.3.
  return CString(winfmt::Format(u"%ld.%ld.%ld.%ld", static_cast<LONG>(HIWORD(fixed->dwFileVersionMS)),
                                static_cast<LONG>(LOWORD(fixed->dwFileVersionMS)),
                                static_cast<LONG>(HIWORD(fixed->dwFileVersionLS)),
                                static_cast<LONG>(LOWORD(fixed->dwFileVersionLS))));
}

// The support-information line: only component, version, HRESULT, file and line, whatever the string's wording.
CString SupportLine(UINT lineId, const CString& version, HRESULT hr, const CString& sourceFile, LONG line) {
  CString format;
  format.LoadString(lineId);
  CString text;
  text.Format(format.GetString(), version, static_cast<ULONG>(hr), sourceFile, line);
  return text;
}

}  // namespace

CRkQsaException::CRkQsaException(LPCWSTR sourcePath, int line, HRESULT hr, UINT messageId, va_list args) {
  // The source reads the caller's va_list, which the caller still has to close with va_end.
  winfmt::VaListArgSource source(args);
  Build(sourcePath, line, hr, messageId, source);
}

CRkQsaException::~CRkQsaException() = default;

void CRkExceptionFields::Fill(LPCWSTR sourcePath, int line, HRESULT hr, UINT messageId, UINT generalId,
                              winfmt::FormatArgSource& args) {
  m_bConstructing = 1;
  // On from the start; a catcher that clears it gets the bare message from GetErrorMessage.
  m_bSupportInfo = 1;
  m_strSourceFile = SourceFileOf(sourcePath);
  m_nLine = line;
  m_hr = hr;
  m_strMessage = MessageOf(messageId, generalId, args);
}

void CRkQsaException::Build(LPCWSTR sourcePath, int line, HRESULT hr, UINT messageId, winfmt::FormatArgSource& args) {
  Fill(sourcePath, line, hr, messageId, IDS_QSA_GENERAL_ERROR, args);
  // Fill has to run first, since this line quotes the fields it sets. The object's address is
  // narrowed to a ULONG to match %08lx.
  LogPrintf(g_pBasicLog, LOG_ERR, u"THROW EXCEPTION (this=%08lx) %s, %ld, 0x%08lx, %s",
            static_cast<ULONG>(reinterpret_cast<ULONG_PTR>(this)), m_strSourceFile, m_nLine, static_cast<ULONG>(m_hr),
            m_strMessage);
  m_bConstructing = 0;
}

BOOL CRkQsaException::GetErrorMessage(LPWSTR error, UINT maxError, PUINT helpContext) const {
  // The support line is added to a copy, so repeated calls do not pile it up in m_strMessage.
  CString text = m_strMessage;
  if (m_bSupportInfo) text += SupportLine(IDS_QSA_SUPPORT_INFO, ProductVersion(), m_hr, m_strSourceFile, m_nLine);
  return CopyErrorMessage(text, error, maxError, helpContext);
}

CRkException::CRkException(LPCWSTR sourcePath, int line, HRESULT hr, UINT messageId, va_list args) {
  winfmt::VaListArgSource source(args);
  Build(sourcePath, line, hr, messageId, source);
}

CRkException::~CRkException() = default;

void CRkException::Build(LPCWSTR sourcePath, int line, HRESULT hr, UINT messageId, winfmt::FormatArgSource& args) {
  Fill(sourcePath, line, hr, messageId, IDS_RK_GENERAL_ERROR, args);
  m_bConstructing = 0;
}

BOOL CRkException::GetErrorMessage(LPWSTR error, UINT maxError, PUINT helpContext) const {
  CString text = m_strMessage;
  if (m_bSupportInfo) text += SupportLine(IDS_RK_SUPPORT_INFO, FileVersion(), m_hr, m_strSourceFile, m_nLine);
  return CopyErrorMessage(text, error, maxError, helpContext);
}
