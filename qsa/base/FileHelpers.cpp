#include "qsa/base/FileHelpers.h"

#include "platform/fs/TempFiles.h"
#include "platform/system/Module.h"

namespace {

// The module's file name read into a MAX_PATH buffer; a name that does not fit is no name.
CString ModuleFileName(HMODULE module) {
  WCHAR buffer[MAX_PATH] = {};
  const DWORD length = GetModuleFileNameW(module, buffer, MAX_PATH);
  if (length == 0 || length >= MAX_PATH) return CString();
  return CString(buffer, static_cast<int>(length));
}

CString FromRkString(const RkOSAL::RkString& text) { return CString(text.c_str(), text.GetLength()); }

}  // namespace

void AppendMissingBackslash(CString& path) {
  if (path.IsEmpty() || path[path.GetLength() - 1] != u'\\') path.AppendChar(u'\\');
}

CString GetSpecialFolderPath(RkOSAL::RkPath::ESpecialFolders folder) {
  return FromRkString(RkOSAL::RkPath(folder, nullptr).ToString());
}

CString GetTempFolder() {
  WCHAR buffer[MAX_PATH + 1] = {};
  const DWORD length = GetTempPathW(MAX_PATH + 1, buffer);
  CString folder = length > 0 && length <= MAX_PATH ? CString(buffer, static_cast<int>(length)) : CString();
  AppendMissingBackslash(folder);
  return folder;
}

CString GetHostExecutablePath() { return ModuleFileName(nullptr); }

CString GetModulePath(HMODULE module) { return ModuleFileName(module); }

CString GetFileNameFromPath(LPCWSTR path, BOOL withExtension) {
  const RkOSAL::RkPath split(CString(path).GetString());
  return withExtension ? FromRkString(split.GetFileNameAndExt()) : FromRkString(split.GetFileName());
}

CString GetDirectoryFromPath(LPCWSTR path) {
  return FromRkString(RkOSAL::RkPath(CString(path).GetString()).GetRootAndDir());
}

CString GetExtensionFromPath(LPCWSTR path) { return FromRkString(RkOSAL::RkPath(CString(path).GetString()).GetExt()); }
