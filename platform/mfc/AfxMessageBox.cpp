#include "platform/mfc/AfxMessageBox.h"

#include "platform/mfc/CString.h"
#include "platform/mfc/CWinApp.h"

int AfxMessageBox(LPCWSTR text, UINT type, UINT helpId) {
  if (CWinApp* app = AfxGetApp()) return app->DoMessageBox(text, type, helpId);
  return MessageBoxW(nullptr, text, nullptr, type);
}

int AfxMessageBox(UINT textId, UINT type, UINT helpId) {
  CString text;
  text.LoadString(textId);
  return AfxMessageBox(text.GetString(), type, helpId == static_cast<UINT>(-1) ? textId : helpId);
}
