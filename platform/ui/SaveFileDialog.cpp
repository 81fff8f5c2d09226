/*
 * A save dialog without a screen: GetSaveFileNameW copies the caller's structure into a request,
 * lets the installed responder answer it, and completes and checks the chosen path before writing
 * it back. Questions about an existing file go through MessageBoxW. A missing responder, a
 * cancelled answer or a refused path all end in FALSE, and the function fills the file buffer only
 * after the last check.
 */
#include "platform/ui/SaveFileDialog.h"

#include <mutex>

#include "platform/fs/FileAttributes.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/WindowMessages.h"

namespace {

// Guards g_responder. It is copied out under the lock and called without it, so a responder may show a dialog.
std::mutex g_responderLock;
platform::SaveDialogResponder g_responder;

constexpr WCHAR kSaveTitle[] = u"Speichern unter";

platform::SaveDialogResponder CurrentResponder() {
  std::lock_guard<std::mutex> hold(g_responderLock);
  return g_responder;
}

std::u16string TextOrEmpty(LPCWSTR text) { return text != nullptr ? std::u16string(text) : std::u16string(); }

// Splits a list of null-terminated pairs that ends with an empty string: "Text", "*.txt", "" gives
// one pair.
std::vector<std::pair<std::u16string, std::u16string>> FileTypes(LPCWSTR filter) {
  std::vector<std::pair<std::u16string, std::u16string>> types;
  while (filter != nullptr && *filter != u'\0') {
    std::u16string shown(filter);
    filter += shown.size() + 1;
    std::u16string pattern(filter);
    // An empty pattern is itself the end of the list, and filter now points past it, so the loop
    // must stop without reading on; the name is kept with an empty pattern.
    const bool last = pattern.empty();
    filter += pattern.size() + 1;
    types.emplace_back(std::move(shown), std::move(pattern));
    if (last) break;
  }
  return types;
}

platform::SaveDialogRequest RequestOf(const OPENFILENAMEW& dialog) {
  return {dialog.hwndOwner,
          dialog.lpstrTitle != nullptr ? std::u16string(dialog.lpstrTitle) : std::u16string(kSaveTitle),
          TextOrEmpty(dialog.lpstrFile),
          TextOrEmpty(dialog.lpstrDefExt),
          FileTypes(dialog.lpstrFilter),
          dialog.nFilterIndex,
          dialog.Flags};
}

// There is no dialog window, so the hook gets null handles; the notification lives only for the
// call.
void NotifyHook(OPENFILENAMEW& dialog, UINT code) {
  if ((dialog.Flags & OFN_ENABLEHOOK) == 0 || dialog.lpfnHook == nullptr) return;
  OFNOTIFYW notification{{nullptr, 0, code}, &dialog, dialog.lpstrFile};
  dialog.lpfnHook(nullptr, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&notification));
}

// The colon counts as a separator too, so "C:a.txt" has its name at 2.
size_t NameStart(const std::u16string& path) {
  const size_t separator = path.find_last_of(u"\\/:");
  return separator == std::u16string::npos ? 0 : separator + 1;
}

// Where the extension's "." stands, or npos when the name has none.
size_t ExtensionDot(const std::u16string& path) {
  // A dot in a folder name does not count: in "C:\v1.2\log" the dot is at 5 but the name starts at
  // 8.
  const size_t dot = path.rfind(u'.');
  return dot == std::u16string::npos || dot < NameStart(path) ? std::u16string::npos : dot;
}

bool MayReplace(const OPENFILENAMEW& dialog, const std::u16string& path, const std::u16string& title) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return true;
  // Checked before the overwrite flag, so a read-only file is refused without the replace
  // question.
  if ((dialog.Flags & OFN_NOREADONLYRETURN) != 0 && (attributes & FILE_ATTRIBUTE_READONLY) != 0) {
    const std::u16string text = path + u"\r\nDie Datei ist schreibgeschützt. Wählen Sie einen anderen Namen.";
    MessageBoxW(dialog.hwndOwner, text.c_str(), title.c_str(), MB_OK | MB_ICONEXCLAMATION);
    return false;
  }
  if ((dialog.Flags & OFN_OVERWRITEPROMPT) == 0) return true;
  const std::u16string text = path + u" ist bereits vorhanden.\r\nMöchten Sie sie ersetzen?";
  return MessageBoxW(dialog.hwndOwner, text.c_str(), title.c_str(), MB_YESNO | MB_ICONEXCLAMATION) == IDYES;
}

}  // namespace

BOOL GetSaveFileNameW(LPOPENFILENAMEW dialog) {
  if (dialog == nullptr || dialog->lpstrFile == nullptr || dialog->nMaxFile == 0) return FALSE;
  const platform::SaveDialogResponder responder = CurrentResponder();
  if (!responder) return FALSE;
  const platform::SaveDialogRequest request = RequestOf(*dialog);
  const platform::SaveDialogAnswer answer = responder(request);
  if (!answer.accepted || answer.fileName.empty()) return FALSE;
  if (answer.fileType != 0 && answer.fileType != dialog->nFilterIndex) {
    // The index is stored before the hook runs, so the hook sees the new type. The default
    // extension is read from the structure only afterwards, so a hook that changes it decides what
    // is appended.
    dialog->nFilterIndex = answer.fileType;
    NotifyHook(*dialog, CDN_TYPECHANGE);
  }
  std::u16string path = answer.fileName;
  const std::u16string extension = TextOrEmpty(dialog->lpstrDefExt);
  if (ExtensionDot(path) == std::u16string::npos && !extension.empty()) path += u"." + extension;
  // The terminator needs a place as well: nMaxFile 260 admits at most 259 characters. The length
  // is tested first, so nobody is asked about replacing a file whose path would not fit.
  if (path.size() >= dialog->nMaxFile || !MayReplace(*dialog, path, request.title)) return FALSE;
  path.copy(dialog->lpstrFile, path.size());
  dialog->lpstrFile[path.size()] = u'\0';
  const size_t dot = ExtensionDot(path);
  dialog->nFileOffset = static_cast<WORD>(NameStart(path));
  // For "C:\dir\a.txt" the offsets are 7 and 9; without a dot the extension offset points at the
  // terminator.
  dialog->nFileExtension = static_cast<WORD>(dot == std::u16string::npos ? path.size() : dot + 1);
  return TRUE;
}

namespace platform {

// A dialog that has already copied the old responder still finishes with it; the returned one lets
// the caller restore it.
SaveDialogResponder SetSaveDialogResponder(SaveDialogResponder responder) {
  std::lock_guard<std::mutex> hold(g_responderLock);
  SaveDialogResponder previous = std::move(g_responder);
  g_responder = std::move(responder);
  return previous;
}

}  // namespace platform
