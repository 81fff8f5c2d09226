#include "platform/mfc/AfxMessageBox.h"

#include <cstdio>
#include <mutex>
#include <vector>

#include "platform/mfc/CString.h"
#include "platform/types/WideString.h"

namespace {

// Guards the installed responder; it is copied out under the lock and called without it, so a responder may show
// a box of its own.
std::mutex g_responderLock;
AfxMessageBoxResponder g_responder;

int AnswerOnStderr(LPCWSTR text, UINT type) {
  std::fprintf(stderr, "[message box] %s\n", Utf16ToUtf8(text ? text : u"").c_str());
  return AfxDefaultMessageBoxButton(type);
}

}  // namespace

AfxMessageBoxResponder AfxSetMessageBoxResponder(AfxMessageBoxResponder responder) {
  std::lock_guard<std::mutex> hold(g_responderLock);
  std::swap(g_responder, responder);
  return responder;
}

int AfxDefaultMessageBoxButton(UINT type) {
  static const std::vector<int> kButtons[] = {
      {IDOK},           {IDOK, IDCANCEL},  {IDABORT, IDRETRY, IDIGNORE},       {IDYES, IDNO, IDCANCEL},
      {IDYES, IDNO},    {IDRETRY, IDCANCEL}, {IDCANCEL, IDTRYAGAIN, IDCONTINUE}};
  const UINT kind = type & MB_TYPEMASK;
  if (kind >= std::size(kButtons)) return IDOK;
  const std::vector<int>& buttons = kButtons[kind];
  const size_t index = (type & MB_DEFMASK) >> 8;
  return index < buttons.size() ? buttons[index] : buttons.front();
}

int AfxMessageBox(LPCWSTR text, UINT type, UINT helpId) {
  AfxMessageBoxResponder responder;
  {
    std::lock_guard<std::mutex> hold(g_responderLock);
    responder = g_responder;
  }
  return responder ? responder(text, type, helpId) : AnswerOnStderr(text, type);
}

int AfxMessageBox(UINT textId, UINT type, UINT helpId) {
  CString text;
  text.LoadString(textId);
  return AfxMessageBox(text.GetString(), type, helpId == static_cast<UINT>(-1) ? textId : helpId);
}
