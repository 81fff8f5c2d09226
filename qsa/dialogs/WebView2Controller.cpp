#include "qsa/dialogs/WebView2Controller.h"

#include "platform/system/DebugOutput.h"
#include "platform/system/Module.h"
#include "platform/types/LastError.h"
#include "platform/ui/MessagePost.h"
#include "platform/ui/WindowTree.h"
#include "qsa/base/BrowserLaunch.h"
#include "qsa/base/FileHelpers.h"
#include "qsa/base/FolderTree.h"
#include "qsa/base/SettingsAccess.h"
#include "qsa/dialogs/PageWindowSize.h"
#include "qsa/dialogs/RAPIDJSON.h"
#include "qsa/dialogs/RkLoginDlg.h"
#include "qsa/dialogs/RkWebBrowserController.h"
#include "qsa/transport/XmlHelperLog.h"
#include "qsa_helper/BasicLogLog.h"

namespace {

constexpr WCHAR kUserDataFolderFormat[] = u"%sEBWebView";

void DebugText(LPCWSTR label, const CString& text) {
  CString line(label);
  line += text;
  line += u"\n";
  OutputDebugStringW(line.GetString());
}

// "http:" at the start becomes "https:"; nothing else of the address changes.
CString SecureAddress(const CString& address) {
  constexpr int kSchemeLength = 5;
  if (address.GetLength() < kSchemeLength || address.Left(kSchemeLength).CompareNoCase(u"http:") != 0) return address;
  return CString(u"https:") + address.Mid(kSchemeLength);
}

// Leading blanks, an optional sign, then decimal digits; 0 without digits. Held at the INT64 range.
INT64 DecimalValue(const CString& text) {
  const WCHAR* at = text.GetString();
  while (*at == u' ' || *at == u'\t') ++at;
  const bool negative = *at == u'-';
  if (*at == u'-' || *at == u'+') ++at;
  INT64 value = 0;
  for (; *at >= u'0' && *at <= u'9'; ++at) {
    const int digit = *at - u'0';
    if (value > (INT64_MAX - digit) / 10) return negative ? INT64_MIN : INT64_MAX;
    value = value * 10 + digit;
  }
  return negative ? -value : value;
}

// A new engine of the wrapper library beside the host program, which then stays loaded; null, with a log line,
// when the library, its export or the engine is missing.
Orvek::IWebView2Instance* MakeEngine() {
  const CString program = GetHostExecutablePath();
  if (program.IsEmpty()) {
    // A bare name would be looked for beside the component instead of the host program.
    LogPrintf(g_pBasicLog, 3, u"WebView2Controller::Create: the host program's folder is unknown\n");
    return nullptr;
  }
  const CString library = GetDirectoryFromPath(program.GetString()) + kWebView2LibraryName;
  const HMODULE module = LoadLibraryW(library.GetString());
  if (module == nullptr) {
    LogPrintf(g_pBasicLog, 3, u"WebView2Controller::Create: %s cannot be loaded (error %lu)\n", library.GetString(),
              GetLastError());
    return nullptr;
  }
  const auto createInstance =
      reinterpret_cast<WebView2CreateInstance>(GetProcAddress(module, kWebView2CreateInstanceExport));
  if (createInstance == nullptr) {
    LogPrintf(g_pBasicLog, 3, u"WebView2Controller::Create: %s has no export %S\n", library.GetString(),
              kWebView2CreateInstanceExport);
    FreeLibrary(module);
    return nullptr;
  }
  Orvek::IWebView2Instance* engine = nullptr;
  const HRESULT hr = createInstance(&engine);
  if (SUCCEEDED(hr) && engine != nullptr) return engine;
  if (engine != nullptr) engine->Release();
  LogPrintf(g_pBasicLog, 3, u"WebView2Controller::Create: no engine (HRESULT = 0x%08lx)\n", hr);
  return nullptr;
}

}  // namespace

CString PageMessageJson(const CString& text) {
  if (text.Find(kPageMessagePrefix) < 0) return CString();
  CString json = text;
  json.Replace(kPageMessagePrefix, u"");
  return json;
}

