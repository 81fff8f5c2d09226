// The host records of an engage request and of a partner download, asked of the host pointer; a host that
// cannot give them ends the operation through the component's error.
#include <cstddef>
#include <cstring>
#include <string>

#include "orvekqsa/IRkQsaHostCallbacks.h"
#include "qsa/core/RkQsa.h"
#include "qsa_helper/BasicLogLog.h"

namespace {

LPCWSTR TrueFalse(bool value) { return value ? u"true" : u"false"; }

// A text field of the packed record, copied out: the record may lie at any address, so its fields are never bound
// to references or read through pointers of their own.
CString FieldText(const TQuimbrelDownloadInfo& info, size_t offset, size_t chars) {
  // The copy starts as chars zeros, and the string keeps a terminator of its own behind them. A
  // field without a zero therefore ends at its full length, and a shorter text is cut at its first
  // zero.
  std::u16string text(chars, u'\0');
  std::memcpy(text.data(), reinterpret_cast<const BYTE*>(&info) + offset, chars * sizeof(WCHAR));
  text.resize(std::char_traits<char16_t>::length(text.c_str()));
  return CString(text.c_str());
}

void LogQuimbrelFields(const TQuimbrelDownloadInfo& info) {
  const CString url = FieldText(info, offsetof(TQuimbrelDownloadInfo, m_URL), sizeof(info.m_URL) / sizeof(WCHAR));
  const CString fileName =
      FieldText(info, offsetof(TQuimbrelDownloadInfo, m_FileName), sizeof(info.m_FileName) / sizeof(WCHAR));
  const CString fileExt =
      FieldText(info, offsetof(TQuimbrelDownloadInfo, m_FileExt), sizeof(info.m_FileExt) / sizeof(WCHAR));
  const CString fileTempl =
      FieldText(info, offsetof(TQuimbrelDownloadInfo, m_FileTempl), sizeof(info.m_FileTempl) / sizeof(WCHAR));
  const CString fileFilter =
      FieldText(info, offsetof(TQuimbrelDownloadInfo, m_FileFilter), sizeof(info.m_FileFilter) / sizeof(WCHAR));
  LogPrintf(g_pBasicLog, LOG_DEBUG, u"\tm_URL             ='%s'", url);
  LogPrintf(g_pBasicLog, LOG_DEBUG, u"\tm_FileName        ='%s'", fileName);
  LogPrintf(g_pBasicLog, LOG_DEBUG, u"\tm_AskForFileName  ='%s'", TrueFalse(info.m_AskForFileName != 0));
  LogPrintf(g_pBasicLog, LOG_DEBUG, u"\tm_FileExt         ='%s'", fileExt);
  LogPrintf(g_pBasicLog, LOG_DEBUG, u"\tm_FileTempl       ='%s'", fileTempl);
  LogPrintf(g_pBasicLog, LOG_DEBUG, u"\tm_FileFilter      ='%s'", fileFilter);
  // Both pointers are copied into locals first, so the log call gets ordinary variables and not
  // fields of the packed record.
  const void* notify = reinterpret_cast<const void*>(info.m_Notify_FileName);
  const void* infoPtr = info.m_Notify_InfoPtr;
  LogPrintf(g_pBasicLog, LOG_DEBUG, u"\tm_Notify_FileName =0x%08lx", notify);
  LogPrintf(g_pBasicLog, LOG_DEBUG, u"\tm_Notify_InfoPtr  =0x%08lx", infoPtr);
  // The log tells whether a key is set, judged by its first character, and never shows the key.
  LogPrintf(g_pBasicLog, LOG_DEBUG, u"\tCrypted           ='%s'", TrueFalse(info.m_ScrambleKey[0] != 0));
}

// The host's texts end inside their fields whatever it wrote.
void TerminateFields(TQuimbrelDownloadInfo& info) {
  // Each index is the last character of its field, so a change to a field's length in the record
  // must be followed here.
  info.m_URL[1023] = 0;
  info.m_FileName[259] = 0;
  info.m_FileExt[255] = 0;
  info.m_FileTempl[259] = 0;
  info.m_FileFilter[1023] = 0;
  info.m_ScrambleKey[255] = 0;
}

}  // namespace

