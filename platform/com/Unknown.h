// The root of every COM-style interface, shared with the host through the public header, and the error codes its
// callers test.
#pragma once

#include "orvekqsa/Unknown.h"
#include "platform/types/BaseTypes.h"
#include "platform/types/ErrorCodes.h"
