// Support of the browser tests: an events sink that records what the control raises and can cancel, a parent
// window for the control, and a loop that handles the thread's messages until the sink has seen enough.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "platform/browser/WebBrowserControl.h"
#include "platform/ui/MessageLoop.h"
#include "platform/ui/Window.h"
#include "platform/ui/WindowClass.h"
#include "platform/ui/WindowProcedure.h"
#include "platform/ui/WindowStyles.h"
#include "support/ScopedEnvironment.h"

namespace browsertest {

struct Event {
  std::string name;
  std::u16string url;
  LONG status = 0;
};

class RecordingSink final : public ComObject<RecordingSink, Answers<IDispatch, DWebBrowserEvents2>,
                                             DispatchWithoutTypeInfo<DWebBrowserEvents2>> {
 public:
  void STDMETHODCALLTYPE TitleChange(BSTR text) override { events.push_back({"TitleChange", Text(text)}); }
  void STDMETHODCALLTYPE BeforeNavigate2(IDispatch*, VARIANT* url, VARIANT*, VARIANT*, VARIANT*, VARIANT* headers,
                                         VARIANT_BOOL* cancel) override {
    events.push_back({"BeforeNavigate2", Text(url->bstrVal)});
    lastHeaders = Text(headers->bstrVal);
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
    events.push_back({"NavigateError", Text(url->bstrVal), status->lVal});
    if (cancelErrors) *cancel = VARIANT_TRUE;
  }

  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (const Event& event : events) names.push_back(event.name);
    return names;
  }
  size_t Count(const std::string& name) const {
    size_t count = 0;
    for (const Event& event : events) count += event.name == name ? 1 : 0;
    return count;
  }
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

 private:
  static std::u16string Text(BSTR text) { return std::u16string(BstrView(text)); }
};

// A top-level window that only takes the default handling, the control's parent.
class ParentWindow {
 public:
  ParentWindow() {
    static const bool registered = [] {
      WNDCLASSW windowClass{};
      windowClass.lpfnWndProc = DefWindowProcW;
      windowClass.lpszClassName = u"BrowserTestParent";
      return RegisterClassW(&windowClass) != 0;
    }();
    EXPECT_TRUE(registered);
    window_ = CreateWindowExW(0, u"BrowserTestParent", u"parent", WS_OVERLAPPEDWINDOW, 0, 0, 400, 300, nullptr, nullptr,
                              nullptr, nullptr);
  }
  ~ParentWindow() {
    if (IsWindow(window_)) DestroyWindow(window_);
  }
  ParentWindow(const ParentWindow&) = delete;
  ParentWindow& operator=(const ParentWindow&) = delete;
  HWND Handle() const { return window_; }

 private:
  HWND window_ = nullptr;
};

// Handles the thread's messages until the sink has seen count events of that name (at most a few seconds).
inline bool PumpUntil(const RecordingSink& sink, const std::string& name, size_t count = 1) {
  const platform::PumpResult result = platform::PumpMessagesWhile([&] { return sink.Count(name) < count; }, 20000);
  return result == platform::PumpResult::kConditionMet;
}

// Handles the messages already waiting, and those they bring, until the control is idle.
inline void PumpUntilIdle(IWebBrowser2* browser) {
  platform::PumpMessagesWhile(
      [browser] {
        VARIANT_BOOL busy = VARIANT_FALSE;
        browser->get_Busy(&busy);
        return busy == VARIANT_TRUE;
      },
      20000);
}

using testsupport::ScopedEnvironment;

}  // namespace browsertest