// Gets one interface from the host, runs call on it and releases it. E_NOINTERFACE comes back as a
// result, so the caller can tell a host without this record from a broken one. A missing host, or
// another answer without a pointer, raises the component's error. What call returns is passed on
// without a check.
HRESULT CRkQsa::AskRecord(REFIID iid, const std::function<HRESULT(IUnknown*)>& call) {
  if (m_pCallback == nullptr) ThrowError(kErrorSource, __LINE__, E_POINTER);
  void* found = nullptr;
  const HRESULT asked = m_pCallback->QueryInterface(iid, &found);
  if (asked == E_NOINTERFACE) return E_NOINTERFACE;
  if (found == nullptr) ThrowError(kErrorSource, __LINE__, E_POINTER);
  // The pointer is really of the interface named by iid and is merely carried as IUnknown. The
  // function passed as call casts it back, so its cast must match the iid given beside it.
  auto* record = static_cast<IUnknown*>(found);
  const HRESULT hr = call(record);
  record->Release();
  return hr;
}

// The host gets info just as the caller prepared it; unlike AskQuimbrel, nothing here clears it or
// sets a size.
HRESULT CRkQsa::CB_GetExportInfo(TQsaExportInfo* info) {
  return AskRecord(IID_IRkQsaCB_ExportInfo, [info](IUnknown* record) {
    return static_cast<IRkQsaCB_ExportInfo*>(record)->QSA_GetExportInfo(info);
  });
}

HRESULT CRkQsa::CB_GetPodcastInfo(TQsaPodcastInfo* info) {
  return AskRecord(IID_IRkQsaCB_PodcastInfo, [info](IUnknown* record) {
    return static_cast<IRkQsaCB_PodcastInfo*>(record)->QSA_GetPodcastInfo(info);
  });
}

// Both partner records come through here, and setting picks the host's method. A missing host, a
// missing interface and a failed call all raise the component's error, so a normal return means
// that the host answered and the text fields are terminated.
void CRkQsa::AskQuimbrel(TQuimbrelDownloadInfo* info, bool setting) {
  std::memset(static_cast<void*>(info), 0, sizeof(*info));
  // The size is set after the clearing, which would wipe it, and before the host sees the record.
  info->m_cbSize = kQuimbrelDownloadSize;
  void* found = nullptr;
  if (m_pCallback == nullptr || FAILED(m_pCallback->QueryInterface(IID_IRkQsaCB_Quimbrel, &found))) {
    ThrowError(kErrorSource, __LINE__, E_POINTER);
  }
  auto* quimbrel = static_cast<IRkQsaCB_Quimbrel*>(found);
  const HRESULT hr = setting ? quimbrel->QSA_GetQuimbrelSetting(info) : quimbrel->QSA_GetQuimbrelDownload(info);
  // Released before the result is checked, so the error raised below leaves no reference behind.
  // The log line afterwards prints the pointer's value and does not call through it.
  quimbrel->Release();
  LogPrintf(g_pBasicLog, FAILED(hr) ? LOG_ERR : LOG_DEBUG,
            setting ? u"*callback* QSA_GetQuimbrelSetting(this=0x%08lx, ICallback=0x%08lx) -> hres=0x%08lx"
                    : u"*callback* QSA_GetQuimbrelDownload(this=0x%08lx, ICallback=0x%08lx) -> hres=0x%08lx",
            this, quimbrel, hr);
  if (FAILED(hr)) ThrowError(kErrorSource, __LINE__, hr);
  // Terminated before the record is logged or returned, so the caller can read its fields as plain
  // texts.
  TerminateFields(*info);
  LogQuimbrelFields(*info);
}

void CRkQsa::CB_GetQuimbrelDownload(TQuimbrelDownloadInfo* info) { AskQuimbrel(info, false); }

void CRkQsa::CB_GetQuimbrelSetting(TQuimbrelDownloadInfo* info) { AskQuimbrel(info, true); }
