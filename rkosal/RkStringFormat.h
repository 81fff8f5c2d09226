// The library's own typed front of RkString formatting: every argument is formatted by its real type (an RkString as
// its text), where the exported C-variadic Format reads each argument as its conversion asks.
#pragma once

#include <cstddef>

#include "platform/types/WinFormat.h"
#include "rkosal/RkString.h"

namespace RkOSAL {

// Sizes the block of target by the estimate of the format over args, then formats into it, as Format does.
void FormatFromArgs(RkString& target, const WCHAR* format, const winfmt::FormatArg* args, size_t count);
// The same with the string resource formatId as the format.
void FormatFromArgs(RkString& target, unsigned int formatId, const winfmt::FormatArg* args, size_t count);

// Lets an RkString be an argument of the typed formatter (as a wide string).
inline winfmt::FormatArg ToFormatArg(const RkString& text) { return winfmt::ToFormatArg(text.c_str()); }

template <class... A>
void FormatTyped(RkString& target, const WCHAR* format, const A&... args) {
  using winfmt::ToFormatArg;
  const winfmt::FormatArg list[] = {ToFormatArg(args)...};
  FormatFromArgs(target, format, list, sizeof...(A));
}

template <class... A>
void FormatTyped(RkString& target, unsigned int formatId, const A&... args) {
  using winfmt::ToFormatArg;
  const winfmt::FormatArg list[] = {ToFormatArg(args)...};
  FormatFromArgs(target, formatId, list, sizeof...(A));
}

}  // namespace RkOSAL
