/*
 * Runs a modal dialog over one settings section: opening it loads six values into the controls,
 * and OK writes them all back. Five of them pass through members that DoDataExchange ties to the
 * controls. The buffer size has no such member: the slider position is its only source, and the
 * text beside it is derived from that position for display. Values are read through ReadSettingInt
 * but stored with the application object's WriteProfileInt.
 */
#include "qsa/base/RkInternetSettings.h"

#include "platform/mfc/CWinApp.h"
#include "platform/ui/Trackbar.h"
#include "platform/ui/WindowStyles.h"
#include "qsa/base/SettingsAccess.h"

namespace {

constexpr WCHAR kSection[] = u"Internet_Settings";
constexpr int kSliderId = 12284;
constexpr int kBufferSizeTextId = 12286;
constexpr int kRetriesId = 12290;
constexpr int kConnectTimeoutId = 12291;
constexpr int kCallbackTimeoutId = 12294;
constexpr int kVerifyHttpsId = 12295;
constexpr int kReceiveTimeoutId = 12297;
// The slider counts kilobytes.
constexpr int kBytesPerStep = 1024;
// Slider positions, not bytes: 2 to 64 steps stand for 2048 to 65536 bytes.
constexpr int kSliderMin = 2;
constexpr int kSliderMax = 64;
constexpr int kTickEvery = 2;

// A negative stored number turns into a large unsigned one, -1 into 4294967295; the cast back to
// int in OnOK restores it.
UINT ReadSetting(LPCWSTR key, int defaultValue) {
  return static_cast<UINT>(ReadSettingInt(kSection, key, defaultValue, TRUE, 0));
}

}  // namespace

CRkInternetSettings::CRkInternetSettings() : CDialog(IDD, nullptr) {}

CRkInternetSettings::~CRkInternetSettings() = default;

void CRkInternetSettings::DoDataExchange(CDataExchange* exchange) {
  CDialog::DoDataExchange(exchange);
  DDX_Control(exchange, kSliderId, m_slider);
  DDX_Text(exchange, kBufferSizeTextId, m_bufferSizeText);
  DDX_Text(exchange, kRetriesId, m_retries);
  DDX_Text(exchange, kConnectTimeoutId, m_connectTimeout);
  DDX_Text(exchange, kCallbackTimeoutId, m_callbackTimeout);
  DDX_Check(exchange, kVerifyHttpsId, m_verifyHttps);
  DDX_Text(exchange, kReceiveTimeoutId, m_receiveTimeout);
}

BOOL CRkInternetSettings::OnInitDialog() {
  // The base call runs the first data exchange, which attaches m_slider to its control. The slider
  // calls below need that window, so they can't move above it.
  CDialog::OnInitDialog();
  m_slider.ModifyStyle(0, TBS_AUTOTICKS | TBS_BOTH);
  m_slider.SetRange(kSliderMin, kSliderMax, FALSE);
  m_slider.SetTicFreq(kTickEvery);
  // The division drops any remainder: 5000 gives position 4, which OK would store as 4096. The
  // range has to be set before this, because a trackbar clamps the position to its current range.
  m_slider.SetPos(ReadSettingInt(kSection, u"BufferSize", 32768, TRUE, 0) / kBytesPerStep);
  ShowBufferSize();
  if (CWnd* text = GetDlgItem(kBufferSizeTextId)) text->ModifyStyle(0, WS_BORDER);
  m_retries = ReadSetting(u"Retries", 3);
  m_callbackTimeout = ReadSetting(u"CallbackTimeout", 250);
  m_connectTimeout = ReadSetting(u"Timeout", 20000);
  m_verifyHttps = ReadSetting(u"VerifyHTTPS", 0) != 0 ? TRUE : FALSE;
  m_receiveTimeout = ReadSetting(u"TimeoutReceive", 60000);
  // The exchange inside the base call ran before the members were loaded, so the controls need
  // this second one.
  UpdateData(FALSE);
  return TRUE;
}

void CRkInternetSettings::ShowBufferSize() { m_bufferSizeText.Format(u"%d", m_slider.GetPos() * kBytesPerStep); }

void CRkInternetSettings::OnHScroll(HWND scrollBar) {
  // Standard window scroll bars send a null handle, and other controls send their own; neither may
  // change the size text.
  if (scrollBar == nullptr || scrollBar != m_slider.m_hWnd) return;
  ShowBufferSize();
  UpdateData(FALSE);
}

LRESULT CRkInternetSettings::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_HSCROLL) OnHScroll(reinterpret_cast<HWND>(lParam));
  return CDialog::WindowProc(message, wParam, lParam);
}

void CRkInternetSettings::OnOK() {
  if (!UpdateData(TRUE)) return;
  // Without an application object nothing is stored, yet the dialog still closes.
  if (CWinApp* app = AfxGetApp()) {
    app->WriteProfileInt(kSection, u"BufferSize", m_slider.GetPos() * kBytesPerStep);
    app->WriteProfileInt(kSection, u"CallbackTimeout", static_cast<int>(m_callbackTimeout));
    app->WriteProfileInt(kSection, u"Retries", static_cast<int>(m_retries));
    app->WriteProfileInt(kSection, u"Timeout", static_cast<int>(m_connectTimeout));
    app->WriteProfileInt(kSection, u"VerifyHTTPS", m_verifyHttps != FALSE ? 1 : 0);
    app->WriteProfileInt(kSection, u"TimeoutReceive", static_cast<int>(m_receiveTimeout));
  }
  CDialog::OnOK();
}

void ShowInternetSettingsDialog() {
  CRkInternetSettings dialog;
  dialog.DoModal();
}
