// The code pages the base library's strings convert between: Windows code-page numbers as the system's conversion
// functions take them, plus the library's own 7-bit ASCII page.
#pragma once

namespace RkOSAL {

enum RkCodepages : int {
  eCodepageAnsi = 0,
  eCodepageOem = 1,
  eCodepageDos437 = 437,
  eCodepageDos850 = 850,
  eCodepageDos852 = 852,
  eCodepageDos866 = 866,
  eCodepageThai = 874,
  eCodepageShiftJis = 932,
  eCodepageGb2312 = 936,
  eCodepageKorean = 949,
  eCodepageBig5 = 950,
  eCodepageWindows1250 = 1250,
  eCodepageWindows1251 = 1251,
  eCodepageWindows1252 = 1252,
  eCodepageWindows1253 = 1253,
  eCodepageWindows1254 = 1254,
  eCodepageWindows1255 = 1255,
  eCodepageWindows1256 = 1256,
  eCodepageWindows1257 = 1257,
  eCodepageWindows1258 = 1258,
  eCodepageUsAscii = 20127,
  eCodepageKoi8R = 20866,
  eCodepageIso8859_1 = 28591,
  eCodepageIso8859_2 = 28592,
  eCodepageIso8859_15 = 28605,
  eCodepageUtf7 = 65000,
  eCodepageUtf8 = 65001,
  // Converted by the library itself: every character from 128 upwards becomes "?".
  eCodepageAscii7 = 65002,
};

static_assert(sizeof(RkCodepages) == 4);

}  // namespace RkOSAL
