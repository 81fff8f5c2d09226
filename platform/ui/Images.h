// Bitmaps and icons loaded from a module's resources: an RT_BITMAP resource (a DIB without its file header) or an
// RT_GROUP_ICON directory with its RT_ICON pictures, of which the one nearest the asked size is chosen.
#pragma once

#include "platform/types/BaseTypes.h"
#include "platform/ui/Gdi.h"
#include "platform/ui/WindowTypes.h"

#define IMAGE_BITMAP 0
#define IMAGE_ICON 1

#define LR_DEFAULTCOLOR 0x00000000u
#define LR_MONOCHROME 0x00000001u
#define LR_LOADFROMFILE 0x00000010u
#define LR_LOADTRANSPARENT 0x00000020u
#define LR_DEFAULTSIZE 0x00000040u
#define LR_VGACOLOR 0x00000080u
#define LR_LOADMAP3DCOLORS 0x00001000u
#define LR_CREATEDIBSECTION 0x00002000u
#define LR_SHARED 0x00008000u

// The size LR_DEFAULTSIZE (and LoadIconW) chooses for an icon.
inline constexpr int kDefaultIconSize = 32;

// A null module is the component's own (as for FindResourceW). Size 0 is the size of the resource (with
// LR_DEFAULTSIZE, kDefaultIconSize for an icon). The colour flags are accepted and change nothing, since nothing is
// drawn. LR_SHARED answers the same handle for the same resource and size, which DestroyIcon and DeleteObject then
// leave alone. Null with the resource lookup's error (ERROR_RESOURCE_NAME_NOT_FOUND, ...), ERROR_INVALID_DATA for a
// damaged resource, ERROR_NOT_SUPPORTED for LR_LOADFROMFILE, ERROR_INVALID_PARAMETER for another type.
HANDLE LoadImageW(HINSTANCE module, LPCWSTR name, UINT type, int width, int height, UINT flags);
// LoadImageW(module, name, IMAGE_ICON, 0, 0, LR_DEFAULTSIZE | LR_SHARED).
HICON LoadIconW(HINSTANCE module, LPCWSTR name);
// LoadImageW(module, name, IMAGE_BITMAP, 0, 0, 0).
HBITMAP LoadBitmapW(HINSTANCE module, LPCWSTR name);
