/*
 * Implements the window procedures of the button, static and edit classes and registers them
 * together with the dialog class. Each control keeps its state in its window's extra bytes, so the
 * procedures need no globals and work from the handle alone. Messages read or change those bytes,
 * and a click or an accepted character then goes to the parent as WM_COMMAND.
 * RegisterDialogClasses must run before a window of these classes is created. The two dialog
 * helpers reach a button's state only through BM_GETCHECK and BM_SETCHECK.
 */
#include "platform/ui/Controls.h"

#include <mutex>
#include <string>

#include "platform/ui/DialogProcedure.h"
#include "platform/ui/Images.h"
#include "platform/ui/KeyState.h"
#include "platform/ui/MessageSend.h"
#include "platform/ui/ProgressBar.h"
#include "platform/ui/Trackbar.h"
#include "platform/ui/WindowClass.h"
#include "platform/ui/WindowLong.h"
#include "platform/ui/WindowMessages.h"
#include "platform/ui/WindowProcedure.h"
#include "platform/ui/WindowState.h"
#include "platform/ui/WindowStyles.h"
#include "platform/ui/WindowText.h"
#include "platform/ui/WindowTree.h"

namespace {

// Where a control keeps its one value in its extra bytes: a button's check state, an edit control's limit, a
// static's image (and, behind it, the image's type).
constexpr int kValueOffset = 0;
constexpr int kControlExtraBytes = sizeof(LONG_PTR);
// The type sits right behind the image: with an 8-byte LONG_PTR the image takes bytes 0 to 7 and
// the type bytes 8 to 15, so a static needs 16 extra bytes.
constexpr int kImageTypeOffset = sizeof(LONG_PTR);
constexpr int kStaticExtraBytes = 2 * sizeof(LONG_PTR);

DWORD StyleOf(HWND window) { return static_cast<DWORD>(GetWindowLongPtrW(window, GWL_STYLE)); }

// Sends rather than posts, so the parent has handled the notification before the control's own
// message returns.
void NotifyParent(HWND control, int code) {
  SendMessageW(GetParent(control), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(control), code),
               reinterpret_cast<LPARAM>(control));
}

// The state a click leaves an automatic box or radio button in; other buttons keep theirs.
LONG_PTR CheckAfterClick(DWORD kind, LONG_PTR check) {
  switch (kind) {
    case BS_AUTOCHECKBOX:
      // An indeterminate box becomes checked too, since only BST_CHECKED turns off.
      return check == BST_CHECKED ? BST_UNCHECKED : BST_CHECKED;
    case BS_AUTO3STATE:
      // Cycles unchecked 0, checked 1, indeterminate 2 and back again: (2 + 1) % 3 is 0.
      return (check + 1) % 3;
    case BS_AUTORADIOBUTTON:
      return BST_CHECKED;
    default:
      return check;
  }
}

LRESULT CALLBACK ButtonProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  // The masked kind is one value, not a set of flags, so it is compared whole: 0x0003 is an
  // automatic check box, not a default push button combined with a check box.
  const DWORD kind = StyleOf(window) & BS_TYPEMASK;
  switch (message) {
    case BM_GETCHECK:
      return GetWindowLongPtrW(window, kValueOffset);
    case BM_SETCHECK:
      SetWindowLongPtrW(window, kValueOffset, static_cast<LONG_PTR>(wParam));
      return 0;
    case BM_CLICK:
      if (!IsWindowEnabled(window)) return 0;
      // The new state is stored before the parent hears of the click, so a handler that asks
      // BM_GETCHECK gets the state after it.
      SetWindowLongPtrW(window, kValueOffset, CheckAfterClick(kind, GetWindowLongPtrW(window, kValueOffset)));
      NotifyParent(window, BN_CLICKED);
      return 0;
    case WM_GETDLGCODE:
      // CreateControls finds a template's default button by this answer.
      if (kind == BS_DEFPUSHBUTTON) return DLGC_BUTTON | DLGC_DEFPUSHBUTTON;
      if (kind == BS_PUSHBUTTON) return DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON;
      return (kind == BS_RADIOBUTTON || kind == BS_AUTORADIOBUTTON) ? DLGC_BUTTON | DLGC_RADIOBUTTON : DLGC_BUTTON;
    default:
      return DefWindowProcW(window, message, wParam, lParam);
  }
}

// Shows the image; answers the one shown before when it was of the same type.
LRESULT SetImage(HWND window, WPARAM type, LPARAM image) {
  // The old type has to be read before it is overwritten below. Replacing an image by one of
  // another type answers 0, so the caller does not take the old handle for one of the new type.
  const bool sameType = GetWindowLongPtrW(window, kImageTypeOffset) == static_cast<LONG_PTR>(type);
  const LONG_PTR old = SetWindowLongPtrW(window, kValueOffset, image);
  SetWindowLongPtrW(window, kImageTypeOffset, static_cast<LONG_PTR>(type));
  return sameType ? old : 0;
}

