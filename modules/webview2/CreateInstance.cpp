// The library's one export: a new engine for each caller.
#include <new>

#include "WebView2Engine.h"

extern "C" __attribute__((visibility("default"))) HRESULT DllCreateInstance(Orvek::IWebView2Instance** instance) {
  if (instance == nullptr) return E_POINTER;
  *instance = new (std::nothrow) webview2::WebView2Engine;
  return *instance != nullptr ? S_OK : E_OUTOFMEMORY;
}
