// The predefined control classes dialogs are made of: BUTTON, STATIC and EDIT. They are plain headless windows that
// keep their text in the window table; a button reports clicks to its parent and keeps its check state.
#pragma once

#include "platform/ui/WindowTypes.h"

// Button styles (the low four bits are the kind) and messages.
#define BS_PUSHBUTTON 0x0000u
#define BS_DEFPUSHBUTTON 0x0001u
#define BS_CHECKBOX 0x0002u
#define BS_AUTOCHECKBOX 0x0003u
#define BS_RADIOBUTTON 0x0004u
#define BS_3STATE 0x0005u
#define BS_AUTO3STATE 0x0006u
#define BS_GROUPBOX 0x0007u
#define BS_AUTORADIOBUTTON 0x0009u
#define BS_TYPEMASK 0x000Fu
#define BM_GETCHECK 0x00F0u
#define BM_SETCHECK 0x00F1u
#define BM_CLICK 0x00F5u
#define BST_UNCHECKED 0x0000u
#define BST_CHECKED 0x0001u
#define BST_INDETERMINATE 0x0002u
// Notification codes in the high word of WM_COMMAND's wParam.
#define BN_CLICKED 0
#define BN_DOUBLECLICKED 5

// Static styles.
#define SS_LEFT 0x0000u
#define SS_CENTER 0x0001u
#define SS_RIGHT 0x0002u
#define SS_ICON 0x0003u
#define SS_BITMAP 0x000Eu
#define SS_NOTIFY 0x0100u
// The image a static shows: wParam IMAGE_BITMAP or IMAGE_ICON (platform/ui/Images.h), lParam the image; each
// answers the image shown before, of the type asked, or null. The static does not own the image.
#define STM_SETICON 0x0170u
#define STM_GETICON 0x0171u
#define STM_SETIMAGE 0x0172u
#define STM_GETIMAGE 0x0173u

// Edit styles and messages.
#define ES_LEFT 0x0000u
#define ES_MULTILINE 0x0004u
#define ES_PASSWORD 0x0020u
#define ES_AUTOHSCROLL 0x0080u
#define ES_READONLY 0x0800u
#define ES_WANTRETURN 0x1000u
#define ES_NUMBER 0x2000u
#define EM_GETLIMITTEXT 0x00D5u
#define EM_SETLIMITTEXT 0x00C5u
#define EM_LIMITTEXT EM_SETLIMITTEXT
// Sent to the parent in WM_COMMAND when typing (WM_CHAR) changed the text.
#define EN_CHANGE 0x0300

// What a control asks of the dialog's keyboard handling (WM_GETDLGCODE answers).
#define WM_GETDLGCODE 0x0087u
#define DLGC_WANTARROWS 0x0001u
#define DLGC_WANTTAB 0x0002u
#define DLGC_WANTALLKEYS 0x0004u
#define DLGC_WANTMESSAGE 0x0004u
#define DLGC_HASSETSEL 0x0008u
#define DLGC_DEFPUSHBUTTON 0x0010u
#define DLGC_UNDEFPUSHBUTTON 0x0020u
#define DLGC_RADIOBUTTON 0x0040u
#define DLGC_WANTCHARS 0x0080u
#define DLGC_STATIC 0x0100u
#define DLGC_BUTTON 0x2000u

// The check state of a dialog's button (BM_GETCHECK): BST_UNCHECKED, BST_CHECKED or BST_INDETERMINATE; 0 when
// the dialog has no such button.
UINT IsDlgButtonChecked(HWND dialog, int id);
// Sets it with BM_SETCHECK; FALSE with ERROR_CONTROL_ID_NOT_FOUND when there is no such button.
BOOL CheckDlgButton(HWND dialog, int id, UINT check);

namespace platform {

// The most characters typing puts into an edit control when no limit was set (EM_SETLIMITTEXT 0 restores it).
// Texts set with WM_SETTEXT are not limited, as on Windows.
constexpr UINT kDefaultEditLimit = 30000;

// Registers the dialog class "#32770", the BUTTON, STATIC and EDIT classes, the trackbar and the progress bar once
// for the process.
// Dialog creation does it; a caller that makes such controls without a dialog calls it first.
void RegisterDialogClasses();

}  // namespace platform
