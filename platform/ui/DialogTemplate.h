// Dialog templates: the binary layouts a dialog is made from (the classic DLGTEMPLATE and the extended layout with
// help ids and a full font record), read into one record with bounds checks.
#pragma once

#include <string>
#include <vector>

#include "platform/ui/WindowTypes.h"

// Dialog styles (the low word of a dialog template's style).
#define DS_ABSALIGN 0x0001u
#define DS_SYSMODAL 0x0002u
#define DS_3DLOOK 0x0004u
#define DS_FIXEDSYS 0x0008u
#define DS_NOFAILCREATE 0x0010u
#define DS_LOCALEDIT 0x0020u
#define DS_SETFONT 0x0040u
#define DS_MODALFRAME 0x0080u
#define DS_NOIDLEMSG 0x0100u
#define DS_SETFOREGROUND 0x0200u
#define DS_CONTROL 0x0400u
#define DS_CENTER 0x0800u
#define DS_CENTERMOUSE 0x1000u
#define DS_CONTEXTHELP 0x2000u
// Places and sizes are pixels, not dialog units; the layer honours it as Windows CE does.
#define DS_USEPIXELS 0x8000u
#define DS_SHELLFONT (DS_SETFONT | DS_FIXEDSYS)

#pragma pack(push, 2)
// The head of a classic template; the menu, class, title and font follow it, then the items, each on a DWORD
// boundary.
struct DLGTEMPLATE {
  DWORD style;
  DWORD dwExtendedStyle;
  WORD cdit;
  short x;
  short y;
  short cx;
  short cy;
};
// The head of one control of a classic template; class, title and creation data follow it.
struct DLGITEMTEMPLATE {
  DWORD style;
  DWORD dwExtendedStyle;
  short x;
  short y;
  short cx;
  short cy;
  WORD id;
};
#pragma pack(pop)
typedef const DLGTEMPLATE* LPCDLGTEMPLATEW;
typedef DLGTEMPLATE* LPDLGTEMPLATEW;

namespace platform {

// The most bytes a template is read from when its size is not known (a template handed over by pointer).
constexpr size_t kMaxDialogTemplateBytes = 65536;

// A class, menu or text of a template: an ordinal (0xFFFF and a number) or a string.
struct TemplateName {
  bool isOrdinal = false;
  WORD ordinal = 0;
  std::u16string text;
};

struct DialogItemTemplate {
  DWORD helpId = 0;
  DWORD style = 0;
  DWORD exStyle = 0;
  short x = 0;
  short y = 0;
  short cx = 0;
  short cy = 0;
  DWORD id = 0;
  TemplateName windowClass;
  TemplateName title;
  std::vector<BYTE> creationData;
};

struct DialogTemplate {
  bool extended = false;
  DWORD helpId = 0;
  DWORD style = 0;
  DWORD exStyle = 0;
  short x = 0;
  short y = 0;
  short cx = 0;
  short cy = 0;
  TemplateName menu;
  TemplateName windowClass;
  std::u16string title;
  // Present with DS_SETFONT (or DS_SHELLFONT).
  WORD pointSize = 0;
  WORD weight = 0;
  BYTE italic = 0;
  BYTE charset = 0;
  std::u16string typeface;
  std::vector<DialogItemTemplate> items;
};

// Reads a classic or extended template of at most size bytes. False (*out untouched) when it is cut short,
// names a string that is not terminated inside it, or is an extended template of another version.
bool ParseDialogTemplate(const void* data, size_t size, DialogTemplate* out);

// The window class name of a predefined control ordinal (0x80 BUTTON ... 0x85 COMBOBOX); null for others.
LPCWSTR PredefinedControlClass(WORD ordinal);

}  // namespace platform
