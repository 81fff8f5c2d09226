// Local copies of the collected files that the album service's pages show as thumbnails.
#include "qsa/core/RkQsa.h"

void CRkQsa::CB_WriteFilesToTemp(const _TCBUploadRestrict&) { ThrowError(nullptr, __LINE__, E_NOTIMPL); }
