// The common base of the modal service dialogs: the modal loop drives the subclass's state machine one step at a
// time (every loop check and every 50 ms), and the base keeps what all of them share: owner, status line, progress.
#pragma once

#include "platform/mfc/CDialog.h"
#include "platform/mfc/CException.h"
#include "platform/mfc/CProgressCtrl.h"
#include "platform/mfc/CStatic.h"
#include "platform/mfc/CString.h"
#include "platform/mfc/CSyncObject.h"
#include "platform/types/BaseTypes.h"
#include "qsa/dialogs/RkQsaDlgOwner.h"

// The controls every service dialog template may carry.
inline constexpr int IDC_QSADLG_PROGRESS = 12202;
inline constexpr int IDC_QSADLG_STATUS = 12203;
inline constexpr int IDC_QSADLG_ICON = 12205;
// The dialog icon in the resource module.
inline constexpr UINT IDI_QSADLG = 12205;
// The step timer and its interval.
inline constexpr UINT_PTR kQsaDlgStepTimer = 1;
inline constexpr UINT kQsaDlgStepInterval = 50;
// The progress bar's range.
inline constexpr int kQsaDlgProgressRange = 1000;

class CRkQsaDlgBase : public CDialog {
 public:
  CRkQsaDlgBase(CRkQsaDlgOwner* owner, UINT templateId, CWnd* parent);
  // Deletes an exception still held in the slot.
  ~CRkQsaDlgBase() override;

  CRkQsaDlgOwner* GetOwner() const { return m_pOwner; }

  // An empty text changes nothing; "&&" is kept in the title and shown as "&".
  void SetTitle(const CString& title);
  const CString& GetTitle() const { return m_Title; }
  // Shows the text in the status line, shortened in the middle to what its width holds.
  void SetStatusText(const CString& text);
  // The bar shows position per mille of maximum; a negative maximum keeps the last one, a negative position hides.
  void SetProgress(INT64 position, INT64 maximum);
  INT64 GetProgressMaximum() const { return m_ProgressMax; }

  // The exception a step (or a handler) left; the caller owns what it takes, and the slot is empty after.
  CException* TakeCaughtException();
  CException* PeekCaughtException() const { return m_pCaughtException; }
  // Stores the exception in the slot, deleting the one held before.
  void KeepException(CException* exception);

  BOOL ContinueModal() override;
  BOOL OnInitDialog() override;

  // Shows or hides the status line (and lays the dialog out again where the subclass needs that).
  virtual void ShowStatusLine(bool shown) = 0;
  // One step of the subclass's state machine.
  virtual void Step() = 0;

 protected:
  void DoDataExchange(CDataExchange* exchange) override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  // Runs a step when the modal loop goes on and no step is running.
  void OnTimer(UINT_PTR id);
  // Stops the step timer.
  void OnDestroy();

  CRkQsaDlgOwner* m_pOwner;
  CException* m_pCaughtException = nullptr;
  INT64 m_ProgressMax = 1;
  bool m_StatusLineShown = true;
  UINT_PTR m_TimerId = 0;
  // Guards m_StepDepth: how many ContinueModal calls are inside the step section.
  CCriticalSection m_DlgLock;
  UINT m_StepDepth = 0;
  RECT m_WindowRect{};
  RECT m_WindowRectInParent{};
  RECT m_StatusRect{};
  RECT m_ProgressRect{};
  RECT m_IconRect{};
  CString m_Title;
  CStatic m_Icon;
  CStatic m_Status;
  CProgressCtrl m_Progress;

 private:
  // One ContinueModal call inside the step section: counts itself in m_StepDepth for its lifetime, also when a step
  // throws something other than a class-library exception.
  class StepSection {
   public:
    explicit StepSection(CRkQsaDlgBase& dialog);
    ~StepSection();
    StepSection(const StepSection&) = delete;
    StepSection& operator=(const StepSection&) = delete;
    // True when no other ContinueModal call is inside the section.
    bool IsOutermost() const { return m_outermost; }

   private:
    CRkQsaDlgBase& m_dialog;
    bool m_outermost = false;
  };

  // Step, keeping a class-library exception in the slot.
  void RunStep();
  // The window rectangles and the controls' rectangles, as OnInitDialog finds them.
  void RecordLayout();
};
