/*
 * Adapts the login dialog to a news popup: it swaps the visible controls, sets its own icon and
 * puts a small menu behind a button. DoDataExchange has to attach m_menuButton before InitControls
 * uses it. A click arrives in WindowProc, which opens the menu through OnMenuButton; the chosen
 * entry stays in m_menuResult for GetMenuResult.
 */
#include "qsa/dialogs/RkNewsFeedDlg.h"

#include "platform/mfc/AfxResource.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Cursor.h"
#include "platform/ui/Images.h"
#include "platform/ui/Menu.h"
#include "platform/ui/PopupMenu.h"
#include "platform/ui/WindowStyles.h"
#include "qsa/base/SettingsAccess.h"

namespace {

// A push button that shows a picture, and the message that gives it one.
constexpr DWORD kButtonBitmapStyle = 0x00000080;
constexpr UINT kButtonSetImage = 0x00F7;
constexpr int kMenuButtonPictureSize = 24;

}  // namespace

CRkNewsFeedDlg::CRkNewsFeedDlg(const TWebDlgParams* params) : CRkLoginDlg(params) {
  // Any value but 0 allows popups, and 1 is passed as the default.
  m_ieController->SetPopupEnabled(ReadSettingInt(u"newsfeed", u"enable_popup", 1) != 0);
}

CRkNewsFeedDlg::~CRkNewsFeedDlg() = default;

void CRkNewsFeedDlg::DoDataExchange(CDataExchange* exchange) {
  CRkLoginDlg::DoDataExchange(exchange);
  DDX_Control(exchange, IDC_WEBDLG_MENU, m_menuButton);
}

void CRkNewsFeedDlg::InitControls() {
  // The base sets up its controls first, so that the visibility chosen below is the one that
  // stays.
  CRkLoginDlg::InitControls();
  for (int id : {IDC_WEBDLG_STATUS, IDC_WEBDLG_SECURE}) {
    if (CWnd* control = GetDlgItem(id)) control->ShowWindow(SW_HIDE);
  }
  m_menuButton.ShowWindow(SW_SHOW);
  if (CWnd* close = GetDlgItem(IDCLOSE)) close->ShowWindow(SW_SHOW);
  // The button needs the picture style before the message below, or it would go on drawing its
  // text.
  m_menuButton.ModifyStyle(0, kButtonBitmapStyle);
  // LR_SHARED leaves the bitmap in the system's ownership, so nothing here deletes it.
  const HANDLE picture = LoadImageW(AfxGetResourceHandle(), MAKEINTRESOURCEW(IDB_NEWSFEED_MENU), IMAGE_BITMAP,
                                    kMenuButtonPictureSize, kMenuButtonPictureSize, LR_LOADTRANSPARENT | LR_SHARED);
  if (picture != nullptr) m_menuButton.SendMessage(kButtonSetImage, IMAGE_BITMAP, reinterpret_cast<LPARAM>(picture));
}

void CRkNewsFeedDlg::InitIcon() {
  const HICON icon = LoadIconW(AfxGetResourceHandle(), MAKEINTRESOURCEW(IDI_NEWSFEED));
  if (icon == nullptr) return;
  // One icon handle serves both sizes; LoadIconW returns a shared icon, which must not be
  // destroyed.
  SendMessage(WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(icon));
  SendMessage(WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(icon));
}

LRESULT CRkNewsFeedDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_COMMAND && LOWORD(wParam) == IDC_WEBDLG_MENU) {
    OnMenuButton();
    // Handled here, so the base class does not see the command of this button.
    return 0;
  }
  return CRkLoginDlg::WindowProc(message, wParam, lParam);
}

void CRkNewsFeedDlg::OnMenuButton() {
  const HMENU menu = CreatePopupMenu();
  if (menu == nullptr) return;
  CString hideMessage;
  CString noAdvertising;
  hideMessage.LoadString(IDS_NEWSFEED_HIDE_MESSAGE);
  noAdvertising.LoadString(IDS_NEWSFEED_NO_ADVERTISING);
  AppendMenuW(menu, MF_STRING, NEWSFEED_MENU_HIDE_MESSAGE, hideMessage.GetString());
  AppendMenuW(menu, MF_STRING, NEWSFEED_MENU_NO_ADVERTISING, noAdvertising.GetString());
  POINT cursor{};
  GetCursorPos(&cursor);
  // TPM_RETURNCMD hands the entry back as the result, 0 when none was chosen. As commands, the
  // entries 1 and 2 would carry the same numbers as IDOK and IDCANCEL.
  const UINT chosen = static_cast<UINT>(TrackPopupMenu(menu, TPM_RETURNCMD, cursor.x, cursor.y, 0, m_hWnd, nullptr));
  DestroyMenu(menu);
  // A dismissed menu keeps the earlier choice.
  if (chosen != 0) m_menuResult = chosen;
}
