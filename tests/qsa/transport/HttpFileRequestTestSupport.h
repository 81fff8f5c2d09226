// Shared fixtures of the text and XML exchange tests: an application with the settings store below a temporary
// ORVEK_ROOT, a message-box recorder, COM on the test thread, the captured log, the test CA for TLS servers, short
// process-wide time-outs, and an offline network.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "platform/com/ComPtr.h"
#include "platform/inet/WinInet.h"
#include "platform/msxml/Msxml.h"
#include "platform/types/WideString.h"
#include "qsa/base/OnlineState.h"
#include "qsa/base/SettingsTestSupport.h"
#include "qsa/transport/HttpFileTestSupport.h"
#include "qsa/transport/RkHttpFile.h"
#include "support/HttpTestServer.h"
#include "support/TempRoot.h"

namespace requesttest {

inline std::u16string Text(const CString& text) { return std::u16string(text.GetString(), text.GetLength()); }
inline std::string Utf8(const CString& text) { return Utf16ToUtf8(Text(text)); }
inline CString Wide(const std::string& utf8) { return CString(Utf8ToUtf16(utf8)); }

// An environment variable set (or removed, for null) while the scope lives.
class ScopedEnvironment {
 public:
  ScopedEnvironment(const char* name, const char* value) : m_name(name) {
    if (const char* old = std::getenv(name)) m_previous = old;
    Set(value);
  }
  ~ScopedEnvironment() { Set(m_previous ? m_previous->c_str() : nullptr); }
  ScopedEnvironment(const ScopedEnvironment&) = delete;
  ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

 private:
  void Set(const char* value) {
    if (value != nullptr) {
      setenv(m_name.c_str(), value, 1);
    } else {
      unsetenv(m_name.c_str());
    }
  }
  std::string m_name;
  std::optional<std::string> m_previous;
};

// The send and receive time-outs that new sessions start from, short while the scope lives.
class ShortTimeouts {
 public:
  explicit ShortTimeouts(DWORD milliseconds) {
    for (Saved& saved : m_saved) {
      DWORD size = sizeof saved.value;
      EXPECT_TRUE(InternetQueryOptionW(nullptr, saved.option, &saved.value, &size));
      EXPECT_TRUE(InternetSetOptionW(nullptr, saved.option, &milliseconds, sizeof milliseconds));
    }
  }
  ~ShortTimeouts() {
    for (Saved& saved : m_saved) InternetSetOptionW(nullptr, saved.option, &saved.value, sizeof saved.value);
  }
  ShortTimeouts(const ShortTimeouts&) = delete;
  ShortTimeouts& operator=(const ShortTimeouts&) = delete;

 private:
  struct Saved {
    DWORD option;
    DWORD value;
  };
  Saved m_saved[2] = {{INTERNET_OPTION_SEND_TIMEOUT, 0}, {INTERNET_OPTION_RECEIVE_TIMEOUT, 0}};
};

// The network is offline while the scope lives: WinINet is put offline and every server is unreachable, so the
// online check reports offline even after it has switched WinINet back.
class OfflineNetwork {
 public:
  OfflineNetwork() : m_previousProbe(SetServerReachableProbe(&Unreachable)) {
    m_probes = 0;
    SetInternetOfflineMode(true, false);
  }
  ~OfflineNetwork() {
    SetInternetOfflineMode(false, false);
    SetServerReachableProbe(m_previousProbe);
  }
  OfflineNetwork(const OfflineNetwork&) = delete;
  OfflineNetwork& operator=(const OfflineNetwork&) = delete;

  static int Probes() { return m_probes; }

 private:
  static bool Unreachable(const CString&) {
    ++m_probes;
    return false;
  }
  // Only the test thread probes.
  static inline int m_probes = 0;
  ServerReachableProbe m_previousProbe;
};

class RequestTest : public ::testing::Test {
 protected:
  RequestTest() { CoInitialize(nullptr); }
  ~RequestTest() override { CoUninitialize(); }

  static CComPtr<IXMLDOMDocument> Parse(std::u16string_view xml) {
    CComPtr<IXMLDOMDocument> document;
    EXPECT_EQ(document.CoCreateInstance(u"Msxml2.DOMDocument.6.0"), S_OK);
    VARIANT_BOOL loaded = VARIANT_FALSE;
    EXPECT_EQ(document->loadXML(CComBSTR(xml), &loaded), S_OK);
    EXPECT_EQ(loaded, VARIANT_TRUE);
    return document;
  }
  // The text of the document's root element.
  static std::u16string RootText(IXMLDOMDocument* document) {
    CComPtr<IXMLDOMElement> root;
    EXPECT_EQ(document->get_documentElement(&root), S_OK);
    if (!root) return std::u16string();
    CComBSTR text;
    EXPECT_EQ(root->get_text(&text), S_OK);
    return std::u16string(BstrView(text));
  }
  bool LogHas(std::u16string_view text) { return m_logText.find(text) != std::u16string::npos; }
  // Takes what was logged so far into m_logText.
  void TakeLog() { m_logText = m_log.TakeText(); }

  testsupport::TempRoot m_root;
  settingstest::BoxRecorder m_boxes;
  settingstest::SettingsApp m_app;
  ScopedEnvironment m_ca{"ORVEK_CA_FILE", testsupport::HttpTestServer::CaFile().c_str()};
  httpfiletest::CapturedLog m_log;
  std::u16string m_logText;
  CRkHttpFile m_file;
};

}  // namespace requesttest
