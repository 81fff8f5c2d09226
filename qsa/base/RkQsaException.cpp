#include "qsa/base/RkQsaException.h"

#include <string>

#include "qsa_helper/BasicLogLog.h"
#include "qsa_helper/LogRedaction.h"
#include "rkosal/RkPath.h"

namespace {

constexpr WCHAR kNoVersion[] = u"n/a";
constexpr LONG kFileVersion[] = {ORVEK_FILE_VERSION};

CString SourceFileOf(LPCWSTR sourcePath) {
  if (sourcePath == nullptr) return CString();
  const RkOSAL::RkPath path(sourcePath);
  return CString(static_cast<const WCHAR*>(path.GetFileNameAndExt()));
}

// The message of messageId formatted with the arguments, or the general text generalId for id 0; cut to the
// message cap and masked, since raisers quote addresses and answers that may hold session ids or passwords.
CString MessageOf(UINT messageId, UINT generalId, winfmt::FormatArgSource& args) {
  CString format;
  if (messageId == 0) {
    format.LoadString(generalId);
    return RedactSecrets(format);
  }
  format.LoadString(messageId);
  std::u16string text = winfmt::FormatW(format.GetString(), args);
  if (text.size() > static_cast<size_t>(CRkQsaException::kMaxMessageChars)) {
    text.resize(CRkQsaException::kMaxMessageChars);
  }
  return RedactSecrets(CString(text));
}

// The component's product version as its version record writes it ("1, 0, 0, 0" becomes "1.0.0.0").
CString ProductVersion() {
  CString version;
  for (const WCHAR ch : std::u16string_view(u"" ORVEK_PRODUCT_VERSION)) {
    if (ch != u' ') version.AppendChar(ch == u',' ? u'.' : ch);
  }
  return version.IsEmpty() ? CString(kNoVersion) : version;
}

CString FileVersion() {
  return CString(winfmt::Format(u"%ld.%ld.%ld.%ld", kFileVersion[0], kFileVersion[1], kFileVersion[2], kFileVersion[3]));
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
  winfmt::VaListArgSource source(args);
  Build(sourcePath, line, hr, messageId, source);
}

CRkQsaException::~CRkQsaException() = default;

void CRkQsaException::Build(LPCWSTR sourcePath, int line, HRESULT hr, UINT messageId, winfmt::FormatArgSource& args) {
  m_bConstructing = 1;
  m_bSupportInfo = 1;
  m_strSourceFile = SourceFileOf(sourcePath);
  m_nLine = line;
  m_hr = hr;
  m_strMessage = MessageOf(messageId, IDS_QSA_GENERAL_ERROR, args);
  LogPrintf(g_pBasicLog, LOG_ERR, u"THROW EXCEPTION (this=%08lx) %s, %ld, 0x%08lx, %s",
            static_cast<ULONG>(reinterpret_cast<ULONG_PTR>(this)), m_strSourceFile, m_nLine, static_cast<ULONG>(m_hr),
            m_strMessage);
  m_bConstructing = 0;
}

BOOL CRkQsaException::GetErrorMessage(LPWSTR error, UINT maxError, PUINT helpContext) const {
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
  m_bConstructing = 1;
  m_bSupportInfo = 1;
  m_strSourceFile = SourceFileOf(sourcePath);
  m_nLine = line;
  m_hr = hr;
  m_strMessage = MessageOf(messageId, IDS_RK_GENERAL_ERROR, args);
  m_bConstructing = 0;
}

BOOL CRkException::GetErrorMessage(LPWSTR error, UINT maxError, PUINT helpContext) const {
  CString text = m_strMessage;
  if (m_bSupportInfo) text += SupportLine(IDS_RK_SUPPORT_INFO, FileVersion(), m_hr, m_strSourceFile, m_nLine);
  return CopyErrorMessage(text, error, maxError, helpContext);
}
