// The modal server visit the album client shows its manager page in: a standard web dialog without a parent that
// runs until its page is closed.
#include <gtest/gtest.h>

#include "qsa/base/SettingsTestSupport.h"
#include "qsa/dialogs/RkWebBrowserController.h"
#include "qsa/dialogs/WebDialogTestSupport.h"
#include "support/TempRoot.h"

namespace {

class ServerVisitModalTest : public testing::Test {
 protected:
  // The page is shown in IE.
  void SetUp() override { ASSERT_TRUE(m_app.WriteProfileInt(u"ie", u"enable_webview2", 0)); }

  testsupport::TempRoot m_root;
  settingstest::SettingsApp m_app;
  webdialogtest::FastClock m_clock;
  webdialogtest::ScopedServerVisitDialog m_visit;
};

TEST_F(ServerVisitModalTest, AModalVisitEndsWhenItsPageCloses) {
  EXPECT_TRUE(GetServerVisit()->VisitModal(kCloseUrl, SIZE{800, 600}, u"Verwaltung", u"Agent"));
}

}  // namespace
