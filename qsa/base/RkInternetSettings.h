// The modal dialog of the hidden Internet-settings word: the transfer chunk size in whole kilobytes on a trackbar,
// the connect retries and time-outs, the progress interval and the HTTPS check, read from the settings and written
// into the application's registry profile on OK. Escape stores nothing.
#pragma once

#include "platform/mfc/CDialog.h"
#include "platform/mfc/CSliderCtrl.h"
#include "platform/mfc/CString.h"
#include "platform/types/BaseTypes.h"

class CRkInternetSettings : public CDialog {
 public:
  enum { IDD = 12270 };

  CRkInternetSettings();
  ~CRkInternetSettings() override;

 protected:
  void DoDataExchange(CDataExchange* exchange) override;
  BOOL OnInitDialog() override;
  // Writes all six values into section `Internet_Settings` of the registry profile, then ends the dialog; an entry
  // the data exchange rejects keeps the dialog open and writes nothing.
  void OnOK() override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  // A move of the slider shows its size in bytes.
  void OnHScroll(HWND scrollBar);
  void ShowBufferSize();

  CSliderCtrl m_slider;
  CString m_bufferSizeText;
  UINT m_retries = 0;
  UINT m_connectTimeout = 0;
  UINT m_callbackTimeout = 0;
  BOOL m_verifyHttps = FALSE;
  UINT m_receiveTimeout = 0;
};

// Runs the dialog modally without a parent of its own; its result is not used.
void ShowInternetSettingsDialog();
