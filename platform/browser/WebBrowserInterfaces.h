// The WebBrowser control's navigation events and the HTML document interfaces, as far as the component calls them;
// the control's automation interface and the element interfaces a host also calls come from the public header. The
// layer calls them early-bound through their vtables: the event interface is a typed interface here (its methods in
// the order of their dispatch ids), not a late-bound dispatch interface.
#pragma once

#include "orvekqsa/WebBrowser.h"
#include "platform/com/Dispatch.h"
#include "platform/com/InterfaceId.h"
#include "platform/com/SafeArray.h"
#include "platform/com/Variant.h"
#include "platform/types/BaseTypes.h"
#include "platform/ui/WindowTypes.h"

// Dispatch ids of the navigation events.
#define DISPID_STATUSTEXTCHANGE 102
#define DISPID_PROGRESSCHANGE 108
#define DISPID_TITLECHANGE 113
#define DISPID_BEFORENAVIGATE2 250
#define DISPID_NEWWINDOW2 251
#define DISPID_NAVIGATECOMPLETE2 252
#define DISPID_DOCUMENTCOMPLETE 259
#define DISPID_WINDOWCLOSING 263
#define DISPID_WINDOWSETWIDTH 266
#define DISPID_WINDOWSETHEIGHT 267
#define DISPID_CLIENTTOHOSTWINDOW 268
#define DISPID_NAVIGATEERROR 271
#define DISPID_NEWWINDOW3 273

// Flags of NewWindow3: the window was asked for by the user (a key, a click), not by a page's own script.
#define NWMF_USERINITED 0x2u
#define NWMF_USERREQUESTED 0x80u

// The kinds of context menu, by the element right-clicked.
#define CONTEXT_MENU_DEFAULT 0
#define CONTEXT_MENU_IMAGE 1
#define CONTEXT_MENU_CONTROL 2
#define CONTEXT_MENU_TABLE 3
#define CONTEXT_MENU_TEXTSELECT 4
#define CONTEXT_MENU_ANCHOR 5
#define CONTEXT_MENU_UNKNOWN 6

// Commands of the page host's command group, which the control sends to its host's command target. The in value
// is the document (VT_UNKNOWN); the out value of a handled script error is VT_BOOL: whether the scripts run on.
#define OLECMDID_SHOWSCRIPTERROR 40
#define OLECMDID_SHOWMESSAGE 41

// {8856F961-340A-11D0-A96B-00C04FD705A2}
inline constexpr CLSID CLSID_WebBrowser = {
    0x8856F961, 0x340A, 0x11D0, {0xA9, 0x6B, 0x00, 0xC0, 0x4F, 0xD7, 0x05, 0xA2}};

// The elements of a document in document order.
struct IHTMLElementCollection : public IDispatch {
  virtual HRESULT STDMETHODCALLTYPE get_length(LONG* length) = 0;
  // name as a number (VT_I4, VT_I2, VT_INT) is the position of the element; index is then not looked at. S_OK with
  // null past the end; E_INVALIDARG for a name of another type.
  virtual HRESULT STDMETHODCALLTYPE item(VARIANT name, VARIANT index, IDispatch** element) = 0;
};

struct IHTMLDocument2 : public IDispatch {
  // Every element of the page; a page without a tree gives an empty collection.
  virtual HRESULT STDMETHODCALLTYPE get_all(IHTMLElementCollection** all) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_title(BSTR* title) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_URL(BSTR* url) = 0;
  // The page's Content-Type without parameters, or "text/html".
  virtual HRESULT STDMETHODCALLTYPE get_mimeType(BSTR* type) = 0;
  // The body element; S_OK with null for a document without one.
  virtual HRESULT STDMETHODCALLTYPE get_body(IHTMLElement** body) = 0;
  // open starts a written page (only "text/html", or no type); write and writeln add the texts of the array's
  // elements (VT_BSTR variants, or BSTRs), writeln each with a line end; close parses what was written as the
  // document's page, which keeps the document's address. Writing without open opens first.
  virtual HRESULT STDMETHODCALLTYPE write(SAFEARRAY* texts) = 0;
  virtual HRESULT STDMETHODCALLTYPE writeln(SAFEARRAY* texts) = 0;
  virtual HRESULT STDMETHODCALLTYPE open(BSTR type, VARIANT name, VARIANT features, VARIANT replace,
                                         IDispatch** window) = 0;
  virtual HRESULT STDMETHODCALLTYPE close() = 0;
};

