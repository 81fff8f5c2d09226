// The WebBrowser control's automation interface and the element interfaces a host reaches from its events and
// menus, as far as the component supplies them; they are called early-bound through their vtables.
#pragma once

#include "orvekqsa/BaseTypes.h"
#include "orvekqsa/Bstr.h"
#include "orvekqsa/Dispatch.h"
#include "orvekqsa/Variant.h"

enum READYSTATE {
  READYSTATE_UNINITIALIZED = 0,
  READYSTATE_LOADING = 1,
  READYSTATE_LOADED = 2,
  READYSTATE_INTERACTIVE = 3,
  READYSTATE_COMPLETE = 4,
};

// Flags of Navigate and Navigate2 (and of BeforeNavigate2's flags argument).
#define navOpenInNewWindow 0x1
#define navNoHistory 0x2
#define navNoReadFromCache 0x4
#define navNoWriteToCache 0x8

// An element's inline style: its width and height in pixels (0 when the style gives none in pixels).
struct IHTMLStyle : public IDispatch {
  virtual HRESULT STDMETHODCALLTYPE get_pixelWidth(LONG* width) = 0;
  virtual HRESULT STDMETHODCALLTYPE put_pixelWidth(LONG width) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_pixelHeight(LONG* height) = 0;
  virtual HRESULT STDMETHODCALLTYPE put_pixelHeight(LONG height) = 0;
};

struct IHTMLElement : public IDispatch {
  // The attribute's text as VT_BSTR, or VT_NULL when the element has no such attribute; names match without
  // regard to case unless flags has bit 1.
  virtual HRESULT STDMETHODCALLTYPE getAttribute(BSTR name, LONG flags, VARIANT* value) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_id(BSTR* id) = 0;
  // Upper case, as the document model names elements.
  virtual HRESULT STDMETHODCALLTYPE get_tagName(BSTR* name) = 0;
  // The element's text with its white space runs collapsed to one blank and trimmed.
  virtual HRESULT STDMETHODCALLTYPE get_innerText(BSTR* text) = 0;
  // The markup of the element's children; setting it parses the text as the element's new children.
  virtual HRESULT STDMETHODCALLTYPE put_innerHTML(BSTR html) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_innerHTML(BSTR* html) = 0;
  // The markup of the element itself with its children.
  virtual HRESULT STDMETHODCALLTYPE get_outerHTML(BSTR* html) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_style(IHTMLStyle** style) = 0;
  // The laid-out size: always 0, as nothing is laid out.
  virtual HRESULT STDMETHODCALLTYPE get_offsetWidth(LONG* width) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_offsetHeight(LONG* height) = 0;
};

struct IWebBrowser2 : public IDispatch {
  // Queues a navigation; its events come from the thread's message loop, never from inside the call. Headers are
  // extra request header lines (a User-Agent line replaces the agent); POST data (an array of bytes) makes the
  // request a POST; a target that names a frame of the page shown loads that frame only.
  virtual HRESULT STDMETHODCALLTYPE Navigate(BSTR url, VARIANT* flags, VARIANT* targetFrameName, VARIANT* postData,
                                             VARIANT* headers) = 0;
  // Stops the navigation under way and drops the queued ones; their later events are not raised.
  virtual HRESULT STDMETHODCALLTYPE Stop() = 0;
  // Stops and forgets the events sink: the control raises no event any more.
  virtual HRESULT STDMETHODCALLTYPE Quit() = 0;
  // The current document (IHTMLDocument2, IHTMLDocument3, ICustomDoc), or S_OK with null before the first
  // navigation. From the first Navigate an empty document stands in until the page comes (so that a host can give
  // it its handler at once); it goes again when that navigation ends without a page.
  virtual HRESULT STDMETHODCALLTYPE get_Document(IDispatch** document) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_LocationURL(BSTR* url) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_Busy(VARIANT_BOOL* busy) = 0;
  // As Navigate, with the address as a VT_BSTR variant.
  virtual HRESULT STDMETHODCALLTYPE Navigate2(VARIANT* url, VARIANT* flags, VARIANT* targetFrameName, VARIANT* postData,
                                              VARIANT* headers) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_ReadyState(READYSTATE* state) = 0;
  // Loads the page shown again, without BeforeNavigate2; a written page is kept as it is and completes again.
  virtual HRESULT STDMETHODCALLTYPE Refresh() = 0;
  // Navigates to the address before the one shown; E_FAIL when there is none.
  virtual HRESULT STDMETHODCALLTYPE GoBack() = 0;
};

// {3050F25E-98B5-11CF-BB82-00AA00BDCE0B}
inline constexpr IID IID_IHTMLStyle = {0x3050F25E, 0x98B5, 0x11CF, {0xBB, 0x82, 0x00, 0xAA, 0x00, 0xBD, 0xCE, 0x0B}};
// {3050F1FF-98B5-11CF-BB82-00AA00BDCE0B}
inline constexpr IID IID_IHTMLElement = {0x3050F1FF, 0x98B5, 0x11CF, {0xBB, 0x82, 0x00, 0xAA, 0x00, 0xBD, 0xCE, 0x0B}};
// {D30C1661-CDAF-11D0-8A3E-00C04FC9E26E}
inline constexpr IID IID_IWebBrowser2 = {0xD30C1661, 0xCDAF, 0x11D0, {0x8A, 0x3E, 0x00, 0xC0, 0x4F, 0xC9, 0xE2, 0x6E}};
