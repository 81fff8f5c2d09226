// The class library's file dialog over the common save dialog of platform/ui: the filter in the class library's
// "text|pattern|...||" form, the default extension and the chosen path, and the type-change notification a derived
// dialog answers. The layer has only the save form; an open dialog is cancelled.
#pragma once

#include <vector>

#include "platform/mfc/CDialog.h"
#include "platform/mfc/CString.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/SaveFileDialog.h"

class CFileDialog : public CDialog {
 public:
  // The longest path the dialog hands back, in characters.
  static constexpr DWORD kMaxPathChars = 4096;

  CFileDialog(BOOL openFileDialog, LPCWSTR defaultExtension = nullptr, LPCWSTR fileName = nullptr,
              DWORD flags = OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, LPCWSTR filter = nullptr, CWnd* parent = nullptr,
              DWORD size = 0, BOOL vistaStyle = TRUE);

  // IDOK with the chosen path, IDCANCEL when the user did not choose one.
  INT_PTR DoModal() override;
  CString GetPathName() const;
  // The chosen name with its extension, and the extension without its ".".
  CString GetFileName() const;
  CString GetFileExt() const;
  // The extension appended to a name typed without one; takes effect also while the dialog is open.
  void SetDefExt(LPCWSTR extension);

  OPENFILENAMEW m_ofn{};

 protected:
  // The user chose another file type.
  virtual void OnTypeChange() {}

 private:
  static UINT_PTR CALLBACK HookProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

  BOOL m_bOpenFileDialog;
  CString m_defaultExtension;
  // The filter with its "|" turned into NULs.
  std::vector<WCHAR> m_filter;
  std::vector<WCHAR> m_file;
};
