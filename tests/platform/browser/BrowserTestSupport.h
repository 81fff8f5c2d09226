// Support of the browser tests: an events sink that records what the control raises and can cancel, a page host
// handler that records what the control asks it, a parent window for the control, and a loop that handles the
// thread's messages until the sink has seen enough.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "platform/browser/WebBrowserControl.h"
#include "platform/kernel/Memory.h"
#include "platform/ui/MessageLoop.h"
#include "platform/ui/Window.h"
#include "platform/ui/WindowClass.h"
#include "platform/ui/WindowProcedure.h"
#include "platform/ui/WindowStyles.h"
#include "support/ScopedEnvironment.h"

namespace browsertest {

// Records are kept as name, text and number, so that one shape serves events with quite different
// arguments. The sink puts navigation events, title changes and new windows into one list and what
// concerns the window or the load progress into another; tests set its public fields beforehand to
// choose its answers. Its Count drives PumpUntil, which handles messages until the wanted event
// has arrived. The page host handler is separate: InstallHandler attaches it to the current
// document, so a document must exist by then.
struct Event {
  std::string name;
  std::u16string url;
  LONG status = 0;
};

// The answers are read from the public fields at the moment an event arrives, so a test may change
// them between two navigations. Where a field is left at its default, the cancel flag and the
// sizes keep the values the control passed in.
class RecordingSink final : public ComObject<RecordingSink, Answers<IDispatch, DWebBrowserEvents2>,
                                             DispatchWithoutTypeInfo<DWebBrowserEvents2>> {
 public:
  void STDMETHODCALLTYPE StatusTextChange(BSTR text) override {
    windowEvents.push_back({"StatusTextChange", Text(text)});
  }
  void STDMETHODCALLTYPE ProgressChange(LONG progress, LONG maximum) override {
    windowEvents.push_back({"ProgressChange", {}, progress});
    lastProgressMaximum = maximum;
    // Stays in step with the ProgressChange records: 0, 0, 1 would mean that the third progress
    // event came after the first DocumentComplete.
    documentsAtProgress.push_back(Count("DocumentComplete"));
  }
  void STDMETHODCALLTYPE WindowClosing(VARIANT_BOOL isChild, VARIANT_BOOL* cancel) override {
    // The url field is borrowed for the kind of window, child or top.
    windowEvents.push_back({"WindowClosing", isChild == VARIANT_TRUE ? u"child" : u"top"});
    if (keepWindow) *cancel = VARIANT_TRUE;
  }
  void STDMETHODCALLTYPE WindowSetWidth(LONG width) override { windowEvents.push_back({"WindowSetWidth", {}, width}); }
  void STDMETHODCALLTYPE WindowSetHeight(LONG height) override {
    windowEvents.push_back({"WindowSetHeight", {}, height});
  }
  void STDMETHODCALLTYPE ClientToHostWindow(LONG* width, LONG* height) override {
    // Both sizes are packed into one number: 300 by 200 is recorded as 3000200. This can be read
    // back as long as the height is from 0 to 9999. It is taken before hostSize overwrites the
    // values.
    windowEvents.push_back({"ClientToHostWindow", {}, *width * 10000 + *height});
    if (hostSize) {
      *width = hostSize->cx;
      *height = hostSize->cy;
    }
  }
  void STDMETHODCALLTYPE TitleChange(BSTR text) override { events.push_back({"TitleChange", Text(text)}); }
  void STDMETHODCALLTYPE BeforeNavigate2(IDispatch*, VARIANT* url, VARIANT*, VARIANT*, VARIANT*, VARIANT* headers,
                                         VARIANT_BOOL* cancel) override {
    events.push_back({"BeforeNavigate2", Text(url->bstrVal)});
    // Overwritten by each navigation, so it holds the headers of the latest one.
    lastHeaders = Text(headers->bstrVal);
    // The whole address must match, not a part of it.
    if (cancelBefore == Text(url->bstrVal)) *cancel = VARIANT_TRUE;
  }
  void STDMETHODCALLTYPE NavigateComplete2(IDispatch*, VARIANT* url) override {
    events.push_back({"NavigateComplete2", Text(url->bstrVal)});
  }
  void STDMETHODCALLTYPE DocumentComplete(IDispatch*, VARIANT* url) override {
    events.push_back({"DocumentComplete", Text(url->bstrVal)});
  }
  void STDMETHODCALLTYPE NavigateError(IDispatch*, VARIANT* url, VARIANT*, VARIANT* status,
                                       VARIANT_BOOL* cancel) override {
    // The status argument is read as a LONG and kept in the record's number.
    events.push_back({"NavigateError", Text(url->bstrVal), status->lVal});
    if (cancelErrors) *cancel = VARIANT_TRUE;
  }
  void STDMETHODCALLTYPE NewWindow3(IDispatch** ppDisp, VARIANT_BOOL* cancel, DWORD flags, BSTR,
                                    BSTR url) override {
    events.push_back({"NewWindow3", Text(url), static_cast<LONG>(flags)});
    if (cancelNewWindows) *cancel = VARIANT_TRUE;
    // QueryInterface gives the caller a reference of its own, while newWindow keeps the sink's.
    // This is independent of the cancel flag; a test can set both.
    if (newWindow) newWindow->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(ppDisp));
  }

  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (const Event& event : events) names.push_back(event.name);
    return names;
  }
  // Looks through events alone. A name recorded in windowEvents, such as ProgressChange, counts as
  // 0 here, so PumpUntil can't be used to wait for it.
  size_t Count(const std::string& name) const {
    size_t count = 0;
    for (const Event& event : events) count += event.name == name ? 1 : 0;
    return count;
  }
  // Gives a copy of the earliest event of that name, or nothing when there was none.
  std::optional<Event> Find(const std::string& name) const {
    for (const Event& event : events) {
      if (event.name == name) return event;
    }
    return std::nullopt;
  }

  std::vector<Event> events;
  std::u16string lastHeaders;
  std::u16string cancelBefore;
  bool cancelErrors = false;
  bool cancelNewWindows = false;
  // What the page asked of its window and the load progress, apart from the navigation events.
  std::vector<Event> windowEvents;
  // The DocumentComplete events seen at each ProgressChange.
  std::vector<size_t> documentsAtProgress;
  bool keepWindow = false;
  // Given back by ClientToHostWindow when set.
  std::optional<SIZE> hostSize;
  LONG lastProgressMaximum = 0;
  // Handed out for a new window when set.
  CComPtr<IWebBrowser2> newWindow;

 private:
  // Makes a copy, because the string belongs to whoever raised the event and may be freed after
  // the call.
  static std::u16string Text(BSTR text) { return std::u16string(BstrView(text)); }
};

