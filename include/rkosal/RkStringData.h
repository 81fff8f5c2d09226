// The header in front of the characters of an RkString block: reference count, length and capacity.
#pragma once

#include <cstddef>

#include "orvekqsa/BaseTypes.h"

namespace RkOSAL {

struct RkStringData {
  // Number of strings sharing the block; -1 for a locked block and for the shared empty block.
  LONG refs;
  // Characters in use, without the terminating NUL.
  int length;
  // Capacity in characters, without the terminating NUL.
  int allocLength;

  // allocLength + 1 code units follow the header directly.
  WCHAR* data() { return reinterpret_cast<WCHAR*>(this + 1); }
};

static_assert(sizeof(RkStringData) == 12 && alignof(RkStringData) == 4,
              "the block header is part of the exported layout");
static_assert(offsetof(RkStringData, refs) == 0 && offsetof(RkStringData, length) == 4 &&
              offsetof(RkStringData, allocLength) == 8);

}  // namespace RkOSAL
