// Version information of a file, read as Windows reads it: GetFileVersionInfoW hands out a VS_VERSIONINFO block
// (root with VS_FIXEDFILEINFO, StringFileInfo with one string table, VarFileInfo with the translation) and
// VerQueryValueW finds values in it by "\", "\VarFileInfo\Translation" or "\StringFileInfo\<lang><cp>\<Name>".
//
// Where the record comes from: a module loaded in the process carries it as its RT_VERSION resource 1, either as
// a finished VS_VERSIONINFO block or as record text; a file that carries none (the host program, any other file)
// may have the record text in a file beside it named after it plus ".version" ("qsa-host.version" for "qsa-host",
// "tool.exe.version" for "tool.exe"). Files that are not loaded are never loaded to read their resources.
//
// Record text: UTF-8 (a byte-order mark is skipped), one "key=value" a line, blanks around key and value dropped,
// empty lines and lines starting with "#" or ";" ignored; a key given twice keeps its first value. Every key
// becomes a string of the table (ProductName, ProductVersion, FileVersion, CompanyName, FileDescription, ...),
// except two that choose the translation:
//   Language=0x0407   the language id (hex with "0x", or decimal); 0x0409 when missing
//   CodePage=1200     the code page (decimal, or hex with "0x"); 1200 when missing
// FileVersion and ProductVersion also give the numbers of VS_FIXEDFILEINFO ("2, 9, 36, 798" or "2.9.36.798").
// A line without "=", an empty key, a bad number or a record of more than kMaxVersionRecordBytes bytes makes the
// record invalid (ERROR_INVALID_DATA).
#pragma once

#include "platform/types/BaseTypes.h"

#define VS_FFI_SIGNATURE 0xFEEF04BDu
#define VS_FFI_STRUCVERSION 0x00010000u
#define VS_FFI_FILEFLAGSMASK 0x0000003Fu
#define VOS_NT_WINDOWS32 0x00040004u
#define VFT_UNKNOWN 0x00000000u
#define VFT_APP 0x00000001u
#define VFT_DLL 0x00000002u

struct VS_FIXEDFILEINFO {
  DWORD dwSignature;
  DWORD dwStrucVersion;
  DWORD dwFileVersionMS;
  DWORD dwFileVersionLS;
  DWORD dwProductVersionMS;
  DWORD dwProductVersionLS;
  DWORD dwFileFlagsMask;
  DWORD dwFileFlags;
  DWORD dwFileOS;
  DWORD dwFileType;
  DWORD dwFileSubtype;
  DWORD dwFileDateMS;
  DWORD dwFileDateLS;
};

// The largest record text read from a resource or a ".version" file.
inline constexpr DWORD kMaxVersionRecordBytes = 16384;

// The size of the file's version block; *handle (when not null) is set to 0. 0 on failure: ERROR_FILE_NOT_FOUND
// (no such file), ERROR_RESOURCE_DATA_NOT_FOUND (no resources and no ".version" record),
// ERROR_RESOURCE_TYPE_NOT_FOUND (resources without a version record), ERROR_INVALID_DATA (a bad record).
DWORD GetFileVersionInfoSizeW(LPCWSTR fileName, LPDWORD handle);
// Copies the block into data; a shorter buffer receives its first length bytes, and the block's own length is cut
// to match so that VerQueryValueW never reads beyond them. Errors as GetFileVersionInfoSizeW.
BOOL GetFileVersionInfoW(LPCWSTR fileName, DWORD handle, DWORD length, LPVOID data);
// *buffer points into block. *length: bytes for "\" (the VS_FIXEDFILEINFO) and binary values, characters with the
// terminator for string values. Names are compared without regard to case. FALSE when the value does not exist,
// the block is damaged, or an argument is null.
BOOL VerQueryValueW(LPCVOID block, LPCWSTR subBlock, LPVOID* buffer, PUINT length);
