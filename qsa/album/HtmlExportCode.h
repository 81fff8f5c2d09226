// The HTML code that embeds an album in another site, as the service sends it: Base64 of 8-bit text in the ANSI
// code page.
#pragma once

#include "platform/mfc/CString.h"
#include "platform/types/BaseTypes.h"
#include "platform/types/ErrorCodes.h"

// The decoded text; E_FAIL, and text left as it was, for an empty code or one that cannot be decoded.
HRESULT DecodeHtmlExportCode(const CString& code, CString& text);
