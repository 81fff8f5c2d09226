// The host's main interface of the central service object: the component's version (in the layout of the product
// record), running one start action, the last error text and the languages the host wants.
#pragma once

#include "orvekqsa/BaseTypes.h"
#include "orvekqsa/HostInfoRecords.h"
#include "orvekqsa/Unknown.h"

// Start actions of QSA_RunQSA.
inline constexpr DWORD QSA_ACTION_DEFAULT = 0;
inline constexpr DWORD QSA_ACTION_PRINTSERVICE = 1;
inline constexpr DWORD QSA_ACTION_SHOWSERVICES = 2;
inline constexpr DWORD QSA_ACTION_UPDATESERVICES = 3;
inline constexpr DWORD QSA_ACTION_QUIMBREL = 4;
inline constexpr DWORD QSA_ACTION_AUTOSETTING = 5;

// Run flags of QSA_RunQSA; 0 also shows errors in a message box.
inline constexpr DWORD QSA_RUNFLAGS_NONE = 0;
inline constexpr DWORD QSA_RUNFLAG_RESULT_ERROR = 0x1;
inline constexpr DWORD QSA_RUNFLAG_QUIMBREL_SILENT = 0x2;
inline constexpr DWORD QSA_RUNFLAG_QUIMBREL_JUX = 0x4;
inline constexpr DWORD QSA_RUNFLAG_NO_MANDATOR_REGISTER = 0x8;
inline constexpr DWORD QSA_RUNFLAG_LIST_MANDATORS = 0x10;
inline constexpr DWORD QSA_RUNFLAGS_VARIANT = 0xFF00;
inline constexpr DWORD QSA_RUNFLAG_CHECK_ONLY = 0x10000;
inline constexpr DWORD QSA_RUNFLAG_FILEINFO_EXTRA = 0x100000;
inline constexpr DWORD QSA_RUNFLAG_UPLOAD_HTTPFILE = 0x200000;
inline constexpr DWORD QSA_RUNFLAGS_STARTPAGE = 0xFF000000;

struct IRkQsa : public IUnknown {
  virtual HRESULT STDMETHODCALLTYPE QSA_GetQSAVersion(TQsaProductInfo* version) = 0;
  virtual HRESULT STDMETHODCALLTYPE QSA_RunQSA(IUnknown* callback, DWORD action, DWORD flags) = 0;
  // length: in the buffer's capacity in characters, out the text's length plus one.
  virtual HRESULT STDMETHODCALLTYPE QSA_GetLastError(WCHAR* buffer, DWORD* length) = 0;
  virtual HRESULT STDMETHODCALLTYPE QSA_GetDesiredLanguage(IUnknown* callback, TDesiredLanguageList* languages) = 0;
};

// {19DE421A-AB8B-48DA-AA1B-A1B9DB094A40}
inline constexpr IID IID_IRkQsa = {0x19DE421A, 0xAB8B, 0x48DA, {0xAA, 0x1B, 0xA1, 0xB9, 0xDB, 0x09, 0x4A, 0x40}};
