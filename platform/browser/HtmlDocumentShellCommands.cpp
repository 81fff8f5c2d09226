// The document's answers to the browser's own commands that a host building a context menu sends, and the window
// the document is shown in.
#include "platform/browser/HtmlDocument.h"
#include "platform/ui/Menu.h"

namespace platform::browser {

namespace {

// The encodings the browser offers for a page; the browser's own commands, which a host does not carry out.
struct EncodingItem {
  UINT id;
  const char16_t* text;
};
constexpr EncodingItem kEncodings[] = {
    {0x7001, u"Unicode (UTF-8)"},
    {0x7002, u"Western European (Windows)"},
    {0x7003, u"Western European (ISO)"},
};

HMENU MenuOf(const VARIANT* value) {
  if (value == nullptr || value->vt != VT_I8) return nullptr;
  return reinterpret_cast<HMENU>(static_cast<intptr_t>(value->llVal));
}

}  // namespace

HRESULT HtmlDocument::ExecShellCommand(DWORD commandId, const VARIANT* in, VARIANT* out) {
  switch (commandId) {
    case SHDVID_GETMIMECSETMENU: {
      if (out == nullptr) return E_POINTER;
      const HMENU menu = CreatePopupMenu();
      if (menu == nullptr) return E_OUTOFMEMORY;
      for (const EncodingItem& encoding : kEncodings) AppendMenuW(menu, MF_STRING, encoding.id, encoding.text);
      VariantClear(out);
      out->vt = VT_I8;
      out->llVal = static_cast<LONGLONG>(reinterpret_cast<intptr_t>(menu));
      return S_OK;
    }
    case SHDVID_ADDMENUEXTENSIONS:
      // No extension is registered with the browser: the menu stays as it is.
      return IsMenu(MenuOf(in)) ? S_OK : E_INVALIDARG;
    default:
      return OLECMDERR_E_NOTSUPPORTED;
  }
}

HRESULT STDMETHODCALLTYPE HtmlDocument::GetWindow(HWND* window) {
  if (window == nullptr) return E_POINTER;
  *window = m_host == nullptr ? nullptr : m_host->HostWindow();
  return *window == nullptr ? E_FAIL : S_OK;
}

HRESULT STDMETHODCALLTYPE HtmlDocument::ContextSensitiveHelp(BOOL) { return E_NOTIMPL; }

}  // namespace platform::browser
