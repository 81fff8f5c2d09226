/*
 * Routes the messages of a dialog. DefDlgProcW offers each one to the dialog procedure stored in
 * DWLP_DLGPROC and falls back to DefaultHandling when that declines. IsDialogMessageW works
 * earlier, in the message loop, where it turns Enter and Escape into button commands and
 * dispatches the rest. The default button's id lives in the dialog's DialogStates entry, which the
 * default handling of WM_NCDESTROY removes.
 */
#include "platform/ui/DialogProcedure.h"

#include "platform/ui/Controls.h"
#include "platform/ui/DialogState.h"
#include "platform/ui/KeyState.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/MessageLoop.h"
#include "platform/ui/MessagePost.h"
#include "platform/ui/MessageSend.h"
#include "platform/ui/Window.h"
#include "platform/ui/WindowLong.h"
#include "platform/ui/WindowMessages.h"
#include "platform/ui/WindowProcedure.h"
#include "platform/ui/WindowState.h"
#include "platform/ui/WindowTree.h"

namespace {

using platform::DialogState;
using platform::DialogStates;

// The messages whose answer is the dialog procedure's own return value, not DWLP_MSGRESULT.
bool AnswersDirectly(UINT message) {
  switch (message) {
    case WM_INITDIALOG:
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORSTATIC:
      return true;
    default:
      return false;
  }
}

// A disabled Cancel button blocks closing, while a dialog without one still gets the command, with
// a null control. The command is posted, so it runs after WM_CLOSE has returned.
void CloseAsCancel(HWND dialog) {
  HWND cancel = GetDlgItem(dialog, IDCANCEL);
  if (cancel != nullptr && !IsWindowEnabled(cancel)) return;
  PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), reinterpret_cast<LPARAM>(cancel));
}

LRESULT DefaultHandling(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_CLOSE:
      CloseAsCancel(dialog);
      return 0;
    case DM_GETDEFID: {
      const std::optional<DialogState> state = DialogStates::Instance().Get(dialog);
      // The plain 0 lacks DC_HASDEFID in its high word, which sends DefaultId to IDOK.
      return state && state->defaultId != 0 ? MAKELONG(state->defaultId, DC_HASDEFID) : 0;
    }
    case DM_SETDEFID:
      DialogStates::Instance().Update(dialog, [&](DialogState& s) { s.defaultId = static_cast<WORD>(wParam); });
      return TRUE;
    case WM_NCDESTROY:
      DialogStates::Instance().Remove(dialog);
      return DefWindowProcW(dialog, message, wParam, lParam);
    default:
      return DefWindowProcW(dialog, message, wParam, lParam);
  }
}

// The id Enter presses: the default button's, else IDOK.
int DefaultId(HWND dialog) {
  // Asked by message instead of read from the state, so that a dialog procedure can give its own
  // answer.
  const LRESULT answer = SendMessageW(dialog, DM_GETDEFID, 0, 0);
  return HIWORD(answer) == DC_HASDEFID ? LOWORD(answer) : IDOK;
}

void PressButton(HWND dialog, int id) {
  HWND control = GetDlgItem(dialog, id);
  if (control != nullptr && !IsWindowEnabled(control)) return;
  SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(control));
}

bool WantsKey(const MSG& message) {
  if (message.hwnd == nullptr) return false;
  // The control sees a copy, so it cannot alter the message that is still to be handled.
  MSG copy = message;
  const LRESULT code = SendMessageW(message.hwnd, WM_GETDLGCODE, message.wParam, reinterpret_cast<LPARAM>(&copy));
  return (code & DLGC_WANTALLKEYS) != 0;
}

}  // namespace

LRESULT CALLBACK DefDlgProcW(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  const auto procedure = reinterpret_cast<DLGPROC>(GetWindowLongPtrW(dialog, DWLP_DLGPROC));
  if (procedure != nullptr) {
    // Cleared so that a procedure which handles the message without setting a result answers 0 and
    // not what an earlier message left.
    SetWindowLongPtrW(dialog, DWLP_MSGRESULT, 0);
    const INT_PTR handled = procedure(dialog, message, wParam, lParam);
    if (handled) {
      if (AnswersDirectly(message)) return handled;
      // The procedure may have destroyed the dialog, and its extra bytes can then no longer be
      // read.
      return IsWindow(dialog) ? GetWindowLongPtrW(dialog, DWLP_MSGRESULT) : 0;
    }
    if (!IsWindow(dialog)) return 0;
  }
  return DefaultHandling(dialog, message, wParam, lParam);
}

BOOL IsDialogMessageW(HWND dialog, LPMSG message) {
  if (message == nullptr || !IsWindow(dialog)) return FALSE;
  if (message->hwnd != dialog && !IsChild(dialog, message->hwnd)) return FALSE;
  if (message->message == WM_KEYDOWN && !WantsKey(*message)) {
    if (message->wParam == VK_RETURN) {
      PressButton(dialog, DefaultId(dialog));
      // The key counts as handled even when the button is disabled and no command was sent.
      return TRUE;
    }
    if (message->wParam == VK_ESCAPE) {
      PressButton(dialog, IDCANCEL);
      return TRUE;
    }
  }
  // All other messages for the dialog and its children are dispatched here, so a caller that gets
  // TRUE must not dispatch them again.
  TranslateMessage(message);
  DispatchMessageW(message);
  return TRUE;
}
