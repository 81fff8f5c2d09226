// The IE host window: a child window holding the WebBrowser control in a control host, which navigates with the
// window's user agent and hands the control's navigation events to its owner's IRkNotifyEvents sink. It keeps the
// status of the last navigation error, which tells its owner whether a page was reached.
#pragma once

#include "orvekqsa/IRkQsaBrowserCallbacks.h"
#include "platform/browser/WebBrowserInterfaces.h"
#include "platform/com/ComPtr.h"
#include "platform/mfc/CException.h"
#include "platform/mfc/CString.h"
#include "platform/mfc/CWnd.h"
#include "qsa/dialogs/RkMimeFilter.h"
#include "qsa/transport/RkHttpFile.h"

// The owner's event interface of a browser window; every operation returns an HRESULT.
struct IRkNotifyEvents : public IUnknown {
  virtual HRESULT STDMETHODCALLTYPE NotifyCreate(HWND browserWindow, IWebBrowser2* browser) = 0;
  virtual HRESULT STDMETHODCALLTYPE NotifyDestroy(HWND browserWindow) = 0;
  virtual HRESULT STDMETHODCALLTYPE NotifySecure(BOOL https) = 0;
  // S_OK: the window stays; S_FALSE: it may close.
  virtual HRESULT STDMETHODCALLTYPE NotifyWindowClosing() = 0;
  virtual HRESULT STDMETHODCALLTYPE NotifyBeforeNavigate(VARIANT* url, VARIANT* flags, VARIANT* targetFrameName,
                                                         VARIANT* postData, VARIANT* headers, VARIANT_BOOL* cancel) = 0;
  virtual HRESULT STDMETHODCALLTYPE NotifyNavigateComplete(VARIANT* url) = 0;
  virtual HRESULT STDMETHODCALLTYPE NotifyStatusText(BSTR text) = 0;
  virtual HRESULT STDMETHODCALLTYPE NotifyProgress(long progress, long maximum) = 0;
  // S_FALSE with *cancel set lets the window take the new page over.
  virtual HRESULT STDMETHODCALLTYPE NotifyNewWindow(BSTR openerUrl, BSTR url, VARIANT_BOOL* cancel) = 0;
  virtual HRESULT STDMETHODCALLTYPE NotifyTitle(BSTR title) = 0;
  // S_FALSE asks for NotifyNavigateComplete with the same address.
  virtual HRESULT STDMETHODCALLTYPE NotifyDocumentComplete(VARIANT* url) = 0;
};

// {29141852-0E5F-4016-B480-CAB2FA516D11}
inline constexpr IID IID_IRkNotifyEvents = {
    0x29141852, 0x0E5F, 0x4016, {0xB4, 0x80, 0xCA, 0xB2, 0xFA, 0x51, 0x6D, 0x11}};

template <>
struct InterfaceId<IRkNotifyEvents> {
  static constexpr const IID& value = IID_IRkNotifyEvents;
};
template <>
struct InterfaceId<IRkNotifyExtendedMenuEvents> {
  static constexpr const IID& value = IID_IRkNotifyExtendedMenuEvents;
};

// Creation flags of CRkWebBrowser::Create.
inline constexpr DWORD RKWB_NO_BLANK_FIRST_MESSAGES = 0x2;
inline constexpr DWORD RKWB_NO_BLANK_FIRST = 0x4;
inline constexpr DWORD RKWB_HOST_MENU_ONLY = 0x10;
inline constexpr DWORD RKWB_HSCROLL = 0x100000;
inline constexpr DWORD RKWB_VSCROLL = 0x200000;
inline constexpr DWORD RKWB_STYLE_GROUP = 0x400000;
inline constexpr DWORD RKWB_STYLE_TABSTOP = 0x800000;

// The text of an event's argument: a VT_BSTR, one it refers to, or another kind converted; empty when none.
CString VariantText(const VARIANT* value);

// Writes a long text at level 7, its secrets redacted, in pieces of kLogPieceChars, each as its own "%s" line.
void LogTextInPieces(const CString& text);
inline constexpr int kLogPieceChars = 5120;

