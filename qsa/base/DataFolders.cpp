#include "qsa/base/DataFolders.h"

#include "qsa/base/FileHelpers.h"
#include "qsa/base/VersionInfo.h"

CString GetCommonDataFolder(BOOL create) {
  CString folder = GetSpecialFolderPath(RkOSAL::RkPath::eCommonAppData);
  AppendMissingBackslash(folder);
  const CString sub(MAKEINTRESOURCEW(kCommonDataFolderStringId));
  CString result = folder + sub;
  if (!DirectoryExists(result) && create) result = CreateSubDirectory(folder, sub);
  return result;
}

CString GetCompanyDataFolder(BOOL common) {
  CString folder = GetSpecialFolderPath(common ? RkOSAL::RkPath::eCommonAppData : RkOSAL::RkPath::eAppData);
  AppendMissingBackslash(folder);
  folder += kMakerFolderName;
  AppendMissingBackslash(folder);
  return folder;
}

CString GetProductDataFolder(LPCWSTR productName, BOOL common, BOOL create) {
  CString name(productName);
  if (name.IsEmpty()) {
    name = GetProductName(CString());
    name.Replace(u" ", u"_");
  }
  name.Replace(kProductPrefix, u"");
  CString result = GetCompanyDataFolder(common) + name;
  AppendMissingBackslash(result);
  if (!DirectoryExists(result) && create) CreateDirectoryPath(result);
  return result;
}
