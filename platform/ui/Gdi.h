// The drawing objects windows refer to: bitmaps and fonts as handles to shared records, with their descriptions
// read back through GetObjectW. Nothing is drawn; a bitmap keeps its size and bits, a font its LOGFONT.
#pragma once

#include "platform/types/BaseTypes.h"
#include "platform/ui/WindowTypes.h"

struct HGDIOBJ__;
typedef HGDIOBJ__* HGDIOBJ;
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
// Frees the object; FALSE for an unknown handle.
BOOL DeleteObject(HGDIOBJ object);
