// The text the host shows beside a media transfer's progress: the file, the bytes done and in all, and the time
// left, from the HTTP client's transfer status.
#pragma once

#include "platform/mfc/CString.h"
#include "qsa/transport/TransferStatus.h"

// The string-table texts: the transfer line and the line shown around it.
inline constexpr UINT IDS_TRANSFER_LINE = 98;
inline constexpr UINT IDS_TRANSFER_TITLE = 97;

CString FormatTransferProgressText(const TTransferStatus& status);