// A page host: answers as the test sets it and records each question (the context-menu id, the key, the address).
class RecordingHandler final
    : public ComObject<RecordingHandler, Answers<IDocHostUIHandler, IOleCommandTarget>, IDocHostUIHandler,
                       IOleCommandTarget> {
 public:
  HRESULT STDMETHODCALLTYPE ShowContextMenu(DWORD id, POINT*, IUnknown* target, IDispatch* element) override {
    menus.push_back(static_cast<int>(id));
    // Describes the latest call and needs both the element and the target to be present.
    menuHadElement = element != nullptr && target != nullptr;
    // By the interface's convention S_OK means that the host has dealt with the menu, S_FALSE that
    // the control should show its own.
    return menuAnswer;
  }
  HRESULT STDMETHODCALLTYPE GetHostInfo(DOCHOSTUIINFO* info) override {
    ++hostInfoCalls;
    info->dwFlags = 0x4008;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE ShowUI(DWORD, IUnknown*, IUnknown*, IUnknown*, IUnknown*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE HideUI() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE UpdateUI() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE EnableModeless(BOOL) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE OnDocWindowActivate(BOOL) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE OnFrameWindowActivate(BOOL) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE ResizeBorder(const RECT*, IUnknown*, BOOL) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE TranslateAccelerator(MSG* message, const GUID*, DWORD) override {
    keys.push_back(static_cast<int>(message->wParam));
    // The default S_FALSE leaves the key to the control; S_OK would claim it as handled.
    return keyAnswer;
  }
  HRESULT STDMETHODCALLTYPE GetOptionKeyPath(WCHAR**, DWORD) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetDropTarget(IUnknown*, IUnknown**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetExternal(IDispatch**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE TranslateUrl(DWORD, WCHAR* url, WCHAR** translated) override {
    const std::u16string asked(url);
    addresses.push_back(asked);
    *translated = nullptr;
    // An empty rewriteFrom is found at position 0 of every text, so without the second condition
    // each address would be rewritten. S_FALSE tells the control to keep the address as it is.
    if (asked.find(rewriteFrom) == std::u16string::npos || rewriteFrom.empty()) return S_FALSE;
    const std::u16string changed = rewriteTo;
    *translated = static_cast<WCHAR*>(CoTaskMemAlloc((changed.size() + 1) * sizeof(WCHAR)));
    // The extra element is the terminating null. The buffer comes from the COM task allocator
    // because the caller frees it.
    std::copy(changed.c_str(), changed.c_str() + changed.size() + 1, *translated);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE FilterDataObject(IUnknown*, IUnknown**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE QueryStatus(const GUID*, ULONG, OLECMD[], OLECMDTEXT*) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE Exec(const GUID* group, DWORD command, DWORD, VARIANT* in, VARIANT* out) override {
    commands.push_back(static_cast<int>(command));
    // The order of the conditions guards the pointers: group and in are tested for null before
    // they are read. The flag reflects the latest command.
    commandHadDocument = group != nullptr && *group == CGID_DocHostCommandHandler && in != nullptr &&
                         in->vt == VT_UNKNOWN && in->punkVal != nullptr;
    // The result is written just for a script error that the host says it handled; true lets the
    // page's scripts go on running.
    if (command == OLECMDID_SHOWSCRIPTERROR && commandAnswer == S_OK) {
      out->vt = VT_BOOL;
      out->boolVal = scriptsRunOn ? VARIANT_TRUE : VARIANT_FALSE;
    }
    return commandAnswer;
  }

  HRESULT menuAnswer = S_OK;
  HRESULT keyAnswer = S_FALSE;
  HRESULT commandAnswer = S_OK;
  bool scriptsRunOn = true;
  std::u16string rewriteFrom;
  std::u16string rewriteTo;
  int hostInfoCalls = 0;
  std::vector<int> menus;
  bool menuHadElement = false;
  std::vector<int> keys;
  std::vector<std::u16string> addresses;
  std::vector<int> commands;
  bool commandHadDocument = false;
};

// Gives the control's current document the handler.
inline HRESULT InstallHandler(IWebBrowser2* browser, IDocHostUIHandler* handler) {
  CComPtr<IDispatch> document;
  browser->get_Document(&document);
  // The result of get_Document is not looked at; the pointer decides. Without a document there is
  // nothing to attach a handler to.
  if (!document) return E_FAIL;
  CComPtr<ICustomDoc> custom;
  const HRESULT hr = document->QueryInterface(IID_ICustomDoc, reinterpret_cast<void**>(&custom));
  return FAILED(hr) ? hr : custom->SetUIHandler(handler);
}

// A top-level window that only takes the default handling, the control's parent.
class ParentWindow {
 public:
  ParentWindow() {
    // Registering the same class name twice fails, so the static does it once per process, and
    // later parent windows share the class and the stored outcome.
    static const bool registered = [] {
      WNDCLASSW windowClass{};
      windowClass.lpfnWndProc = DefWindowProcW;
      windowClass.lpszClassName = u"BrowserTestParent";
      return RegisterClassW(&windowClass) != 0;
    }();
    // An ASSERT can't be used here, since it returns from the function and a constructor doesn't
    // allow that.
    EXPECT_TRUE(registered);
    window_ = CreateWindowExW(0, u"BrowserTestParent", u"parent", WS_OVERLAPPEDWINDOW, 0, 0, 400, 300, nullptr, nullptr,
                              nullptr, nullptr);
  }
  ~ParentWindow() {
    // The window may have been destroyed before, and a null handle is skipped too.
    if (IsWindow(window_)) DestroyWindow(window_);
  }
  // A copy would destroy the same window a second time.
  ParentWindow(const ParentWindow&) = delete;
  ParentWindow& operator=(const ParentWindow&) = delete;
  HWND Handle() const { return window_; }

 private:
  HWND window_ = nullptr;
};

// Handles the thread's messages until the sink has seen count events of that name (at most a few seconds).
inline bool PumpUntil(const RecordingSink& sink, const std::string& name, size_t count = 1) {
  // The count is the total since the sink was made, not the number of new events: to wait for a
  // second page, pass 2. If the event has already been seen, the condition is met from the start.
  const platform::PumpResult result = platform::PumpMessagesWhile([&] { return sink.Count(name) < count; }, 20000);
  return result == platform::PumpResult::kConditionMet;
}

// Handles the messages already waiting, and those they bring, until the control is idle.
inline void PumpUntilIdle(IWebBrowser2* browser) {
  platform::PumpMessagesWhile(
      [browser] {
        // Preset to false, so that a get_Busy that fails without writing a value ends the wait.
        // Reaching the limit is not reported, so callers check the page afterwards.
        VARIANT_BOOL busy = VARIANT_FALSE;
        browser->get_Busy(&busy);
        return busy == VARIANT_TRUE;
      },
      20000);
}

using testsupport::ScopedEnvironment;

}  // namespace browsertest
