#include "qsa/base/MyFileDialog.h"

namespace {

constexpr WCHAR kDefaultExtension[] = u"crp";
constexpr WCHAR kFilter[] = u"Logfile (*.crp)|*.crp||";

}  // namespace

CMyFileDialog::CMyFileDialog(LPCWSTR defaultFile)
    : CFileDialog(FALSE, kDefaultExtension, defaultFile, OFN_OVERWRITEPROMPT | OFN_NOREADONLYRETURN, kFilter, nullptr,
                  0, TRUE) {}

void CMyFileDialog::OnTypeChange() { SetDefExt(kDefaultExtension); }
