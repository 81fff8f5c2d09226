// The class library's dialog: a CWnd made from a dialog template of the resource module (AfxGetResourceHandle),
// either modeless (Create) or modal (DoModal, which runs the class library's modal loop with the owner disabled).
// Enter and Escape reach OnOK and OnCancel through the commands IDOK and IDCANCEL.
#pragma once

#include "platform/mfc/CString.h"
#include "platform/mfc/CWnd.h"
#include "platform/ui/DialogTemplate.h"

// What DoDataExchange moves: into the controls (m_bSaveAndValidate FALSE) or out of them into the members.
class CDataExchange {
 public:
  CDataExchange(CWnd* dialog, BOOL saveAndValidate) : m_bSaveAndValidate(saveAndValidate), m_pDlgWnd(dialog) {}

  // Names the edit control whose entry is being taken; a following Fail concerns it.
  HWND PrepareEditCtrl(int id);
  // Ends the exchange as failed after the user was told why (throws CUserException): UpdateData answers FALSE.
  [[noreturn]] void Fail();

  BOOL m_bSaveAndValidate;
  CWnd* m_pDlgWnd;
  HWND m_hWndLastControl = nullptr;
};

// The prompt with which an entry that is no unsigned number is rejected.
inline constexpr WCHAR kUnsignedNumberPrompt[] = u"Please enter a whole number from 0 to 4294967295.";

// Moves a control's text and a string member.
void DDX_Text(CDataExchange* exchange, int id, CString& value);
// Shows the number as "%u"; takes the text back when it is decimal digits (blanks and tabs around them allowed)
// that fit 32 bits, else shows kUnsignedNumberPrompt and fails the exchange.
void DDX_Text(CDataExchange* exchange, int id, UINT& value);
// A check box's state: BST_UNCHECKED, BST_CHECKED or BST_INDETERMINATE (any other value shows unchecked).
void DDX_Check(CDataExchange* exchange, int id, int& value);
// Binds a control of the dialog to a window object (once), so that it gets the control's messages.
void DDX_Control(CDataExchange* exchange, int id, CWnd& control);

class CDialog : public CWnd {
 public:
  CDialog();
  explicit CDialog(UINT templateId, CWnd* parent = nullptr);
  explicit CDialog(LPCWSTR templateName, CWnd* parent = nullptr);
  // Destroys a window still bound to the dialog.
  ~CDialog() override;

  // Modeless: the dialog from the template, below (WS_CHILD templates) or owned by parent, else by the thread's
  // main window. FALSE when the template is missing or the dialog cannot be made.
  using CWnd::Create;
  virtual BOOL Create(UINT templateId, CWnd* parent = nullptr);
  virtual BOOL Create(LPCWSTR templateName, CWnd* parent = nullptr);
  virtual BOOL CreateIndirect(LPCDLGTEMPLATEW dialogTemplate, CWnd* parent = nullptr);

  // Makes the dialog from its template, owned by the parent given at construction (else the thread's main window),
  // disables that owner, runs the modal loop (the dialog shows once the loop is idle), then enables the owner again,
  // destroys the dialog and returns the result of EndDialog. -1 when the template is missing or the dialog cannot
  // be made.
  virtual INT_PTR DoModal();
  // Ends the modal loop (of DoModal, or a RunModalLoop on a modeless dialog) with the result and hides the dialog.
  void EndDialog(int result);

  // Called on WM_INITDIALOG: moves the members into the controls (UpdateData(FALSE)); TRUE.
  virtual BOOL OnInitDialog();
  // EndDialog(IDOK) once UpdateData(TRUE) succeeded.
  virtual void OnOK();
  // EndDialog(IDCANCEL).
  virtual void OnCancel();

  // Runs DoDataExchange in the direction asked; FALSE when the exchange failed (an entry was rejected).
  BOOL UpdateData(BOOL saveAndValidate = TRUE);
  void SetDefID(UINT id);
  DWORD GetDefID() const;

  // IsDialogMessageW for the dialog's own messages and its controls'.
  BOOL PreTranslateMessage(MSG* message) override;

 protected:
  // Moves nothing; derived dialogs bind their controls and members here.
  virtual void DoDataExchange(CDataExchange* exchange);
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

  LPCWSTR m_lpszTemplateName = nullptr;
  UINT m_nIDHelp = 0;
  CWnd* m_pParentWnd = nullptr;

 private:
  // The window from m_lpszTemplateName, bound to this object before its first message.
  BOOL CreateNamed(HWND parent);
  // The parent given, else the thread's main window (unless that is this dialog); null when there is neither.
  CWnd* ParentOrMainWindow() const;
  // The window that owns the modal dialog: the top-level window of ParentOrMainWindow.
  HWND ModalOwner() const;

  // The template's name when it was given as text (m_lpszTemplateName points into it).
  CString m_templateName;
};
