// The folders the component keeps its data in, below the user's or the all-users application-data folder: the
// maker's common data folder Orvek\Common\, the company data folder Orvek\ and the per-product data folder
// Orvek\<product>\. Every result ends in "\".
#pragma once

#include "platform/mfc/CString.h"
#include "platform/types/BaseTypes.h"

// The maker's folder name directly below an application-data folder.
inline constexpr const WCHAR* kMakerFolderName = u"Orvek";
// The component's string resource holding the common data folder below the all-users application-data folder.
inline constexpr UINT kCommonDataFolderStringId = 110;
// Taken out of every product folder name (exact case).
inline constexpr const WCHAR* kProductPrefix = u"ORVEK_";

// All-users application data + string 110; with create set, a missing folder is created, and the result is empty
// when that fails.
CString GetCommonDataFolder(BOOL create);
// The user's (or with common set the all-users) application-data folder + Orvek\; never created.
CString GetCompanyDataFolder(BOOL common);
// The company data folder + the product folder name: productName (text or string-resource id), or when it is
// empty the host program's product name with blanks turned into "_"; every "ORVEK_" removed. With create set a
// missing folder is created; the path is returned whether or not that worked.
CString GetProductDataFolder(LPCWSTR productName, BOOL common, BOOL create);