struct IHTMLDocument3 : public IDispatch {
  // The first element in document order whose id is the text (exact case); S_OK with null when there is none.
  virtual HRESULT STDMETHODCALLTYPE getElementById(BSTR id, IHTMLElement** element) = 0;
};

// The document's command target; the document answers the refresh command of the HTML command group.
struct OLECMD {
  ULONG cmdID;
  DWORD cmdf;
};
struct OLECMDTEXT {
  DWORD cmdtextf;
  ULONG cwActual;
  ULONG cwBuf;
  WCHAR rgwz[1];
};
#define OLECMDF_SUPPORTED 0x1u
#define OLECMDF_ENABLED 0x2u
#define OLECMDEXECOPT_DODEFAULT 0u
#define OLECMDERR_E_NOTSUPPORTED static_cast<HRESULT>(0x80040100L)
#define OLECMDERR_E_UNKNOWNGROUP static_cast<HRESULT>(0x80040104L)
// Commands of the browser's own group (CGID_ShellDocView) that a host building a context menu sends.
#define SHDVID_GETMIMECSETMENU 27
#define SHDVID_ADDMENUEXTENSIONS 53
// Loads the page at the document's address again (without BeforeNavigate2, as a reload is no new navigation).
#define IDM_REFRESH 2300

struct IOleCommandTarget : public IUnknown {
  // Sets cmdf of each command: OLECMDF_SUPPORTED | OLECMDF_ENABLED for a command the target runs, else 0.
  virtual HRESULT STDMETHODCALLTYPE QueryStatus(const GUID* group, ULONG count, OLECMD commands[],
                                                OLECMDTEXT* text) = 0;
  virtual HRESULT STDMETHODCALLTYPE Exec(const GUID* group, DWORD commandId, DWORD options, VARIANT* in,
                                         VARIANT* out) = 0;
};

// What the page host tells the browser about itself.
struct DOCHOSTUIINFO {
  ULONG cbSize;
  DWORD dwFlags;
  DWORD dwDoubleClick;
  WCHAR* pchHostCss;
  WCHAR* pchHostNS;
};

// The page host's say over the browser's own message boxes and help: E_NOTIMPL lets the browser show them.
struct IDocHostShowUI : public IUnknown {
  virtual HRESULT STDMETHODCALLTYPE ShowMessage(HWND window, WCHAR* text, WCHAR* caption, DWORD type, WCHAR* helpFile,
                                                DWORD helpContext, LRESULT* result) = 0;
  virtual HRESULT STDMETHODCALLTYPE ShowHelp(HWND window, WCHAR* helpFile, UINT command, DWORD data, POINT point,
                                             IDispatch* hit) = 0;
};

// An object's window: the document's is the control's window, which owns the menus shown over the page.
struct IOleWindow : public IUnknown {
  virtual HRESULT STDMETHODCALLTYPE GetWindow(HWND* window) = 0;
  virtual HRESULT STDMETHODCALLTYPE ContextSensitiveHelp(BOOL enterMode) = 0;
};

