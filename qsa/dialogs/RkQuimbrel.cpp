// The partner download dialog's stand-in body.
#include "qsa/dialogs/RkQuimbrel.h"

#include <cstddef>
#include <cstring>
#include <utility>

#include "qsa/base/RkQsaException.h"
#include "qsa/dialogs/RkQsaDlgStandInStep.h"
#include "qsa_helper/BasicLogLog.h"
#include "qsa_helper/BasicLogScopeLog.h"

namespace {

constexpr LPCWSTR kErrorSource = u"qsa\\dialogs\\quimbrel";

}  // namespace

CRkQuimbrel::CRkQuimbrel(CRkQsaDlgOwner* owner, CWnd* parent)
    : CRkQsaDlgBase(owner, IDD_QSA_QUIMBREL, parent) {
  // Throwing from the constructor means that no dialog object exists without its window.
  if (!Create(IDD_QSA_QUIMBREL, parent)) {
    throw new CRkQsaException(kErrorSource, __LINE__, E_FAIL, IDS_QUIMBREL_DIALOG_FAILED);
  }
}

void CRkQuimbrel::ExecuteDownload() { Execute(false); }

void CRkQuimbrel::ExecuteSettingDownload() { Execute(true); }

void CRkQuimbrel::Execute(bool setting) {
  C_BasicLog_ScopeLog scope(LOG_DEBUG, g_pBasicLog, u"CRkQuimbrel::ExecuteDownload()");
  // The record is cleared first, so nothing of an earlier run remains when the owner fills in less
  // or there is no owner; the modal loop runs in either case.
  std::memset(static_cast<void*>(&m_Download), 0, sizeof m_Download);
  if (CRkQsaDlgOwner* owner = GetOwner()) {
    if (setting) {
      owner->CB_GetQuimbrelSetting(&m_Download);
    } else {
      owner->CB_GetQuimbrelDownload(&m_Download);
    }
  }
  RunModalLoop();
}

CString CRkQuimbrel::GetDownloadFileName() const {
  // The buffer has one character more than the field and starts zeroed, so a name that fills the
  // whole field still ends in a null.
  constexpr size_t kChars = sizeof(m_Download.m_FileName) / sizeof(WCHAR);
  WCHAR name[kChars + 1] = {};
  std::memcpy(name, reinterpret_cast<const BYTE*>(&m_Download) + offsetof(TQuimbrelDownloadInfo, m_FileName),
              sizeof(m_Download.m_FileName));
  return CString(name);
}

void CRkQuimbrel::ShowStatusLine(bool) {}

void CRkQuimbrel::Step() { RunStandInStep(*this); }

// OK does nothing here; the dialog ends through Step or OnCancel.
void CRkQuimbrel::OnOK() {}

void CRkQuimbrel::OnCancel() { EndDialog(IDCANCEL); }
