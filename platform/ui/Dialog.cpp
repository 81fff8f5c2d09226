/*
 * Turns a dialog template into a window with its controls and, for the modal calls, runs the
 * message loop until the dialog ends. The public creators differ in where the template comes from
 * and whether they wait; they all meet in CreateFromTemplate once the template is parsed. The
 * shared DialogStates entry ties the parts together: creation adds it, EndDialog marks it,
 * RunModal watches it and MapDialogRect reads its unit mode. The entry is added before
 * WM_INITDIALOG is sent, so EndDialog already works inside that message.
 */
#include "platform/ui/Dialog.h"

#include <optional>
#include <string>

#include "platform/system/Resources.h"
#include "platform/types/ErrorCodes.h"
#include "platform/types/LastError.h"
#include "platform/ui/Controls.h"
#include "platform/ui/DialogState.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/MessageLoop.h"
#include "platform/ui/MessagePost.h"
#include "platform/ui/MessageSend.h"
#include "platform/ui/Window.h"
#include "platform/ui/WindowLong.h"
#include "platform/ui/WindowMessages.h"
#include "platform/ui/WindowPlacement.h"
#include "platform/ui/WindowState.h"
#include "platform/ui/WindowStyles.h"
#include "platform/ui/WindowTree.h"

namespace {

using platform::DialogItemTemplate;
using platform::DialogState;
using platform::DialogStates;
using platform::DialogTemplate;
using platform::TemplateName;

constexpr WCHAR kDialogClass[] = u"#32770";

HWND Fail(DWORD error) {
  SetLastError(error);
  return nullptr;
}

// value * numerator / denominator, rounded half away from zero.
LONG Scale(int value, int numerator, int denominator) {
  // The product is widened so that it cannot overflow an int. Division cuts toward zero, so half
  // is added or subtracted by sign: with 6 / 4, a value of 3 gives (18 + 2) / 4 = 5 and -3 gives
  // (-18 - 2) / 4 = -5.
  const long long product = static_cast<long long>(value) * numerator;
  const long long half = denominator / 2;
  return static_cast<LONG>(product >= 0 ? (product + half) / denominator : (product - half) / denominator);
}

RECT DialogUnitsToPixels(const RECT& units) {
  return RECT{Scale(units.left, platform::kDialogBaseUnitX, 4), Scale(units.top, platform::kDialogBaseUnitY, 8),
              Scale(units.right, platform::kDialogBaseUnitX, 4), Scale(units.bottom, platform::kDialogBaseUnitY, 8)};
}

RECT PlaceOf(bool pixels, short x, short y, short cx, short cy) {
  // Edges are converted rather than sizes, so controls that share an edge in units share it in
  // pixels. For x 1 and width 1 the edges 1 and 2 become 2 and 3, a width of 1 pixel, while the
  // width scaled alone would give 2.
  const RECT units{x, y, x + cx, y + cy};
  return pixels ? units : DialogUnitsToPixels(units);
}

// The result may point into name.text, so it is valid only while the template lives. An ordinal
// without a predefined class is passed on as a class atom.
LPCWSTR ClassOf(const TemplateName& name, LPCWSTR fallback) {
  if (name.isOrdinal) {
    LPCWSTR predefined = platform::PredefinedControlClass(name.ordinal);
    return predefined ? predefined : MAKEINTATOM(name.ordinal);
  }
  return name.text.empty() ? fallback : name.text.c_str();
}

// Makes the template's controls below the dialog. False (with the creation's last error) when one cannot be made
// and the template does not ask to go on; *focus is the first control that takes the focus.
bool CreateControls(HWND dialog, HINSTANCE instance, const DialogTemplate& t, WORD* defaultId, HWND* focus) {
  const bool pixels = (t.style & DS_USEPIXELS) != 0;
  for (const DialogItemTemplate& item : t.items) {
    const RECT place = PlaceOf(pixels, item.x, item.y, item.cx, item.cy);
    // The step through int sign-extends the id: a 32-bit 0xFFFFFFFF becomes -1 at pointer width
    // too.
    const auto id = static_cast<INT_PTR>(static_cast<int>(item.id));
    LPVOID creationData = item.creationData.empty() ? nullptr : const_cast<BYTE*>(item.creationData.data());
    // WS_CHILD is forced because only a child window takes the menu argument as its id. A title
    // given as an ordinal becomes an empty text.
    HWND control = CreateWindowExW(item.exStyle | WS_EX_NOPARENTNOTIFY, ClassOf(item.windowClass, nullptr),
                                   item.title.isOrdinal ? u"" : item.title.text.c_str(), item.style | WS_CHILD,
                                   place.left, place.top, place.right - place.left, place.bottom - place.top, dialog,
                                   reinterpret_cast<HMENU>(id), instance, creationData);
    if (control == nullptr) {
      if (t.style & DS_NOFAILCREATE) continue;
      return false;
    }
    // The control is asked instead of its style being read, so a control of another class can be
    // the default button as well. The first one in template order wins.
    if (*defaultId == 0 && (SendMessageW(control, WM_GETDLGCODE, 0, 0) & DLGC_DEFPUSHBUTTON)) {
      *defaultId = static_cast<WORD>(item.id);
    }
    if (*focus == nullptr && (item.style & WS_TABSTOP)) *focus = control;
  }
  return true;
}

RECT DialogPlace(const DialogTemplate& t, HWND parent) {
  RECT place = PlaceOf((t.style & DS_USEPIXELS) != 0, t.x, t.y, t.cx, t.cy);
  RECT owner{};
  // Only here is the place relative to the owner: (10, 20) under an owner at (100, 50) becomes
  // (110, 70). If the owner's rectangle cannot be read, the place stays as it is.
  if (!(t.style & WS_CHILD) && !(t.style & DS_ABSALIGN) && parent != nullptr &&
      GetWindowRect(GetAncestor(parent, GA_ROOT), &owner)) {
    place = RECT{place.left + owner.left, place.top + owner.top, place.right + owner.left, place.bottom + owner.top};
  }
  return place;
}

HWND CreateFromTemplate(HINSTANCE instance, const DialogTemplate& t, HWND parent, DLGPROC procedure, LPARAM initParam) {
  platform::RegisterDialogClasses();
  const RECT place = DialogPlace(t, parent);
  HWND dialog = CreateWindowExW(t.exStyle, ClassOf(t.windowClass, kDialogClass), t.title.c_str(), t.style & ~WS_VISIBLE,
                                place.left, place.top, place.right - place.left, place.bottom - place.top, parent,
                                nullptr, instance, nullptr);
  if (dialog == nullptr) return nullptr;
  DialogState state;
  state.pixels = (t.style & DS_USEPIXELS) != 0;
  DialogStates::Instance().Add(dialog, state);
  // The messages of the window's own creation have passed by now, so the dialog procedure does not
  // get them; it does get those sent while the controls are made.
  SetWindowLongPtrW(dialog, DWLP_DLGPROC, reinterpret_cast<LONG_PTR>(procedure));
  WORD defaultId = 0;
  HWND focus = nullptr;
  if (!CreateControls(dialog, instance, t, &defaultId, &focus)) {
    // The error is saved first, because DestroyWindow runs window procedures that may replace it.
    // Destroying the dialog also takes away the controls made so far.
    const DWORD error = GetLastError();
    DestroyWindow(dialog);
    return Fail(error);
  }
  // Stored before WM_INITDIALOG, so that a default the procedure sets there with DM_SETDEFID is
  // not overwritten.
  DialogStates::Instance().Update(dialog, [&](DialogState& s) { s.defaultId = defaultId ? defaultId : IDOK; });
  // Without a tab stop the first child stands in; a dialog without controls passes null.
  if (focus == nullptr) focus = GetWindow(dialog, GW_CHILD);
  SendMessageW(dialog, WM_INITDIALOG, reinterpret_cast<WPARAM>(focus), initParam);
  // The procedure may have destroyed the dialog during WM_INITDIALOG, and the caller must not get
  // a dead handle.
  if (!IsWindow(dialog)) return nullptr;
  const std::optional<DialogState> after = DialogStates::Instance().Get(dialog);
  // The state is read afresh because WM_INITDIALOG may have called EndDialog; showing the dialog
  // then would undo its hiding.
  if ((t.style & WS_VISIBLE) && after && !after->ended) ShowWindow(dialog, SW_SHOWNORMAL);
  return dialog;
}

HWND CreateIndirect(HINSTANCE instance, const void* data, size_t size, HWND parent, DLGPROC procedure,
                    LPARAM initParam) {
  DialogTemplate parsed;
  if (!platform::ParseDialogTemplate(data, size, &parsed)) return Fail(ERROR_INVALID_DATA);
  return CreateFromTemplate(instance, parsed, parent, procedure, initParam);
}

// The template resource's bytes; false with the resource lookup's last error.
bool FindTemplate(HINSTANCE instance, LPCWSTR name, const void** data, size_t* size) {
  HRSRC resource = FindResourceW(instance, name, RT_DIALOG);
  if (resource == nullptr) return false;
  HGLOBAL loaded = LoadResource(instance, resource);
  *data = loaded ? LockResource(loaded) : nullptr;
  *size = SizeofResource(instance, resource);
  return *data != nullptr;
}

HWND CreateNamed(HINSTANCE instance, LPCWSTR name, HWND parent, DLGPROC procedure, LPARAM initParam) {
  const void* data = nullptr;
  size_t size = 0;
  if (!FindTemplate(instance, name, &data, &size)) return nullptr;
  return CreateIndirect(instance, data, size, parent, procedure, initParam);
}

// The modal loop of DialogBox*.
INT_PTR RunModal(HWND dialog) {
  std::optional<DialogState> state = DialogStates::Instance().Get(dialog);
  if (state && !state->ended) ShowWindow(dialog, SW_SHOWNORMAL);
  INT_PTR result = -1;
  // Each round takes a new copy of the state, since the message just handled may have changed or
  // removed it. A missing state means the dialog is gone without a result to read, and the answer
  // stays -1.
  for (; state; state = DialogStates::Instance().Get(dialog)) {
    if (state->ended) {
      result = state->result;
      break;
    }
    MSG message{};
    // The null window lets through messages for all of the thread's windows, so the others keep
    // working while the dialog is up.
    const BOOL got = GetMessageW(&message, nullptr, 0, 0);
    if (got == -1) break;
    if (got == 0) {
      PostQuitMessage(static_cast<int>(message.wParam));
      break;
    }
    // IsDialogMessageW dispatches what it accepts, so only messages it refuses are dispatched
    // here; otherwise a message would arrive twice.
    if (!IsDialogMessageW(dialog, &message)) {
      TranslateMessage(&message);
      DispatchMessageW(&message);
    }
  }
  if (IsWindow(dialog)) DestroyWindow(dialog);
  return result;
}

// Keeps the owner of a modal dialog disabled from before the dialog is made until it is gone.
class DisabledOwner {
 public:
  // An owner that is already disabled is not remembered. With two modal dialogs over one owner,
  // the inner one therefore leaves it disabled and the outer one enables it at the end.
  explicit DisabledOwner(HWND owner) : owner_(owner != nullptr && IsWindowEnabled(owner) ? owner : nullptr) {
    if (owner_ != nullptr) EnableWindow(owner_, FALSE);
  }
  ~DisabledOwner() {
    if (owner_ != nullptr) EnableWindow(owner_, TRUE);
  }
  // A copy would enable the owner when it is destroyed, possibly while the dialog is still up.
  DisabledOwner(const DisabledOwner&) = delete;
  DisabledOwner& operator=(const DisabledOwner&) = delete;

