#include "platform/mfc/CWnd.h"

#include <memory>
#include <unordered_map>
#include <vector>

#include "platform/mfc/AfxResource.h"
#include "platform/ui/Controls.h"
#include "platform/ui/DialogItems.h"
#include "platform/ui/Hooks.h"
#include "platform/ui/MessageLoop.h"
#include "platform/ui/MessagePost.h"
#include "platform/ui/MessageSend.h"
#include "platform/ui/Timers.h"
#include "platform/ui/Window.h"
#include "platform/ui/WindowLong.h"
#include "platform/ui/WindowMessages.h"
#include "platform/ui/WindowPlacement.h"
#include "platform/ui/WindowProcedure.h"
#include "platform/ui/WindowState.h"
#include "platform/ui/WindowStyles.h"
#include "platform/ui/WindowText.h"
#include "platform/ui/WindowTree.h"

namespace {

// The calling thread's window objects: those bound to its windows, the temporary ones FromHandle made for the
// others, the object the next created window is bound to, and the messages being handled (for Default).
struct ThreadWindows {
  std::unordered_map<HWND, CWnd*> permanent;
  std::unordered_map<HWND, std::unique_ptr<CWnd>> temporary;
  CWnd* creating = nullptr;
  HHOOK creationHook = nullptr;
  std::vector<MSG> handling;
};

thread_local ThreadWindows t_windows;

// Marks the message as the one being handled while the scope lasts.
class HandlingScope {
 public:
  HandlingScope(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    t_windows.handling.push_back(MSG{window, message, wParam, lParam, 0, POINT{}});
  }
  ~HandlingScope() { t_windows.handling.pop_back(); }
  HandlingScope(const HandlingScope&) = delete;
  HandlingScope& operator=(const HandlingScope&) = delete;
};

HWND HandleOf(const CWnd* window) { return window ? window->m_hWnd : nullptr; }

}  // namespace

const CWnd CWnd::wndTop(HWND_TOP);
const CWnd CWnd::wndBottom(HWND_BOTTOM);
const CWnd CWnd::wndTopMost(HWND_TOPMOST);
const CWnd CWnd::wndNoTopMost(HWND_NOTOPMOST);

CWnd::CWnd() = default;

CWnd::CWnd(HWND special) : m_hWnd(special), m_special(true) {}

CWnd::~CWnd() {
  // The places of SetWindowPos go at exit, after the threads' window maps: they never had a window of their own.
  if (m_special) return;
  if (t_windows.creating == this) t_windows.creating = nullptr;
  if (m_hWnd != nullptr && FromHandlePermanent(m_hWnd) == this) {
    ::DestroyWindow(m_hWnd);
    Detach();
  }
}

CWnd* CWnd::FromHandle(HWND window) {
  if (window == nullptr) return nullptr;
  if (CWnd* bound = FromHandlePermanent(window)) return bound;
  std::unique_ptr<CWnd>& temporary = t_windows.temporary[window];
  if (!temporary) temporary.reset(new CWnd(window));
  return temporary.get();
}

CWnd* CWnd::FromHandlePermanent(HWND window) {
  auto it = t_windows.permanent.find(window);
  return it == t_windows.permanent.end() ? nullptr : it->second;
}

void CWnd::DeleteTempMap() {
  std::erase_if(t_windows.temporary, [](const auto& entry) { return !::IsWindow(entry.first); });
}

BOOL CWnd::Attach(HWND window) {
  if (window == nullptr || m_hWnd != nullptr || FromHandlePermanent(window) != nullptr) return FALSE;
  m_hWnd = window;
  t_windows.permanent[window] = this;
  return TRUE;
}

HWND CWnd::Detach() {
  HWND window = m_hWnd;
  if (window != nullptr && FromHandlePermanent(window) == this) t_windows.permanent.erase(window);
  m_hWnd = nullptr;
  return window;
}

