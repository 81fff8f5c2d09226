// The IE controller's answers to its browser window's events, called as the window calls them: the close address
// once reached keeps the current address and, while closing, cancels every later navigation (the blank page of the
// close sequence too); "about:blank" never becomes the current address; a missing window or browser is refused.
#include <gtest/gtest.h>

#include <string>

#include "platform/com/ComPtr.h"
#include "platform/com/SafeArray.h"
#include "platform/types/WideString.h"
#include "qsa/dialogs/RkLoginDlg.h"
#include "qsa/transport/HttpFileTestSupport.h"
#include "support/TempRoot.h"

namespace {

class WebBrowserControllerEventsTest : public testing::Test {
 protected:
  RkWebBrowserController& Controller() { return m_dialog.GetIeController(); }

  // BeforeNavigate2 of the address; the cancel flag as the controller leaves it.
  VARIANT_BOOL BeforeNavigate(const char16_t* url) {
    CComVariant address(url);
    VARIANT_BOOL cancel = VARIANT_FALSE;
    EXPECT_EQ(Controller().NotifyBeforeNavigate(&address, nullptr, nullptr, nullptr, nullptr, &cancel), S_OK);
    return cancel;
  }
  std::u16string Current() { return std::u16string(Controller().GetCurrentUrl().GetString()); }

  testsupport::TempRoot m_root;
  CRkLoginDlg m_dialog{nullptr, u"http://127.0.0.1/start", SIZE{400, 300}, u"Events", TRUE, FALSE, FALSE};
};

TEST_F(WebBrowserControllerEventsTest, OnceClosingEveryNavigationIsCancelledAndTheCloseAddressStays) {
  EXPECT_EQ(BeforeNavigate(u"about:blank"), VARIANT_FALSE);
  EXPECT_EQ(Current(), u"");
  EXPECT_EQ(BeforeNavigate(u"http://127.0.0.1/page%20one"), VARIANT_FALSE);
  EXPECT_EQ(Current(), u"http://127.0.0.1/page one");
  // Reaching the close address is allowed; from then on the current address stays.
  EXPECT_EQ(BeforeNavigate(kCloseUrl), VARIANT_FALSE);
  EXPECT_EQ(Current(), kCloseUrl);
  EXPECT_EQ(BeforeNavigate(u"http://127.0.0.1/later"), VARIANT_FALSE);
  EXPECT_EQ(Current(), kCloseUrl);
  Controller().Close();
  EXPECT_TRUE(Controller().IsClosing());
  Controller().Close();
  EXPECT_TRUE(Controller().IsClosing());
  EXPECT_EQ(BeforeNavigate(u"about:blank"), VARIANT_TRUE);
  EXPECT_EQ(BeforeNavigate(u"http://127.0.0.1/again"), VARIANT_TRUE);
  Controller().ClearClosing();
  EXPECT_EQ(BeforeNavigate(u"http://127.0.0.1/start"), VARIANT_FALSE);
}

TEST_F(WebBrowserControllerEventsTest, PostDataIsLoggedAsTextOfTheSystemCodePage) {
  const std::string bytes = "q=Gr\xFC\xDF" "e&price=\x80" "5";
  CComVariant post;
  post.vt = VT_ARRAY | VT_UI1;
  post.parray = SafeArrayCreateVector(VT_UI1, 0, static_cast<ULONG>(bytes.size()));
  ASSERT_NE(post.parray, nullptr);
  void* data = nullptr;
  ASSERT_EQ(SafeArrayAccessData(post.parray, &data), S_OK);
  std::copy(bytes.begin(), bytes.end(), static_cast<char*>(data));
  SafeArrayUnaccessData(post.parray);
  CComVariant address(u"http://127.0.0.1/form");
  VARIANT_BOOL cancel = VARIANT_FALSE;
  httpfiletest::CapturedLog log;
  EXPECT_EQ(Controller().NotifyBeforeNavigate(&address, nullptr, nullptr, &post, nullptr, &cancel), S_OK);
  const std::u16string text = log.TakeText();
  EXPECT_NE(text.find(u"PostData: q=Gr\u00FC\u00DFe&price=\u20AC5"), std::u16string::npos) << Utf16ToUtf8(text);
}

TEST_F(WebBrowserControllerEventsTest, AWindowOrBrowserMissingAtCreationIsRefused) {
  EXPECT_EQ(Controller().NotifyCreate(nullptr, nullptr), E_FAIL);
  EXPECT_EQ(Controller().GetBrowser(), nullptr);
  EXPECT_EQ(Controller().NotifyStatusText(nullptr), S_OK);
  EXPECT_EQ(Controller().NotifyProgress(1, 2), S_OK);
  // Without a cancel flag a new window is only logged.
  EXPECT_EQ(Controller().NotifyNewWindow(nullptr, nullptr, nullptr), S_OK);
}

TEST_F(WebBrowserControllerEventsTest, ItAnswersItsTwoEventInterfacesAndNoOther) {
  void* object = nullptr;
  EXPECT_EQ(Controller().QueryInterface(IID_IRkNotifyEvents, &object), S_OK);
  EXPECT_EQ(object, static_cast<IRkNotifyEvents*>(&Controller()));
  static_cast<IUnknown*>(object)->Release();
  EXPECT_EQ(Controller().QueryInterface(IID_IRkNotifyMimeEvents, &object), S_OK);
  EXPECT_EQ(object, static_cast<IRkNotifyMimeEvents*>(&Controller()));
  static_cast<IUnknown*>(object)->Release();
  EXPECT_EQ(Controller().QueryInterface(IID_IUnknown, &object), E_NOINTERFACE);
  EXPECT_EQ(object, nullptr);
}

}  // namespace
