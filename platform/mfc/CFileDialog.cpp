#include "platform/mfc/CFileDialog.h"

#include <algorithm>

#include "platform/ui/WindowMessages.h"

CFileDialog::CFileDialog(BOOL openFileDialog, LPCWSTR defaultExtension, LPCWSTR fileName, DWORD flags,
                         LPCWSTR filter, CWnd* parent, DWORD, BOOL)
    : m_bOpenFileDialog(openFileDialog), m_file(kMaxPathChars, u'\0') {
  m_pParentWnd = parent;
  if (filter != nullptr) {
    for (const WCHAR* c = filter; *c != u'\0'; ++c) m_filter.push_back(*c == u'|' ? u'\0' : *c);
  }
  m_filter.push_back(u'\0');
  m_filter.push_back(u'\0');
  if (fileName != nullptr) {
    const CString name(fileName);
    const int length = name.GetLength() < static_cast<int>(kMaxPathChars) ? name.GetLength() : kMaxPathChars - 1;
    std::copy(name.GetString(), name.GetString() + length, m_file.begin());
  }
  m_ofn.lStructSize = sizeof m_ofn;
  m_ofn.lpstrFilter = m_filter.data();
  m_ofn.nFilterIndex = 1;
  m_ofn.lpstrFile = m_file.data();
  m_ofn.nMaxFile = kMaxPathChars;
  m_ofn.Flags = flags | OFN_EXPLORER | OFN_ENABLEHOOK;
  m_ofn.lCustData = reinterpret_cast<LPARAM>(this);
  m_ofn.lpfnHook = &CFileDialog::HookProc;
  SetDefExt(defaultExtension);
}

INT_PTR CFileDialog::DoModal() {
  if (m_bOpenFileDialog) return IDCANCEL;
  m_ofn.hwndOwner = m_pParentWnd != nullptr ? m_pParentWnd->GetSafeHwnd() : nullptr;
  return GetSaveFileNameW(&m_ofn) ? IDOK : IDCANCEL;
}

CString CFileDialog::GetPathName() const { return CString(m_ofn.lpstrFile); }

CString CFileDialog::GetFileName() const { return CString(m_ofn.lpstrFile + m_ofn.nFileOffset); }

CString CFileDialog::GetFileExt() const {
  const CString path = GetPathName();
  return m_ofn.nFileExtension < path.GetLength() ? path.Mid(m_ofn.nFileExtension) : CString();
}

void CFileDialog::SetDefExt(LPCWSTR extension) {
  m_defaultExtension = extension != nullptr ? extension : u"";
  m_ofn.lpstrDefExt = extension != nullptr ? m_defaultExtension.GetString() : nullptr;
}

UINT_PTR CALLBACK CFileDialog::HookProc(HWND, UINT message, WPARAM, LPARAM lParam) {
  if (message != WM_NOTIFY) return 0;
  const OFNOTIFYW* notification = reinterpret_cast<const OFNOTIFYW*>(lParam);
  auto* dialog = reinterpret_cast<CFileDialog*>(notification->lpOFN->lCustData);
  if (notification->hdr.code == CDN_TYPECHANGE) dialog->OnTypeChange();
  return 0;
}