LRESULT GetImage(HWND window, WPARAM type) {
  const bool sameType = GetWindowLongPtrW(window, kImageTypeOffset) == static_cast<LONG_PTR>(type);
  return sameType ? GetWindowLongPtrW(window, kValueOffset) : 0;
}

LRESULT CALLBACK StaticProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_GETDLGCODE:
      return DLGC_STATIC;
    case STM_SETIMAGE:
      return SetImage(window, wParam, lParam);
    case STM_GETIMAGE:
      return GetImage(window, wParam);
    case STM_SETICON:
      return SetImage(window, IMAGE_ICON, static_cast<LPARAM>(wParam));
    case STM_GETICON:
      return GetImage(window, IMAGE_ICON);
    default:
      return DefWindowProcW(window, message, wParam, lParam);
  }
}

// A slot of 0 or less counts as no limit set and gives the default.
UINT EditLimit(HWND window) {
  const LONG_PTR limit = GetWindowLongPtrW(window, kValueOffset);
  return limit > 0 ? static_cast<UINT>(limit) : platform::kDefaultEditLimit;
}

// Typing at the end of the text: Backspace takes the last character away, a printable character is added within
// the limit (digits only with ES_NUMBER). True when the text changed.
bool Type(HWND window, WCHAR typed) {
  const DWORD style = StyleOf(window);
  if (style & ES_READONLY) return false;
  std::u16string text = platform::WindowTextOf(window);
  if (typed == VK_BACK) {
    if (text.empty()) return false;
    text.pop_back();
  } else {
    // Characters below the space and DEL are dropped, so Enter and Tab add nothing, in a multiline
    // control as well.
    const bool printable = typed >= 0x20 && typed != 0x7F;
    // The size is tested before the append: with a limit of 3, a text of 2 characters takes one
    // more and a text of 3 takes none. A longer text that was set from outside can still be
    // shortened with Backspace.
    if (!printable || text.size() >= EditLimit(window)) return false;
    if ((style & ES_NUMBER) && (typed < u'0' || typed > u'9')) return false;
    text.push_back(typed);
  }
  SetWindowTextW(window, text.c_str());
  return true;
}

LRESULT CALLBACK EditProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case EM_SETLIMITTEXT:
      SetWindowLongPtrW(window, kValueOffset, static_cast<LONG_PTR>(wParam));
      return 0;
    case EM_GETLIMITTEXT:
      return EditLimit(window);
    case WM_CHAR:
      if (Type(window, static_cast<WCHAR>(wParam))) NotifyParent(window, EN_CHANGE);
      return 0;
    case WM_GETDLGCODE: {
      const DWORD style = StyleOf(window);
      // Both styles are needed. DLGC_WANTALLKEYS makes IsDialogMessageW leave Enter and Escape to
      // this control instead of turning them into button presses.
      const bool wantsReturn = (style & ES_MULTILINE) && (style & ES_WANTRETURN);
      return DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS | (wantsReturn ? DLGC_WANTALLKEYS : 0);
    }
    default:
      return DefWindowProcW(window, message, wParam, lParam);
  }
}

void Register(LPCWSTR name, WNDPROC procedure, int extraBytes) {
  WNDCLASSW windowClass{};
  // A global class is found by modules that create the control with their own instance handle.
  windowClass.style = CS_GLOBALCLASS;
  windowClass.lpfnWndProc = procedure;
  windowClass.cbWndExtra = extraBytes;
  windowClass.lpszClassName = name;
  RegisterClassW(&windowClass);
}

}  // namespace

UINT IsDlgButtonChecked(HWND dialog, int id) {
  HWND button = GetDlgItem(dialog, id);
  // The 0 for a missing button equals BST_UNCHECKED, so the result alone does not tell the two
  // apart.
  return button ? static_cast<UINT>(SendMessageW(button, BM_GETCHECK, 0, 0)) : 0;
}

BOOL CheckDlgButton(HWND dialog, int id, UINT check) {
  HWND button = GetDlgItem(dialog, id);
  if (button == nullptr) return FALSE;
  SendMessageW(button, BM_SETCHECK, check, 0);
  return TRUE;
}

namespace platform {

void RegisterDialogClasses() {
  // Threads that arrive during the first call wait until the four classes below are registered.
  // The trackbar and progress bar calls stand outside this guard and are made on each call.
  static std::once_flag once;
  std::call_once(once, [] {
    Register(u"#32770", DefDlgProcW, DLGWINDOWEXTRA);
    Register(u"Button", ButtonProc, kControlExtraBytes);
    Register(u"Static", StaticProc, kStaticExtraBytes);
    Register(u"Edit", EditProc, kControlExtraBytes);
  });
  RegisterTrackbarClass();
  RegisterProgressBarClass();
}

}  // namespace platform
