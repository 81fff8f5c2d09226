// The common file-save dialog. The layer has no screen: every dialog goes to one responder that the host or a test
// sets, which answers as the user would, with a file name (or a cancel) and the file type chosen; without a
// responder the dialog is cancelled. The dialog then does what its flags ask (default extension, read-only refusal,
// overwrite prompt in a message box) and tells the hook procedure when the user chose another file type.
#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/types/BaseTypes.h"

#define OFN_READONLY 0x00000001u
#define OFN_OVERWRITEPROMPT 0x00000002u
#define OFN_HIDEREADONLY 0x00000004u
#define OFN_ENABLEHOOK 0x00000020u
#define OFN_PATHMUSTEXIST 0x00000800u
#define OFN_NOREADONLYRETURN 0x00008000u
#define OFN_EXPLORER 0x00080000u

#define CDN_FIRST (0u - 601u)
#define CDN_TYPECHANGE (CDN_FIRST - 6u)

// The header of a notification.
struct NMHDR {
  HWND hwndFrom;
  UINT_PTR idFrom;
  UINT code;
};

// Called with WM_NOTIFY and an OFNOTIFYW in lParam; the answer is ignored.
typedef UINT_PTR(CALLBACK* LPOFNHOOKPROC)(HWND, UINT, WPARAM, LPARAM);

// The dialog's record, as far as this layer reads it. The filter is pairs of texts (shown text, pattern), each
// ended by a NUL, the list ended by another; nFilterIndex counts the pairs from 1. On success lpstrFile holds the
// full path, nFileOffset and nFileExtension the positions of its name and extension.
struct OPENFILENAMEW {
  DWORD lStructSize;
  HWND hwndOwner;
  LPCWSTR lpstrFilter;
  DWORD nFilterIndex;
  LPWSTR lpstrFile;
  DWORD nMaxFile;
  LPCWSTR lpstrTitle;
  DWORD Flags;
  WORD nFileOffset;
  WORD nFileExtension;
  LPCWSTR lpstrDefExt;
  LPARAM lCustData;
  LPOFNHOOKPROC lpfnHook;
};
typedef OPENFILENAMEW* LPOPENFILENAMEW;

// A notification of the dialog: the record (whose lpstrDefExt and Flags the hook may change) and the file name.
struct OFNOTIFYW {
  NMHDR hdr;
  LPOPENFILENAMEW lpOFN;
  LPWSTR pszFile;
};

// TRUE with the chosen path in lpstrFile; FALSE when the user cancelled, refused to replace a file, chose a read-only
// file under OFN_NOREADONLYRETURN, or the path does not fit into nMaxFile characters.
BOOL GetSaveFileNameW(LPOPENFILENAMEW dialog);

namespace platform {

// What the user sees: owner, title, the file name shown at first, default extension, the file types
// (shown text, pattern), the type shown at first (from 1) and the OFN_* flags.
struct SaveDialogRequest {
  HWND owner;
  std::u16string title;
  std::u16string fileName;
  std::u16string defaultExtension;
  std::vector<std::pair<std::u16string, std::u16string>> fileTypes;
  DWORD fileType;
  DWORD flags;
};

// What the user did: accepted a file name, or cancelled; fileType 0 leaves the type as shown.
struct SaveDialogAnswer {
  bool accepted = false;
  std::u16string fileName;
  DWORD fileType = 0;
};

using SaveDialogResponder = std::function<SaveDialogAnswer(const SaveDialogRequest& request)>;

// Installs the responder of every later dialog and returns the one it replaces; an empty function restores the
// default, which cancels.
SaveDialogResponder SetSaveDialogResponder(SaveDialogResponder responder);

}  // namespace platform
