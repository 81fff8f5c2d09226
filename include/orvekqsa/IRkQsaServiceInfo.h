// The information interfaces of the central service object: its service records (one per start action) with the
// names the host shows, the languages it offers for podcasts, and the export and set-up of its log file.
#pragma once

#include "orvekqsa/BaseTypes.h"
#include "orvekqsa/Unknown.h"

#pragma pack(push, 1)
// The names of the album service and of the print service's window (1028 bytes).
struct TServiceDisplayInfo {
  DWORD m_cbSize;
  WCHAR m_UserVisibleName[256];
  WCHAR m_PrintWindowTitle[256];
};
#pragma pack(pop)
static_assert(sizeof(TServiceDisplayInfo) == 1028 && offsetof(TServiceDisplayInfo, m_PrintWindowTitle) == 516);

struct IRkQsaServiceInfo : public IUnknown {
#pragma pack(push, 1)
  // One start action as the host sees it (781 bytes); the host reads records in place and keeps no pointer across
  // the creation of another object.
  struct _TServiceInfo {
    DWORD m_cbSize;
    DWORD m_ServiceId;
    BYTE m_Enabled;
    WCHAR m_DisplayName[256];
    DWORD m_FileTypeCount;
    DWORD m_FileTypes[64];
  };
#pragma pack(pop)

  virtual HRESULT STDMETHODCALLTYPE GetServiceCount(DWORD* count) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetServiceByIndex(DWORD index, _TServiceInfo** service) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetServiceById(DWORD id, _TServiceInfo** service) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetServiceDisplayInfo(TServiceDisplayInfo* info) = 0;
};
static_assert(sizeof(IRkQsaServiceInfo::_TServiceInfo) == 781 &&
              offsetof(IRkQsaServiceInfo::_TServiceInfo, m_DisplayName) == 9 &&
              offsetof(IRkQsaServiceInfo::_TServiceInfo, m_FileTypeCount) == 521 &&
              offsetof(IRkQsaServiceInfo::_TServiceInfo, m_FileTypes) == 525);

// The rows of the component's language table, for the host's podcast languages.
struct IRkQsa_PodcastInfo : public IUnknown {
  virtual HRESULT STDMETHODCALLTYPE GetLanguageName(DWORD index, WCHAR* buffer, DWORD capacity) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetLanguageLcid(DWORD index, DWORD* lcid) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetLanguageCode(DWORD index, WCHAR* buffer, DWORD capacity) = 0;
};

// Receives the log's text: characters, their number, and the context given with it.
typedef void (*TQsaLogfileStreamCallback)(const WCHAR* text, UINT count, void* context);

// The log's export to a file or to the host, and the log file the component keeps besides.
struct IRkQsaGetLogfile : public IUnknown {
  virtual HRESULT STDMETHODCALLTYPE QSA_Logfile_Save(const WCHAR* fileName, DWORD flags) = 0;
  virtual HRESULT STDMETHODCALLTYPE QSA_Logfile_Stream(TQsaLogfileStreamCallback callback, void* context,
                                                       DWORD flags) = 0;
  virtual HRESULT STDMETHODCALLTYPE QSA_Logfile_Set(const WCHAR* fileName, BOOL append, DWORD level, DWORD minSize,
                                                    DWORD maxSize, BOOL delayed) = 0;
};

// {454C96C2-4E1A-4F10-9B55-828471D4019F}
inline constexpr IID IID_IRkQsaServiceInfo = {
    0x454C96C2, 0x4E1A, 0x4F10, {0x9B, 0x55, 0x82, 0x84, 0x71, 0xD4, 0x01, 0x9F}};
// {32FE2CF2-63F4-46BF-BA46-45155828699F}
inline constexpr IID IID_IRkQsa_PodcastInfo = {
    0x32FE2CF2, 0x63F4, 0x46BF, {0xBA, 0x46, 0x45, 0x15, 0x58, 0x28, 0x69, 0x9F}};
// {BBF1A2C9-DDE4-4DF4-9907-5C3A10C4AB62}
inline constexpr IID IID_IRkQsaGetLogfile = {
    0xBBF1A2C9, 0xDDE4, 0x4DF4, {0x99, 0x07, 0x5C, 0x3A, 0x10, 0xC4, 0xAB, 0x62}};