BOOL CWnd::SubclassWindow(HWND window) {
  if (!::IsWindow(window) || !Attach(window)) return FALSE;
  m_pfnSuper = reinterpret_cast<WNDPROC>(
      SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&CWnd::StandardWndProc)));
  return TRUE;
}

HWND CWnd::UnsubclassWindow() {
  if (m_hWnd != nullptr && m_pfnSuper != nullptr) {
    SetWindowLongPtrW(m_hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(m_pfnSuper));
  }
  m_pfnSuper = nullptr;
  return Detach();
}

namespace {

LRESULT CALLBACK CreationHook(int code, WPARAM wParam, LPARAM lParam) {
  const HHOOK self = t_windows.creationHook;
  CWnd* pending = t_windows.creating;
  if (code == HCBT_CREATEWND && pending != nullptr) {
    t_windows.creating = nullptr;
    pending->SubclassWindow(reinterpret_cast<HWND>(wParam));
  }
  return CallNextHookEx(self, code, wParam, lParam);
}

}  // namespace

void CWnd::HookCreation() {
  if (t_windows.creationHook == nullptr) {
    t_windows.creationHook = SetWindowsHookExW(WH_CBT, CreationHook, nullptr, 0);
  }
  t_windows.creating = this;
}

void CWnd::UnhookCreation() {
  if (t_windows.creating == this) t_windows.creating = nullptr;
}

BOOL CWnd::CreateEx(DWORD exStyle, LPCWSTR className, LPCWSTR windowName, DWORD style, int x, int y, int width,
                    int height, HWND parent, HMENU idOrMenu, LPVOID param) {
  if (m_hWnd != nullptr) return FALSE;
  platform::RegisterDialogClasses();
  HookCreation();
  HWND window = ::CreateWindowExW(exStyle, className, windowName, style, x, y, width, height, parent, idOrMenu,
                                  AfxGetInstanceHandle(), param);
  UnhookCreation();
  return window != nullptr;
}

BOOL CWnd::Create(LPCWSTR className, LPCWSTR windowName, DWORD style, const RECT& rect, CWnd* parent, UINT id,
                  LPVOID param) {
  return CreateEx(0, className, windowName, style | WS_CHILD, rect.left, rect.top, rect.right - rect.left,
                  rect.bottom - rect.top, HandleOf(parent), reinterpret_cast<HMENU>(static_cast<UINT_PTR>(id)), param);
}

BOOL CWnd::DestroyWindow() {
  if (m_hWnd == nullptr) return FALSE;
  HWND window = m_hWnd;
  const bool bound = FromHandlePermanent(window) == this;
  const BOOL destroyed = ::DestroyWindow(window);
  if (!destroyed) return FALSE;
  // A subclassed window's WM_NCDESTROY has unbound the object, whose PostNcDestroy may have deleted it: it is
  // touched only while the map still binds it (attached without subclassing) or when it was never bound.
  if (!bound) {
    m_hWnd = nullptr;
  } else if (FromHandlePermanent(window) == this) {
    Detach();
  }
  return TRUE;
}

LRESULT CALLBACK CWnd::StandardWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  CWnd* bound = FromHandlePermanent(window);
  if (bound == nullptr) return DefWindowProcW(window, message, wParam, lParam);
  return bound->Dispatch(message, wParam, lParam);
}

LRESULT CWnd::Dispatch(UINT message, WPARAM wParam, LPARAM lParam) {
  LRESULT result = 0;
  {
    HandlingScope scope(m_hWnd, message, wParam, lParam);
    result = WindowProc(message, wParam, lParam);
  }
  if (message == WM_NCDESTROY) {
    m_pfnSuper = nullptr;
    Detach();
    PostNcDestroy();
  }
  return result;
}

LRESULT CWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_COMMAND && OnCommand(wParam, lParam)) return 0;
  return DefWindowProc(message, wParam, lParam);
}

LRESULT CWnd::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (m_pfnSuper != nullptr) return CallWindowProcW(m_pfnSuper, m_hWnd, message, wParam, lParam);
  return DefWindowProcW(m_hWnd, message, wParam, lParam);
}

