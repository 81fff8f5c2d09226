// The address checks of the service directory: which addresses may be followed or handed out, and where an
// account's credentials may go.
#pragma once

#include "platform/mfc/CString.h"
#include "platform/types/BaseTypes.h"

// An http or https address with a server.
BOOL IsWebAddress(const CString& address);
// An https address with a server.
BOOL IsHttpsAddress(const CString& address);
// Both are https addresses of one server and port.
BOOL IsSameHttpsHost(const CString& first, const CString& second);