 private:
  HWND owner_;
};

HWND OwnerOf(HWND window) { return window ? GetAncestor(window, GA_ROOT) : nullptr; }

}  // namespace

HWND CreateDialogParamW(HINSTANCE instance, LPCWSTR templateName, HWND parent, DLGPROC procedure, LPARAM initParam) {
  return CreateNamed(instance, templateName, parent, procedure, initParam);
}

HWND CreateDialogIndirectParamW(HINSTANCE instance, LPCDLGTEMPLATEW dialogTemplate, HWND parent, DLGPROC procedure,
                                LPARAM initParam) {
  return CreateIndirect(instance, dialogTemplate, platform::kMaxDialogTemplateBytes, parent, procedure, initParam);
}

INT_PTR DialogBoxParamW(HINSTANCE instance, LPCWSTR templateName, HWND owner, DLGPROC procedure, LPARAM initParam) {
  owner = OwnerOf(owner);
  // Lives until the function returns, so the owner is enabled after RunModal has destroyed the
  // dialog, and also when creation fails.
  const DisabledOwner disabled(owner);
  HWND dialog = CreateNamed(instance, templateName, owner, procedure, initParam);
  return dialog ? RunModal(dialog) : -1;
}

INT_PTR DialogBoxIndirectParamW(HINSTANCE instance, LPCDLGTEMPLATEW dialogTemplate, HWND owner, DLGPROC procedure,
                                LPARAM initParam) {
  owner = OwnerOf(owner);
  const DisabledOwner disabled(owner);
  HWND dialog =
      CreateIndirect(instance, dialogTemplate, platform::kMaxDialogTemplateBytes, owner, procedure, initParam);
  return dialog ? RunModal(dialog) : -1;
}

BOOL EndDialog(HWND dialog, INT_PTR result) {
  // Only the state is marked and the window lives on, so a dialog procedure can call this while
  // handling a message. A second call before the loop looks replaces the result.
  const bool known = DialogStates::Instance().Update(dialog, [&](DialogState& s) {
    s.ended = true;
    s.result = result;
  });
  if (!known) {
    SetLastError(ERROR_WINDOW_NOT_DIALOG);
    return FALSE;
  }
  ShowWindow(dialog, SW_HIDE);
  // Wakes a modal loop that waits for a message, so that it sees the end at once.
  PostMessageW(dialog, WM_NULL, 0, 0);
  return TRUE;
}

BOOL MapDialogRect(HWND dialog, LPRECT rect) {
  const std::optional<DialogState> state = DialogStates::Instance().Get(dialog);
  if (!state || rect == nullptr) {
    SetLastError(state ? ERROR_INVALID_PARAMETER : ERROR_WINDOW_NOT_DIALOG);
    return FALSE;
  }
  // A rectangle of 4 by 8 units at the origin becomes 6 by 13 pixels.
  if (!state->pixels) *rect = DialogUnitsToPixels(*rect);
  return TRUE;
}
