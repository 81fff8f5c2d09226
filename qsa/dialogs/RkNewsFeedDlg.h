// The news feed's web dialog: the positioned popup of a news message, with a close button and a menu button whose
// choice ("do not show this message again", "show no advertising") the news feed reads once the dialog ends.
#pragma once

#include "qsa/dialogs/RkLoginDlg.h"

// The menu button's picture, the dialog's icon and the menu's entries.
inline constexpr UINT IDB_NEWSFEED_MENU = 12298;
inline constexpr UINT IDI_NEWSFEED = 12205;
inline constexpr UINT IDS_NEWSFEED_NO_ADVERTISING = 145;
inline constexpr UINT IDS_NEWSFEED_HIDE_MESSAGE = 146;
inline constexpr UINT NEWSFEED_MENU_HIDE_MESSAGE = 1;
inline constexpr UINT NEWSFEED_MENU_NO_ADVERTISING = 2;

class CRkNewsFeedDlg : public CRkLoginDlg {
 public:
  // The record constructor of the web dialog; new windows of the page follow `newsfeed`/`enable_popup`.
  explicit CRkNewsFeedDlg(const TWebDlgParams* params);
  ~CRkNewsFeedDlg() override;

  // The entry last chosen in the menu; 0 while none was.
  UINT GetMenuResult() const { return m_menuResult; }

 protected:
  void DoDataExchange(CDataExchange* exchange) override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  // The close and menu buttons instead of the status line and the secure indicator.
  void InitControls() override;
  void InitIcon() override;

 private:
  void OnMenuButton();

  CWnd m_menuButton;
  UINT m_menuResult = 0;
};