// The control as the active object of its window: a host hands it the keys of the thread's messages first.
// TranslateAccelerator answers S_OK when the key was taken (the message is then not to be dispatched), S_FALSE
// when the message goes on as usual.
struct IOleInPlaceActiveObject : public IOleWindow {
  virtual HRESULT STDMETHODCALLTYPE TranslateAccelerator(MSG* message) = 0;
  virtual HRESULT STDMETHODCALLTYPE OnFrameWindowActivate(BOOL activate) = 0;
  virtual HRESULT STDMETHODCALLTYPE OnDocWindowActivate(BOOL activate) = 0;
  virtual HRESULT STDMETHODCALLTYPE ResizeBorder(const RECT* border, IUnknown* frame, BOOL frameWindow) = 0;
  virtual HRESULT STDMETHODCALLTYPE EnableModeless(BOOL enable) = 0;
};

// The page host's answers to the browser: menus, host facts, keys, addresses. The in-place objects the browser
// passes are taken as IUnknown: the host never calls them. The control asks GetHostInfo for every document it
// shows, ShowContextMenu at a right click (S_OK: the host handled it, no menu of the browser's), TranslateAccelerator
// at a key (S_FALSE: the browser handles it) and TranslateUrl for every navigation a page starts (S_OK with an
// address from CoTaskMemAlloc: that address is used instead).
struct IDocHostUIHandler : public IUnknown {
  virtual HRESULT STDMETHODCALLTYPE ShowContextMenu(DWORD id, POINT* point, IUnknown* commandTarget,
                                                    IDispatch* element) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetHostInfo(DOCHOSTUIINFO* info) = 0;
  virtual HRESULT STDMETHODCALLTYPE ShowUI(DWORD id, IUnknown* activeObject, IUnknown* commandTarget, IUnknown* frame,
                                           IUnknown* document) = 0;
  virtual HRESULT STDMETHODCALLTYPE HideUI() = 0;
  virtual HRESULT STDMETHODCALLTYPE UpdateUI() = 0;
  virtual HRESULT STDMETHODCALLTYPE EnableModeless(BOOL enable) = 0;
  virtual HRESULT STDMETHODCALLTYPE OnDocWindowActivate(BOOL activate) = 0;
  virtual HRESULT STDMETHODCALLTYPE OnFrameWindowActivate(BOOL activate) = 0;
  virtual HRESULT STDMETHODCALLTYPE ResizeBorder(const RECT* border, IUnknown* window, BOOL frameWindow) = 0;
  virtual HRESULT STDMETHODCALLTYPE TranslateAccelerator(MSG* message, const GUID* group, DWORD command) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetOptionKeyPath(WCHAR** key, DWORD reserved) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetDropTarget(IUnknown* dropTarget, IUnknown** replacement) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetExternal(IDispatch** external) = 0;
  virtual HRESULT STDMETHODCALLTYPE TranslateUrl(DWORD flags, WCHAR* url, WCHAR** translated) = 0;
  virtual HRESULT STDMETHODCALLTYPE FilterDataObject(IUnknown* data, IUnknown** filtered) = 0;
};

// A document's say over its page host: the handler (may be null) is kept by the control showing the document and
// asked for every document it shows from then on. The handler is also the host's command target when it answers
// IOleCommandTarget. E_FAIL for a document no control shows any more.
struct ICustomDoc : public IUnknown {
  virtual HRESULT STDMETHODCALLTYPE SetUIHandler(IDocHostUIHandler* handler) = 0;
};