LRESULT CWnd::Default() {
  if (t_windows.handling.empty()) return 0;
  const MSG current = t_windows.handling.back();
  return DefWindowProc(current.message, current.wParam, current.lParam);
}

BOOL CWnd::OnCommand(WPARAM /*wParam*/, LPARAM /*lParam*/) { return FALSE; }

void CWnd::PostNcDestroy() {}

BOOL CWnd::ShowWindow(int command) { return ::ShowWindow(m_hWnd, command); }

BOOL CWnd::IsWindowVisible() const { return ::IsWindowVisible(m_hWnd); }

BOOL CWnd::EnableWindow(BOOL enable) { return ::EnableWindow(m_hWnd, enable); }

BOOL CWnd::IsWindowEnabled() const { return ::IsWindowEnabled(m_hWnd); }

BOOL CWnd::SetWindowPos(const CWnd* insertAfter, int x, int y, int width, int height, UINT flags) {
  return ::SetWindowPos(m_hWnd, HandleOf(insertAfter), x, y, width, height, flags);
}

void CWnd::MoveWindow(int x, int y, int width, int height, BOOL repaint) {
  ::MoveWindow(m_hWnd, x, y, width, height, repaint);
}

void CWnd::MoveWindow(LPCRECT rect, BOOL repaint) {
  MoveWindow(rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top, repaint);
}

void CWnd::GetWindowRect(LPRECT rect) const { ::GetWindowRect(m_hWnd, rect); }

void CWnd::GetClientRect(LPRECT rect) const { ::GetClientRect(m_hWnd, rect); }

BOOL CWnd::SetForegroundWindow() { return ::SetForegroundWindow(m_hWnd); }

void CWnd::BringWindowToTop() { ::BringWindowToTop(m_hWnd); }

CWnd* CWnd::GetForegroundWindow() { return FromHandle(::GetForegroundWindow()); }

DWORD CWnd::GetStyle() const { return static_cast<DWORD>(GetWindowLongPtrW(m_hWnd, GWL_STYLE)); }

DWORD CWnd::GetExStyle() const { return static_cast<DWORD>(GetWindowLongPtrW(m_hWnd, GWL_EXSTYLE)); }

