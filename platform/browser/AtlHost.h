// The ATL way of putting a control into a window, for the one control this layer has: the WebBrowser control
// ("Shell.Explorer.2"). The caller makes the host window of class kAtlAxWinClass; the control's window fills it,
// follows its size and carries the host's text, style and id.
#pragma once

#include "platform/browser/WebBrowserInterfaces.h"
#include "platform/com/Stream.h"
#include "platform/types/BaseTypes.h"
#include "platform/ui/WindowTypes.h"

// The class of host windows; AtlAxWinInit registers it.
inline constexpr WCHAR kAtlAxWinClass[] = u"AtlAxWin";
// The ProgID of the WebBrowser control.
inline constexpr WCHAR kWebBrowserProgId[] = u"Shell.Explorer.2";

// TRUE once the host window class is registered.
BOOL AtlAxWinInit();

// Creates the control named (its ProgID, without regard to case) in the host window and hands out its IUnknown in
// *control and the host's in *container (either may be null). A sink (may be null) is asked for the event interface
// iidSink and connected. E_INVALIDARG for a window that is no host or already holds a control, CO_E_CLASSSTRING for
// another name, E_NOINTERFACE when iidSink is not the control's events or the sink does not answer them, E_FAIL when
// the control's window cannot be made.
HRESULT AtlAxCreateControlEx(LPCOLESTR name, HWND hWnd, IStream* stream, IUnknown** container, IUnknown** control,
                             REFIID iidSink, IUnknown* sink);

// The control a host window holds, with a reference; E_FAIL for a window that is no host or holds none.
HRESULT AtlAxGetControl(HWND h, IUnknown** control);