// The control's events, raised on the thread that created it. pDisp is the control's IWebBrowser2; addresses
// come as VT_BSTR variants; the status code of NavigateError is a VT_I4: the HTTP status of an answer of 400 or
// above, else the Internet layer's error (ERROR_INTERNET_*), or ERROR_INSUFFICIENT_BUFFER for a page above the cap.
struct DWebBrowserEvents2 : public IDispatch {
  // The status line's text: the address under the mouse, the page's window.status, what a load is doing.
  virtual void STDMETHODCALLTYPE StatusTextChange(BSTR /*text*/) {}
  // How far the load of a page is: progress of maximum, -1 when it is done.
  virtual void STDMETHODCALLTYPE ProgressChange(LONG /*progress*/, LONG /*maximum*/) {}
  virtual void STDMETHODCALLTYPE TitleChange(BSTR text) = 0;
  // Setting *cancel to VARIANT_TRUE drops the navigation without further events.
  virtual void STDMETHODCALLTYPE BeforeNavigate2(IDispatch* pDisp, VARIANT* url, VARIANT* flags,
                                                 VARIANT* targetFrameName, VARIANT* postData, VARIANT* headers,
                                                 VARIANT_BOOL* cancel) = 0;
  virtual void STDMETHODCALLTYPE NavigateComplete2(IDispatch* pDisp, VARIANT* url) = 0;
  virtual void STDMETHODCALLTYPE DocumentComplete(IDispatch* pDisp, VARIANT* url) = 0;
  // The page's script closes its window (window.close); *cancel set to VARIANT_TRUE keeps it. The control itself
  // stays either way: its host decides what closing means.
  virtual void STDMETHODCALLTYPE WindowClosing(VARIANT_BOOL /*isChildWindow*/, VARIANT_BOOL* /*cancel*/) {}
  // The page's script resizes its window (window.resizeTo): the outer size asked for, then ClientToHostWindow.
  virtual void STDMETHODCALLTYPE WindowSetWidth(LONG /*width*/) {}
  virtual void STDMETHODCALLTYPE WindowSetHeight(LONG /*height*/) {}
  // The client size asked for, which the host may change into the size of its own window.
  virtual void STDMETHODCALLTYPE ClientToHostWindow(LONG* /*width*/, LONG* /*height*/) {}
  // Setting *cancel to VARIANT_TRUE ends the navigation here; otherwise the control shows an empty error page
  // for the address and raises NavigateComplete2 and DocumentComplete for it.
  virtual void STDMETHODCALLTYPE NavigateError(IDispatch* pDisp, VARIANT* url, VARIANT* targetFrameName,
                                               VARIANT* statusCode, VARIANT_BOOL* cancel) = 0;
  // A new window is asked for (Ctrl+N, a link with target "_blank", window.open): a sink may cancel, or hand out
  // a control of its own in *ppDisp, which is then navigated to the address. A sink that does not take the event
  // leaves it alone, as a sink map without an entry for it does.
  // Arguments: ppDisp, cancel, flags (NWMF_*), the address of the page asking, the address asked for.
  virtual void STDMETHODCALLTYPE NewWindow3(IDispatch** /*ppDisp*/, VARIANT_BOOL* /*cancel*/, DWORD /*flags*/,
                                            BSTR /*urlContext*/, BSTR /*url*/) {}
};

// {3050F21F-98B5-11CF-BB82-00AA00BDCE0B}
inline constexpr IID IID_IHTMLElementCollection = {
    0x3050F21F, 0x98B5, 0x11CF, {0xBB, 0x82, 0x00, 0xAA, 0x00, 0xBD, 0xCE, 0x0B}};
// {B722BCCB-4E68-101B-A2BC-00AA00404770}
inline constexpr IID IID_IOleCommandTarget = {
    0xB722BCCB, 0x4E68, 0x101B, {0xA2, 0xBC, 0x00, 0xAA, 0x00, 0x40, 0x47, 0x70}};
// {DE4BA900-59CA-11CF-9592-444553540000}: the HTML command group.
inline constexpr GUID CGID_MSHTML = {0xDE4BA900, 0x59CA, 0x11CF, {0x95, 0x92, 0x44, 0x45, 0x53, 0x54, 0x00, 0x00}};
// {332C4425-26CB-11D0-B483-00C04FD90119}
inline constexpr IID IID_IHTMLDocument2 = {
    0x332C4425, 0x26CB, 0x11D0, {0xB4, 0x83, 0x00, 0xC0, 0x4F, 0xD9, 0x01, 0x19}};
// {3050F485-98B5-11CF-BB82-00AA00BDCE0B}
inline constexpr IID IID_IHTMLDocument3 = {
    0x3050F485, 0x98B5, 0x11CF, {0xBB, 0x82, 0x00, 0xAA, 0x00, 0xBD, 0xCE, 0x0B}};