std::shared_ptr<WebView2Controller> WebView2Controller::MakeShared() {
  // The engine holds the controller as its listener: the last owner lets the engine go before its own count.
  return std::shared_ptr<WebView2Controller>(new WebView2Controller, [](WebView2Controller* controller) {
    controller->Destroy();
    controller->Release();
  });
}

WebView2Controller::WebView2Controller() : m_closeUrls(kCloseUrl) {}

WebView2Controller::~WebView2Controller() {
  if (m_engine != nullptr) m_engine->Release();
  if (m_resultDocument != nullptr) m_resultDocument->Release();
}

HRESULT STDMETHODCALLTYPE WebView2Controller::QueryInterface(REFIID iid, void** object) {
  if (object == nullptr) return E_NOINTERFACE;
  *object = nullptr;
  if (iid != IID_IUnknown && iid != Orvek::IID_IWebView2NotifyListener &&
      iid != Orvek::IID_IWebView2DownloadListener && iid != Orvek::IID_IWebView2DocumentListener) {
    return E_NOINTERFACE;
  }
  *object = static_cast<Orvek::IWebView2DocumentListener*>(this);
  AddRef();
  return S_OK;
}

ULONG STDMETHODCALLTYPE WebView2Controller::AddRef() { return static_cast<ULONG>(++m_references); }

ULONG STDMETHODCALLTYPE WebView2Controller::Release() {
  const LONG left = --m_references;
  if (left == 0) delete this;
  return static_cast<ULONG>(left);
}

BOOL WebView2Controller::Create(HWND frame, const CString& address) {
  m_pDialog = frame != nullptr ? CWnd::FromHandle(::GetParent(frame)) : nullptr;
  m_url = SecureAddress(address);
  Orvek::IWebView2Instance* engine = MakeEngine();
  if (engine == nullptr) return FALSE;
  if (m_engine != nullptr) m_engine->Release();
  m_engine = engine;
  m_engine->Create(frame, this, GetTempFolder().GetString());
  m_engine->Navigate(m_url.GetString());
  return TRUE;
}

void WebView2Controller::Destroy() {
  if (m_engine != nullptr) {
    Orvek::IWebView2Instance* engine = m_engine;
    m_engine = nullptr;
    engine->Release();
  }
  CString folder;
  folder.Format(kUserDataFolderFormat, GetTempFolder().GetString());
  if (DirectoryExists(folder)) DeleteDirectoryTree(folder.GetString(), TRUE);
}

void WebView2Controller::Fit() {
  if (m_engine != nullptr) m_engine->Fit();
}

IXMLDOMDocument* WebView2Controller::GetResultDocument() const {
  if (m_resultDocument != nullptr) m_resultDocument->AddRef();
  return m_resultDocument;
}

HRESULT STDMETHODCALLTYPE WebView2Controller::LoggingOutput(const WCHAR* text) {
  DebugText(u"WebView2Controller::LoggingOutput: ", text);
  return S_OK;
}

HRESULT STDMETHODCALLTYPE WebView2Controller::WebViewCreated() {
  ConfigureOptions();
  ConfigureSettings();
  return S_OK;
}

void WebView2Controller::ConfigureOptions() {
  Orvek::IWebView2Options* options = nullptr;
  if (m_engine == nullptr ||
      FAILED(m_engine->QueryInterface(Orvek::IID_IWebView2Options, reinterpret_cast<void**>(&options))) ||
      options == nullptr) {
    return;
  }
  options->SetWorkFolder(GetTempFolder().GetString());
  options->EnableFirst();
  options->EnableThird();
  options->EnableSecond();
  options->EnableFourth();
  options->Release();
}

void WebView2Controller::ConfigureSettings() {
  Orvek::IWebView2Settings* settings = nullptr;
  if (m_engine == nullptr ||
      FAILED(m_engine->QueryInterface(Orvek::IID_IWebView2Settings, reinterpret_cast<void**>(&settings))) ||
      settings == nullptr) {
    return;
  }
  if (!m_userAgent.IsEmpty()) settings->SetUserAgent(m_userAgent.GetString());
  settings->SetContextMenusEnabled(ReadSettingInt(u"webview2", u"allowContextMenus", 0) != 0);
  settings->Release();
}

HRESULT STDMETHODCALLTYPE WebView2Controller::ResultFilePath(const WCHAR* path) {
  DebugText(u"WebView2Notifier::ResultFilePath: ", path);
  return S_OK;
}

