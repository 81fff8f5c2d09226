// The host's C entry for message boxes: its function and context answer each box, a wrong answer falls back to the
// default button, and null gives the default answer back.
#include <gtest/gtest.h>

#include <string>

#include "orvekqsa/OrvekMessageBoxes.h"
#include "platform/ui/MessageBox.h"

namespace {

struct SeenBox {
  std::u16string text;
  std::u16string caption;
  UINT type = 0;
  int answer = 0;
};

int Answer(void* context, HWND, const WCHAR* text, const WCHAR* caption, UINT type) {
  auto* seen = static_cast<SeenBox*>(context);
  seen->text = text;
  seen->caption = caption;
  seen->type = type;
  return seen->answer;
}

// Gives every box back to the default answer when a test ends.
class MessageBoxExportTest : public ::testing::Test {
 protected:
  ~MessageBoxExportTest() override { OrvekSetMessageBoxResponder(nullptr, nullptr); }
};

TEST_F(MessageBoxExportTest, HostFunctionAnswersWithItsContext) {
  SeenBox seen;
  seen.answer = IDNO;
  OrvekSetMessageBoxResponder(&Answer, &seen);
  EXPECT_EQ(MessageBoxW(nullptr, u"Keep the album?", u"Orvek", MB_YESNO | MB_ICONQUESTION), IDNO);
  EXPECT_EQ(seen.text, u"Keep the album?");
  EXPECT_EQ(seen.caption, u"Orvek");
  EXPECT_EQ(seen.type, MB_YESNO | MB_ICONQUESTION);
}

TEST_F(MessageBoxExportTest, AnswerThatIsNoButtonBecomesTheDefault) {
  SeenBox seen;
  seen.answer = IDRETRY;
  OrvekSetMessageBoxResponder(&Answer, &seen);
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(MessageBoxW(nullptr, u"Upload failed", u"Orvek", MB_OKCANCEL | MB_DEFBUTTON2), IDCANCEL);
  ::testing::internal::GetCapturedStderr();
}

TEST_F(MessageBoxExportTest, NullRestoresTheDefaultAnswer) {
  SeenBox seen;
  seen.answer = IDCANCEL;
  OrvekSetMessageBoxResponder(&Answer, &seen);
  OrvekSetMessageBoxResponder(nullptr, nullptr);
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(MessageBoxW(nullptr, u"Upload finished", u"Orvek", MB_OKCANCEL), IDOK);
  const std::string logged = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(logged.find("Orvek: Upload finished"), std::string::npos) << logged;
  EXPECT_TRUE(seen.text.empty());
}

}  // namespace
