// The abstract base of the code-page strings RkAString and RkWString: a virtual length and the emptiness test on it.
#pragma once

#include "rkosal/RkOsalExport.h"

namespace RkOSAL {

class RKOSAL_API RkBaseString {
 public:
  RkBaseString();
  RkBaseString(const RkBaseString& other);
  RkBaseString& operator=(const RkBaseString& other);
  virtual ~RkBaseString();

  // Characters of the text; 0 when there is none.
  virtual int GetLength() const = 0;
  bool IsEmpty() const;
};

// A virtual table pointer and nothing else.
static_assert(sizeof(RkBaseString) == sizeof(void*));

}  // namespace RkOSAL
