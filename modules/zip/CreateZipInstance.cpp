// The library's one export: a new zip object for each caller.
#include <new>

#include "RkZipObject.h"

extern "C" __attribute__((visibility("default"))) IRkZip* CreateZipInstance() {
  return new (std::nothrow) rkzip::RkZipObject;
}
