// The class library's iteration position: an opaque pointer into a list or map, null past the last element.
#pragma once

struct __POSITION {};
typedef __POSITION* POSITION;
