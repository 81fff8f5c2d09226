// Data exchange of unsigned numbers, check boxes and a slider bound to its trackbar: numbers shown as "%u",
// entries that are no unsigned 32-bit number rejected with the prompt and a failed UpdateData, and the check states.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "MfcTestPrint.h"
#include "platform/mfc/CDialog.h"
#include "platform/mfc/CSliderCtrl.h"
#include "platform/ui/Controls.h"
#include "platform/ui/DialogItems.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/Trackbar.h"
#include "platform/ui/WindowText.h"
#include "platform/ui/WindowTree.h"
#include "tests/platform/ui/DialogTemplateBuilder.h"
#include "tests/platform/ui/UiTestSupport.h"

namespace {

constexpr WORD kDialogId = 300;
constexpr int kNumberId = 301;
constexpr int kCheckId = 302;
constexpr int kSliderId = 303;

dlgtest::Dialog NumbersDialogTemplate() {
  dlgtest::Dialog d;
  d.cx = 200;
  d.cy = 100;
  d.caption = u"Numbers";
  d.controls = {
      {0x81, u"", kNumberId, u"", 10, 10, 80, 12, WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_BORDER, 0, {}},
      {0x80, u"", kCheckId, u"check", 10, 30, 80, 12, WS_CHILD | WS_VISIBLE | BS_AUTO3STATE, 0, {}},
      {0, TRACKBAR_CLASSW, kSliderId, u"", 10, 50, 80, 20, WS_CHILD | WS_VISIBLE, 0, {}},
      {0x80, u"", IDOK, u"OK", 10, 80, 50, 14, WS_CHILD | WS_VISIBLE | BS_DEFPUSHBUTTON, 0, {}},
  };
  return d;
}

class NumbersDialog : public CDialog {
 public:
  NumbersDialog() : CDialog(kDialogId) {}

  UINT number = 0;
  int check = BST_UNCHECKED;
  CSliderCtrl slider;

 protected:
  void DoDataExchange(CDataExchange* exchange) override {
    DDX_Control(exchange, kSliderId, slider);
    DDX_Text(exchange, kNumberId, number);
    DDX_Check(exchange, kCheckId, check);
  }
};

class DataExchangeTest : public uitest::UiTest {
 protected:
  void SetUp() override {
    uitest::UiTest::SetUp();
    previous_ = platform::SetMessageBoxResponder([this](HWND, std::u16string text, std::u16string, UINT type) {
      prompts.push_back(text);
      EXPECT_EQ(type, MB_ICONEXCLAMATION);
      return IDOK;
    });
    ASSERT_TRUE(dialog.Create(kDialogId));
  }
  void TearDown() override {
    dialog.DestroyWindow();
    platform::SetMessageBoxResponder(previous_);
    uitest::UiTest::TearDown();
  }

  std::u16string NumberText() const { return platform::WindowTextOf(::GetDlgItem(dialog.m_hWnd, kNumberId)); }

  dlgtest::TemplateModule module_{{{kDialogId, dlgtest::BuildExtended(NumbersDialogTemplate())}}};
  platform::MessageBoxResponder previous_;
  NumbersDialog dialog;
  std::vector<std::u16string> prompts;
};

TEST_F(DataExchangeTest, NumbersAreShownUnsigned) {
  for (UINT value : {0u, 7u, 4294967295u}) {
    dialog.number = value;
    ASSERT_TRUE(dialog.UpdateData(FALSE));
    EXPECT_EQ(NumberText(), Utf8ToUtf16(std::to_string(value)));
  }
}

struct Entry {
  const char16_t* text;
  bool accepted;
  UINT value;
};

class NumberEntryTest : public DataExchangeTest, public testing::WithParamInterface<Entry> {};

TEST_P(NumberEntryTest, IsTakenOrRejectedWithThePrompt) {
  dialog.number = 99;
  SetDlgItemTextW(dialog.m_hWnd, kNumberId, GetParam().text);
  EXPECT_EQ(dialog.UpdateData(TRUE), GetParam().accepted ? TRUE : FALSE);
  if (GetParam().accepted) {
    EXPECT_EQ(dialog.number, GetParam().value);
    EXPECT_TRUE(prompts.empty());
  } else {
    EXPECT_EQ(dialog.number, 99u) << "a rejected entry leaves the member";
    EXPECT_EQ(prompts, std::vector<std::u16string>{kUnsignedNumberPrompt});
  }
}

INSTANTIATE_TEST_SUITE_P(Entries, NumberEntryTest,
                         testing::Values(Entry{u"0", true, 0}, Entry{u"42", true, 42}, Entry{u" \t7\t ", true, 7},
                                         Entry{u"4294967295", true, 4294967295u}, Entry{u"007", true, 7},
                                         Entry{u"", false, 0}, Entry{u"  ", false, 0}, Entry{u"-1", false, 0},
                                         Entry{u"+1", false, 0}, Entry{u"12a", false, 0}, Entry{u"1 2", false, 0},
                                         Entry{u"0x10", false, 0}, Entry{u"4294967296", false, 0},
                                         Entry{u"99999999999999999999", false, 0}));

TEST_F(DataExchangeTest, CheckStatesGoBothWays) {
  for (int state : {BST_CHECKED, BST_INDETERMINATE, BST_UNCHECKED}) {
    dialog.check = state;
    ASSERT_TRUE(dialog.UpdateData(FALSE));
    EXPECT_EQ(IsDlgButtonChecked(dialog.m_hWnd, kCheckId), static_cast<UINT>(state));
    dialog.check = -1;
    SetDlgItemTextW(dialog.m_hWnd, kNumberId, u"1");
    ASSERT_TRUE(dialog.UpdateData(TRUE));
    EXPECT_EQ(dialog.check, state);
  }
  dialog.check = 7;
  ASSERT_TRUE(dialog.UpdateData(FALSE));
  EXPECT_EQ(IsDlgButtonChecked(dialog.m_hWnd, kCheckId), static_cast<UINT>(BST_UNCHECKED)) << "no such state";
}

TEST_F(DataExchangeTest, TheSliderIsBoundToItsTrackbar) {
  ASSERT_TRUE(dialog.UpdateData(FALSE));
  EXPECT_EQ(dialog.slider.m_hWnd, ::GetDlgItem(dialog.m_hWnd, kSliderId));
  dialog.slider.SetRange(2, 64);
  dialog.slider.SetTicFreq(2);
  EXPECT_EQ(dialog.slider.GetRangeMin(), 2);
  EXPECT_EQ(dialog.slider.GetRangeMax(), 64);
  dialog.slider.SetPos(97);
  EXPECT_EQ(dialog.slider.GetPos(), 64);
  EXPECT_EQ(dialog.slider.SendMessage(TBM_GETNUMTICS), 2) << "no automatic ticks";
}

}  // namespace