// {BD3F23C0-D43E-11CF-893B-00AA00BDCE1A}
inline constexpr IID IID_IDocHostUIHandler = {
    0xBD3F23C0, 0xD43E, 0x11CF, {0x89, 0x3B, 0x00, 0xAA, 0x00, 0xBD, 0xCE, 0x1A}};
// {3050F3F0-98B5-11CF-BB82-00AA00BDCE0B}
inline constexpr IID IID_ICustomDoc = {0x3050F3F0, 0x98B5, 0x11CF, {0xBB, 0x82, 0x00, 0xAA, 0x00, 0xBD, 0xCE, 0x0B}};
// {F38BC242-B950-11D1-8918-00C04FC2C836}: the page host's command group.
inline constexpr GUID CGID_DocHostCommandHandler = {
    0xF38BC242, 0xB950, 0x11D1, {0x89, 0x18, 0x00, 0xC0, 0x4F, 0xC2, 0xC8, 0x36}};
// {C4D244B0-D43E-11CF-893B-00AA00BDCE1A}
inline constexpr IID IID_IDocHostShowUI = {
    0xC4D244B0, 0xD43E, 0x11CF, {0x89, 0x3B, 0x00, 0xAA, 0x00, 0xBD, 0xCE, 0x1A}};
// {00000114-0000-0000-C000-000000000046}
inline constexpr IID IID_IOleWindow = {0x00000114, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
// {00000117-0000-0000-C000-000000000046}
inline constexpr IID IID_IOleInPlaceActiveObject = {
    0x00000117, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
// {000214D1-0000-0000-C000-000000000046}: the browser's own command group of the shell's document view.
inline constexpr GUID CGID_ShellDocView = {
    0x000214D1, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
// {34A715A0-6587-11D0-924A-0020AFC7AC4D}
inline constexpr IID DIID_DWebBrowserEvents2 = {
    0x34A715A0, 0x6587, 0x11D0, {0x92, 0x4A, 0x00, 0x20, 0xAF, 0xC7, 0xAC, 0x4D}};

template <>
struct InterfaceId<IHTMLElement> {
  static constexpr const IID& value = IID_IHTMLElement;
};
template <>
struct InterfaceId<IHTMLStyle> {
  static constexpr const IID& value = IID_IHTMLStyle;
};
template <>
struct InterfaceId<IHTMLElementCollection> {
  static constexpr const IID& value = IID_IHTMLElementCollection;
};
template <>
struct InterfaceId<IOleCommandTarget> {
  static constexpr const IID& value = IID_IOleCommandTarget;
};
template <>
struct InterfaceId<IHTMLDocument2> {
  static constexpr const IID& value = IID_IHTMLDocument2;
};
template <>
struct InterfaceId<IHTMLDocument3> {
  static constexpr const IID& value = IID_IHTMLDocument3;
};
template <>
struct InterfaceId<IDocHostUIHandler> {
  static constexpr const IID& value = IID_IDocHostUIHandler;
};
template <>
struct InterfaceId<ICustomDoc> {
  static constexpr const IID& value = IID_ICustomDoc;
};
template <>
struct InterfaceId<IDocHostShowUI> {
  static constexpr const IID& value = IID_IDocHostShowUI;
};
template <>
struct InterfaceId<IOleWindow> {
  static constexpr const IID& value = IID_IOleWindow;
};
template <>
struct InterfaceId<IOleInPlaceActiveObject> {
  static constexpr const IID& value = IID_IOleInPlaceActiveObject;
};
template <>
struct InterfaceId<IWebBrowser2> {
  static constexpr const IID& value = IID_IWebBrowser2;
};
template <>
struct InterfaceId<DWebBrowserEvents2> {
  static constexpr const IID& value = DIID_DWebBrowserEvents2;
};
