// The class library's window object: a C++ object bound to an HWND. Windows made or subclassed through a CWnd send
// their messages to its virtual WindowProc (which derived classes override in place of a message map); the
// binding is kept in a map per thread, as windows belong to threads. CWnd also runs the class library's modal loop.
#pragma once

#include "platform/mfc/CString.h"
#include "platform/types/BaseTypes.h"
#include "platform/ui/WindowTypes.h"

// RunModalLoop's flags: no WM_ENTERIDLE to the parent, no idle kicks, show the window once the loop is idle.
#define MLF_NOIDLEMSG 0x0001u
#define MLF_NOKICKIDLE 0x0002u
#define MLF_SHOWONIDLE 0x0004u

// Sent to the parent of a window in a modal loop when the loop has nothing to do.
#define WM_ENTERIDLE 0x0121u
#define MSGF_DIALOGBOX 0

class CWnd {
 public:
  CWnd();
  // Destroys a window still bound to the object.
  virtual ~CWnd();
  CWnd(const CWnd&) = delete;
  CWnd& operator=(const CWnd&) = delete;

  HWND m_hWnd = nullptr;
  operator HWND() const { return m_hWnd; }
  HWND GetSafeHwnd() const { return m_hWnd; }

  // The calling thread's object bound to the window; for a window without one, a temporary object that lives until
  // the thread's modal loop is next idle after the window is gone (or until the thread ends). Null for null.
  static CWnd* FromHandle(HWND window);
  // The bound object only; null when there is none on the calling thread.
  static CWnd* FromHandlePermanent(HWND window);
  // Binds the object to the window without taking its messages; FALSE when either is bound already.
  BOOL Attach(HWND window);
  HWND Detach();
  // Binds and takes the window's messages: WindowProc gets them and DefWindowProc passes them on to the
  // procedure it had.
  BOOL SubclassWindow(HWND window);
  HWND UnsubclassWindow();

  // Makes the window subclassed from its first message on (WM_NCCREATE included). The predefined control classes
  // (BUTTON, STATIC, EDIT) may be named.
  virtual BOOL CreateEx(DWORD exStyle, LPCWSTR className, LPCWSTR windowName, DWORD style, int x, int y, int width,
                        int height, HWND parent, HMENU idOrMenu, LPVOID param = nullptr);
  // A child window (WS_CHILD) with a control id.
  virtual BOOL Create(LPCWSTR className, LPCWSTR windowName, DWORD style, const RECT& rect, CWnd* parent, UINT id,
                      LPVOID param = nullptr);
  virtual BOOL DestroyWindow();

  // The places SetWindowPos takes as insertAfter.
  static const CWnd wndTop;
  static const CWnd wndBottom;
  static const CWnd wndTopMost;
  static const CWnd wndNoTopMost;

  BOOL ShowWindow(int command);
  BOOL IsWindowVisible() const;
  BOOL EnableWindow(BOOL enable = TRUE);
  BOOL IsWindowEnabled() const;
  // insertAfter null, &wndTop, &wndBottom, &wndTopMost, &wndNoTopMost or a sibling.
  BOOL SetWindowPos(const CWnd* insertAfter, int x, int y, int width, int height, UINT flags);
  void MoveWindow(int x, int y, int width, int height, BOOL repaint = TRUE);
  void MoveWindow(LPCRECT rect, BOOL repaint = TRUE);
  void GetWindowRect(LPRECT rect) const;
  void GetClientRect(LPRECT rect) const;
  BOOL SetForegroundWindow();
  void BringWindowToTop();
  static CWnd* GetForegroundWindow();

  DWORD GetStyle() const;
  DWORD GetExStyle() const;
  // Takes remove out of the style and adds add; FALSE when nothing changed. Flags other than 0 also call
  // SetWindowPos with them (plus SWP_NOSIZE, SWP_NOMOVE, SWP_NOZORDER, SWP_NOACTIVATE).
  BOOL ModifyStyle(DWORD remove, DWORD add, UINT flags = 0);
  BOOL ModifyStyleEx(DWORD remove, DWORD add, UINT flags = 0);

  void SetWindowText(LPCWSTR text);
  int GetWindowText(LPWSTR buffer, int room) const;
  void GetWindowText(CString& text) const;
  int GetWindowTextLength() const;

  CWnd* GetParent() const;
  CWnd* GetDlgItem(int id) const;
  int GetDlgCtrlID() const;
  void SetDlgItemText(int id, LPCWSTR text);
  int GetDlgItemText(int id, CString& text) const;

  LRESULT SendMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) const;
  BOOL PostMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) const;
  UINT_PTR SetTimer(UINT_PTR id, UINT elapse, TIMERPROC procedure = nullptr);
  BOOL KillTimer(UINT_PTR id);

  // Handles the thread's messages (timers included; each first offered to the PreTranslateMessage of the bound
  // windows from its window up) until ContinueModal answers FALSE, which it is asked after every message, or the
  // window is destroyed. Returns the result of EndModalLoop, or -1 when WM_QUIT came (it is posted again).
  virtual int RunModalLoop(DWORD flags = 0);
  virtual BOOL ContinueModal();
  // Ends the modal loop with the result; the loop notices at its next message, which this posts.
  virtual void EndModalLoop(int result);
  // TRUE when the message was handled and must not be dispatched.
  virtual BOOL PreTranslateMessage(MSG* message);

  // Frees the temporary objects of windows that are gone; the modal loop calls it when idle.
  static void DeleteTempMap();

 protected:
  // Every message of a subclassed window. Handles WM_COMMAND through OnCommand and passes the rest to
  // DefWindowProc.
  virtual LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam);
  // The procedure the window had before it was subclassed, or DefWindowProcW.
  virtual LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam);
  // TRUE when the command was handled.
  virtual BOOL OnCommand(WPARAM wParam, LPARAM lParam);
  // Called after the window's last message (WM_NCDESTROY), when it is no longer bound; may delete the object.
  virtual void PostNcDestroy();
  // DefWindowProc with the message being handled.
  LRESULT Default();

  // Makes this object the one the next window created on the calling thread is subclassed to, from before its
  // first message; UnhookCreation withdraws it when no window took it.
  void HookCreation();
  void UnhookCreation();
  // The procedure every subclassed window gets.
  static LRESULT CALLBACK StandardWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

  // The modal loop's state: WF_MODALLOOP while it runs, WF_CONTINUEMODAL until EndModalLoop.
  static constexpr DWORD WF_MODALLOOP = 0x0001;
  static constexpr DWORD WF_CONTINUEMODAL = 0x0002;
  DWORD m_nFlags = 0;
  int m_nModalResult = -1;

 private:
  explicit CWnd(HWND special);
  LRESULT Dispatch(UINT message, WPARAM wParam, LPARAM lParam);
  // Takes and handles one message; FALSE with the exit code for WM_QUIT (or a thread that is ending).
  static BOOL PumpMessage(int* exitCode);

  WNDPROC m_pfnSuper = nullptr;
  // One of wndTop, wndBottom, wndTopMost and wndNoTopMost.
  bool m_special = false;
};