// Owned by references only: each owner holds one and releases it when done, the window itself one from its
// creation to its end; the last Release deletes the object. Registered as a MIME filter (Register,
// RegisterDefault, Unregister of its base), the filters made for it report to its sink. It is the page host of
// every document it shows: host flags, context menus (with an owner's own menu on top of the browser's), keys,
// script errors and page messages are its answers.
class CRkWebBrowser : public CWnd,
                      public CRkMimeFilter,
                      public IDocHostUIHandler,
                      public CRkHttpFile,
                      public IOleCommandTarget,
                      public IDocHostShowUI {
 public:
  // A new browser window object whose one reference the returned pointer holds; its window comes with Create.
  static CComPtr<CRkWebBrowser> New();
  CRkWebBrowser(const CRkWebBrowser&) = delete;
  CRkWebBrowser& operator=(const CRkWebBrowser&) = delete;

  // E_INVALIDARG without sink, parent, rect or name; E_HANDLE when the parent has no class-library window; E_FAIL
  // when the window (or, on WM_CREATE, the control) cannot be made.
  using CWnd::Create;
  HRESULT Create(IRkNotifyEvents* sink, HWND parent, const RECT* rect, LPCWSTR name, DWORD flags);
  // E_FAIL for an empty address; else S_OK whatever the control does.
  HRESULT Navigate(LPCWSTR address);
  HRESULT NavigateBlank();
  // The status code of the last NavigateError event; 0 again when a page navigation starts.
  DWORD GetLastNavigateError() const { return m_LastNavigateError; }

  // Sets or clears the bit of one context-menu kind ("CONTEXT_MENU_IMAGE", any case) in the mask of the kinds
  // shown; an unknown name changes nothing.
  void SetContextMenuFlag(LPCWSTR name, bool on);
  // The owner's menu shown in the context menus: 1 when the record is taken (size 272, a module, a menu id), else
  // 0. A taken menu stays for the window's life.
  int SetExtendedContextMenu(const TExtendedMenuInfo* menu);

  // One count shared by the window's interfaces; QueryInterface answers IUnknown, IDocHostUIHandler,
  // IOleCommandTarget and IDocHostShowUI only. The internet session is handed the window's class factory directly
  // and asks it for nothing but its identity; the filters it makes are objects of their own.
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override;
  ULONG STDMETHODCALLTYPE AddRef() override;
  ULONG STDMETHODCALLTYPE Release() override;
  // A new filter instance, as the filter's own factory makes it, that reports to this window's sink.
  HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID iid, void** object) override;
  // The window starts no transfers of its own: both progress hooks answer E_FAIL.
  HRESULT STDMETHODCALLTYPE OnDownloadProgress(CRkHttpFile* source, BYTE percent, BYTE max) override;
  HRESULT STDMETHODCALLTYPE OnUploadProgress(CRkHttpFile* source, BYTE percent, BYTE max) override;

  // The page host's answers (IDocHostUIHandler); only these four do more than decline.
  HRESULT STDMETHODCALLTYPE ShowContextMenu(DWORD id, POINT* point, IUnknown* commandTarget,
                                            IDispatch* element) override;
  HRESULT STDMETHODCALLTYPE GetHostInfo(DOCHOSTUIINFO* info) override;
  HRESULT STDMETHODCALLTYPE ShowUI(DWORD id, IUnknown* activeObject, IUnknown* commandTarget, IUnknown* frame,
                                   IUnknown* document) override;
  HRESULT STDMETHODCALLTYPE HideUI() override;
  HRESULT STDMETHODCALLTYPE UpdateUI() override;
  HRESULT STDMETHODCALLTYPE EnableModeless(BOOL enable) override;
  HRESULT STDMETHODCALLTYPE OnDocWindowActivate(BOOL activate) override;
  HRESULT STDMETHODCALLTYPE OnFrameWindowActivate(BOOL activate) override;
  HRESULT STDMETHODCALLTYPE ResizeBorder(const RECT* border, IUnknown* window, BOOL frameWindow) override;
  HRESULT STDMETHODCALLTYPE TranslateAccelerator(MSG* message, const GUID* group, DWORD command) override;
  HRESULT STDMETHODCALLTYPE GetOptionKeyPath(WCHAR** key, DWORD reserved) override;
  HRESULT STDMETHODCALLTYPE GetDropTarget(IUnknown* dropTarget, IUnknown** replacement) override;
  HRESULT STDMETHODCALLTYPE GetExternal(IDispatch** external) override;
  HRESULT STDMETHODCALLTYPE TranslateUrl(DWORD flags, WCHAR* url, WCHAR** translated) override;
  HRESULT STDMETHODCALLTYPE FilterDataObject(IUnknown* data, IUnknown** filtered) override;
  // The browser shows its own message boxes and help.
  HRESULT STDMETHODCALLTYPE ShowMessage(HWND window, WCHAR* text, WCHAR* caption, DWORD type, WCHAR* helpFile,
                                        DWORD helpContext, LRESULT* result) override;
  HRESULT STDMETHODCALLTYPE ShowHelp(HWND window, WCHAR* helpFile, UINT command, DWORD data, POINT point,
                                     IDispatch* hit) override;
  // Script errors and page messages (the page host's command group), after the settings of section ie.
  HRESULT STDMETHODCALLTYPE QueryStatus(const GUID* group, ULONG count, OLECMD commands[], OLECMDTEXT* text) override;
  HRESULT STDMETHODCALLTYPE Exec(const GUID* group, DWORD commandId, DWORD options, VARIANT* in,
                                 VARIANT* out) override;

 protected:
  CRkWebBrowser();
  ~CRkWebBrowser() override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  // Gives back the reference the window holds on its object from WM_CREATE on.
  void PostNcDestroy() override;

 private:
  // Receives the control's events for the window; it lives as long as the window, and the control lets it go
  // when the window quits it.
  class CEventSink final : public DispatchWithoutTypeInfo<DWebBrowserEvents2> {
   public:
    explicit CEventSink(CRkWebBrowser& owner) : m_owner(owner) {}
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override;
    ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }
    void STDMETHODCALLTYPE StatusTextChange(BSTR text) override;
    void STDMETHODCALLTYPE ProgressChange(LONG progress, LONG maximum) override;
    void STDMETHODCALLTYPE TitleChange(BSTR) override {}
    void STDMETHODCALLTYPE BeforeNavigate2(IDispatch* pDisp, VARIANT* url, VARIANT* flags, VARIANT* targetFrameName,
                                           VARIANT* postData, VARIANT* headers, VARIANT_BOOL* cancel) override;
    void STDMETHODCALLTYPE NavigateComplete2(IDispatch* pDisp, VARIANT* url) override;
    void STDMETHODCALLTYPE DocumentComplete(IDispatch* pDisp, VARIANT* url) override;
    void STDMETHODCALLTYPE NavigateError(IDispatch* pDisp, VARIANT* url, VARIANT* targetFrameName, VARIANT* statusCode,
                                         VARIANT_BOOL* cancel) override;
    void STDMETHODCALLTYPE WindowClosing(VARIANT_BOOL isChildWindow, VARIANT_BOOL* cancel) override;
    void STDMETHODCALLTYPE ClientToHostWindow(LONG* width, LONG* height) override;
    void STDMETHODCALLTYPE NewWindow3(IDispatch** ppDisp, VARIANT_BOOL* cancel, DWORD flags, BSTR urlContext,
                                      BSTR url) override;

   private:
    // Runs the handling of one event; a class-library exception ends the event there.
    template <class Handling>
    static void Guarded(Handling&& handling) {
      try {
        handling();
      } catch (CException* raised) {
        raised->Delete();
      }
    }

    CRkWebBrowser& m_owner;
  };

  // The settings of section ie: host flags, context-menu kinds, browser features.
  void ApplySettings();
  // Gives the document of the event's browser this window as its page host.
  void InstallUIHandler(IDispatch* browser);
  // The document shown gives up its page host; false when there is no document to ask.
  bool ForgetUIHandler();
  void OnWindowClosing(VARIANT_BOOL isChildWindow, VARIANT_BOOL* cancel);
  // Shows the owner's menu (on top of the page menu, when there is one) at the point for the owner window: the
  // owner's answer to a command of its menu, else S_FALSE.
  HRESULT ShowCombinedMenu(HWND owner, IHTMLElement* element, const POINT* point, HMENU pageMenu);
  void OnNewWindow(IDispatch** ppDisp, VARIANT_BOOL* cancel, BSTR urlContext, BSTR url);
  int OnCreate();
  void OnSize();
  void OnDestroy();
  void OnDocumentComplete(VARIANT* url);
  void OnNavigateError(VARIANT* url, VARIANT* targetFrameName, VARIANT* statusCode, VARIANT_BOOL* cancel);
  // The owner's IRkNotifyEvents asked anew, or null when the sink answers none.
  CComPtr<IRkNotifyEvents> Sink() const;
  // Quits the control and destroys its host window.
  void DestroyControl();
  // The process-wide keyboard hook: one entry per browser window, the hook there while any entry is.
  static void AddKeyboardHookEntry(HWND window, IOleInPlaceActiveObject* control);
  static void RemoveKeyboardHookEntry(HWND window);

  LONG m_references = 1;
  DWORD m_ContextMenuMask = 0;
  bool m_HandleCtrlN = false;
  bool m_HandleBackspace = true;
  DWORD m_UIFlags = 0;
  DWORD m_DoubleClick = 0;
  DWORD m_LastNavigateError = 0;
  CComPtr<IWebBrowser2> m_control;
  // The control's host window, which the control fills; null without control.
  HWND m_host = nullptr;
  DWORD m_CreateFlags = 0;
  CComPtr<IRkNotifyEvents> m_pNotify;
  CString m_windowName;
  // The window of this window's keyboard-hook entry; null without one.
  HWND m_keyboardHookWindow = nullptr;
  bool m_extendedMenuSet = false;
  TExtendedMenuInfo m_extendedMenu{sizeof(TExtendedMenuInfo), nullptr, 0, {}};
  // A new window of the page was taken over or cancelled: the page's next closing goes one page back instead.
  bool m_RedirectedNewWindow = false;
  CEventSink m_events{*this};
};
