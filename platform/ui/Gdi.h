// The drawing objects windows refer to: fonts, bitmaps and icons as handles to records of the process, with their
// descriptions read back through GetObjectW. Nothing is drawn; a bitmap keeps its size and bits, a font its
// LOGFONT, an icon its size.
#pragma once

#include <vector>

#include "platform/types/BaseTypes.h"
#include "platform/ui/WindowTypes.h"

// Any drawing object, as the calls that take every kind of them see it.
typedef void* HGDIOBJ;
struct HBITMAP__;
typedef HBITMAP__* HBITMAP;
struct HFONT__;
typedef HFONT__* HFONT;

#define LF_FACESIZE 32

struct LOGFONTW {
  LONG lfHeight;
  LONG lfWidth;
  LONG lfEscapement;
  LONG lfOrientation;
  LONG lfWeight;
  BYTE lfItalic;
  BYTE lfUnderline;
  BYTE lfStrikeOut;
  BYTE lfCharSet;
  BYTE lfOutPrecision;
  BYTE lfClipPrecision;
  BYTE lfQuality;
  BYTE lfPitchAndFamily;
  WCHAR lfFaceName[LF_FACESIZE];
};
typedef LOGFONTW* LPLOGFONTW;
typedef const LOGFONTW* LPCLOGFONTW;

struct BITMAP {
  LONG bmType;
  LONG bmWidth;
  LONG bmHeight;
  LONG bmWidthBytes;
  WORD bmPlanes;
  WORD bmBitsPixel;
  LPVOID bmBits;
};

// A font with the description; null when it is null.
HFONT CreateFontIndirectW(const LOGFONTW* description);
// Copies the object's description (LOGFONTW of a font, BITMAP of a bitmap) into buffer, at most size bytes; the
// number of bytes copied, or 0 for an unknown handle or a null buffer too small for the record. A null buffer
// answers the record's size.
int GetObjectW(HGDIOBJ object, int size, LPVOID buffer);
// Frees the object; FALSE for an unknown handle. A shared image stays.
BOOL DeleteObject(HGDIOBJ object);
// Frees the icon; FALSE with ERROR_INVALID_HANDLE for an unknown one. A shared icon stays.
BOOL DestroyIcon(HICON icon);

namespace platform {

// A bitmap of the size and colour depth with its bits (bottom-up rows, each padded to 4 bytes, as a DIB keeps them).
HBITMAP MakeBitmap(LONG width, LONG height, WORD bitsPerPixel, std::vector<BYTE> bits);
// An icon of the size.
HICON MakeIcon(LONG width, LONG height);
// Makes the bitmap or icon one that lives as long as the process: DeleteObject and DestroyIcon leave it.
void KeepShared(HANDLE image);
// The icon's size; false for an unknown icon.
bool IconSize(HICON icon, SIZE* size);
// The bitmap's bits; empty for an unknown bitmap.
std::vector<BYTE> BitmapBits(HBITMAP bitmap);

}  // namespace platform