namespace {

BOOL ModifyLong(HWND window, int index, DWORD remove, DWORD add, UINT flags) {
  const auto old = static_cast<DWORD>(GetWindowLongPtrW(window, index));
  const DWORD changed = (old & ~remove) | add;
  if (changed == old) return FALSE;
  SetWindowLongPtrW(window, index, static_cast<LONG_PTR>(changed));
  if (flags != 0) {
    ::SetWindowPos(window, nullptr, 0, 0, 0, 0, flags | SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  }
  return TRUE;
}

}  // namespace

BOOL CWnd::ModifyStyle(DWORD remove, DWORD add, UINT flags) {
  return ModifyLong(m_hWnd, GWL_STYLE, remove, add, flags);
}

BOOL CWnd::ModifyStyleEx(DWORD remove, DWORD add, UINT flags) {
  return ModifyLong(m_hWnd, GWL_EXSTYLE, remove, add, flags);
}

void CWnd::SetWindowText(LPCWSTR text) { ::SetWindowTextW(m_hWnd, text); }

int CWnd::GetWindowText(LPWSTR buffer, int room) const { return ::GetWindowTextW(m_hWnd, buffer, room); }

void CWnd::GetWindowText(CString& text) const {
  const int length = ::GetWindowTextLengthW(m_hWnd);
  const int copied = ::GetWindowTextW(m_hWnd, text.GetBufferSetLength(length), length + 1);
  text.ReleaseBuffer(copied);
}

int CWnd::GetWindowTextLength() const { return ::GetWindowTextLengthW(m_hWnd); }

CWnd* CWnd::GetParent() const { return FromHandle(::GetParent(m_hWnd)); }

CWnd* CWnd::GetDlgItem(int id) const { return FromHandle(::GetDlgItem(m_hWnd, id)); }

int CWnd::GetDlgCtrlID() const { return ::GetDlgCtrlID(m_hWnd); }

void CWnd::SetDlgItemText(int id, LPCWSTR text) { ::SetDlgItemTextW(m_hWnd, id, text); }

int CWnd::GetDlgItemText(int id, CString& text) const {
  HWND control = ::GetDlgItem(m_hWnd, id);
  text.Empty();
  if (control == nullptr) return 0;
  FromHandle(control)->GetWindowText(text);
  return text.GetLength();
}

LRESULT CWnd::SendMessage(UINT message, WPARAM wParam, LPARAM lParam) const {
  return ::SendMessageW(m_hWnd, message, wParam, lParam);
}

BOOL CWnd::PostMessage(UINT message, WPARAM wParam, LPARAM lParam) const {
  return ::PostMessageW(m_hWnd, message, wParam, lParam);
}

UINT_PTR CWnd::SetTimer(UINT_PTR id, UINT elapse, TIMERPROC procedure) {
  return ::SetTimer(m_hWnd, id, elapse, procedure);
}

BOOL CWnd::KillTimer(UINT_PTR id) { return ::KillTimer(m_hWnd, id); }

BOOL CWnd::PreTranslateMessage(MSG* /*message*/) { return FALSE; }

BOOL CWnd::ContinueModal() { return (m_nFlags & WF_CONTINUEMODAL) != 0; }

void CWnd::EndModalLoop(int result) {
  m_nModalResult = result;
  if (m_nFlags & WF_CONTINUEMODAL) {
    m_nFlags &= ~WF_CONTINUEMODAL;
    PostMessage(WM_NULL);
  }
}

namespace {

// Offers the message to the bound windows from its own up to its top-level window.
BOOL PreTranslateUp(MSG* message) {
  for (HWND window = message->hwnd; window != nullptr; window = ::GetParent(window)) {
    CWnd* bound = CWnd::FromHandlePermanent(window);
    if (bound != nullptr && bound->PreTranslateMessage(message)) return TRUE;
    if (!(GetWindowLongPtrW(window, GWL_STYLE) & WS_CHILD)) break;
  }
  return FALSE;
}

}  // namespace

BOOL CWnd::PumpMessage(int* exitCode) {
  MSG message{};
  const BOOL got = GetMessageW(&message, nullptr, 0, 0);
  if (got == 0 || got == -1) {
    *exitCode = got == 0 ? static_cast<int>(message.wParam) : 0;
    return FALSE;
  }
  if (!PreTranslateUp(&message)) {
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  return TRUE;
}

int CWnd::RunModalLoop(DWORD flags) {
  bool showOnIdle = (flags & MLF_SHOWONIDLE) && !(GetStyle() & WS_VISIBLE);
  HWND parent = ::GetParent(m_hWnd);
  m_nFlags |= WF_MODALLOOP | WF_CONTINUEMODAL;
  MSG peeked{};
  // A window destroyed meanwhile (and so unbound) ends the loop too: nothing would end it any more.
  while (m_hWnd != nullptr && ContinueModal()) {
    if (!PeekMessageW(&peeked, nullptr, 0, 0, PM_NOREMOVE)) {
      if (showOnIdle) {
        ShowWindow(SW_SHOWNORMAL);
        showOnIdle = false;
      }
      if (!(flags & MLF_NOIDLEMSG) && parent != nullptr) {
        ::SendMessageW(parent, WM_ENTERIDLE, MSGF_DIALOGBOX, reinterpret_cast<LPARAM>(m_hWnd));
      }
      DeleteTempMap();
    }
    int exitCode = 0;
    if (!PumpMessage(&exitCode)) {
      m_nFlags &= ~(WF_MODALLOOP | WF_CONTINUEMODAL);
      PostQuitMessage(exitCode);
      return -1;
    }
  }
  m_nFlags &= ~(WF_MODALLOOP | WF_CONTINUEMODAL);
  return m_nModalResult;
}