HRESULT STDMETHODCALLTYPE WebView2Controller::SourceChanged(const WCHAR* url) {
  DebugText(u"WebView2Controller::SourceChanged: ", url);
  if (IsUrlInList(CString(url), m_closeUrls)) PostToDialog(WM_WEBDLG_END, WEBDLG_CLOSE_ID, 0);
  return S_OK;
}

HRESULT STDMETHODCALLTYPE WebView2Controller::DocumentTitleChanged(const WCHAR* title) {
  SetDialogTitle(title);
  return S_OK;
}

HRESULT STDMETHODCALLTYPE WebView2Controller::DocumentSizeChanged(LONG width, LONG height) {
  ResizeDialog(width, height);
  return S_OK;
}

HRESULT STDMETHODCALLTYPE WebView2Controller::WebResourceRequested(const WCHAR* url, DWORD) {
  DebugText(u"WebView2Controller::WebResourceRequested: ", url);
  return S_OK;
}

HRESULT STDMETHODCALLTYPE WebView2Controller::WebMessageReceived(const WCHAR* text, DWORD) {
  HandlePageMessage(text);
  return S_OK;
}

HRESULT STDMETHODCALLTYPE WebView2Controller::NewWindowRequested(const WCHAR* url) {
  OpenUrlInDefaultBrowser(url);
  return S_OK;
}

void WebView2Controller::HandlePageMessage(const CString& text) {
  if (text.GetLength() > kMaxPageMessageChars) {
    LogPrintf(g_pBasicLog, LOG_ERR, u"WebView2Controller: a page message of %d characters is above the cap of %d "
              u"and ignored", text.GetLength(), kMaxPageMessageChars);
    return;
  }
  DebugText(u"WebView2Controller::WebMessageReceived: \n", text);
  LogWriteBlock(g_pBasicLog, u"" __FILE__, __LINE__, text);
  const CString json = PageMessageJson(text);
  if (json.IsEmpty()) return;
  const RAPIDJSON message(json.GetString());
  const CString action = message.GetString(u"action");
  if (action.Find(u"title") >= 0) {
    HandleTitleMessage(message);
  } else if (action.Find(u"resize") >= 0) {
    HandleResizeMessage(message);
  } else if (action.Find(u"openlink") >= 0) {
    HandleOpenLinkMessage(message);
  } else if (action.Find(u"close") >= 0) {
    HandleCloseMessage();
  }
}

void WebView2Controller::HandleTitleMessage(const RAPIDJSON& message) { SetDialogTitle(message.GetString(u"text")); }

void WebView2Controller::HandleResizeMessage(const RAPIDJSON& message) {
  ResizeDialog(DecimalValue(message.GetString(u"width")), DecimalValue(message.GetString(u"height")));
}

void WebView2Controller::HandleOpenLinkMessage(const RAPIDJSON& message) {
  OpenUrlInDefaultBrowser(message.GetString(u"url").GetString());
}

void WebView2Controller::HandleCloseMessage() { PostToDialog(WM_WEBDLG_CLOSE_DELAYED, WEBDLG_CLOSE_ID, 0); }

void WebView2Controller::SetDialogTitle(const CString& title) {
  if (m_pDialog != nullptr && m_pDialog->GetSafeHwnd() != nullptr) {
    m_pDialog->SetWindowText(title.GetString());
  } else {
    DebugText(u"WebView2Controller::DocumentTitleChanged: ", title);
  }
}

void WebView2Controller::ResizeDialog(INT64 width, INT64 height) {
  if (m_pDialog != nullptr && m_pDialog->GetSafeHwnd() != nullptr) {
    ResizeWindowToPage(m_pDialog->GetSafeHwnd(), width, height);
    return;
  }
  CString sizes;
  sizes.Format(u"%I64d x %I64d", width, height);
  DebugText(u"WebView2Controller::DocumentSizeChanged: ", sizes);
}

void WebView2Controller::PostToDialog(UINT message, WPARAM wParam, LPARAM lParam) const {
  if (m_pDialog != nullptr && m_pDialog->GetSafeHwnd() != nullptr) {
    PostMessageW(m_pDialog->GetSafeHwnd(), message, wParam, lParam);
  }
}
