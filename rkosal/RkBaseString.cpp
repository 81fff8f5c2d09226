#include "rkosal/RkBaseString.h"

namespace RkOSAL {

RkBaseString::RkBaseString() = default;

RkBaseString::RkBaseString(const RkBaseString&) {}

RkBaseString& RkBaseString::operator=(const RkBaseString&) { return *this; }

RkBaseString::~RkBaseString() = default;

bool RkBaseString::IsEmpty() const { return GetLength() < 1; }

}  // namespace RkOSAL
