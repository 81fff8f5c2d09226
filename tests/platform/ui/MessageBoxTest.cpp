// Message boxes: the default answer of every box type, the stderr record without a responder, a test responder
// and what it is handed, answers that name no button, and the errors of a bad owner or type.
#include <gtest/gtest.h>

#include "platform/types/ErrorCodes.h"
#include "platform/types/LastError.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/Window.h"
#include "platform/ui/WindowClass.h"
#include "platform/ui/WindowProcedure.h"

namespace {

// Puts the responder a test replaced back when the test ends.
class ScopedResponder {
 public:
  explicit ScopedResponder(platform::MessageBoxResponder responder)
      : previous_(platform::SetMessageBoxResponder(std::move(responder))) {}
  ~ScopedResponder() { platform::SetMessageBoxResponder(std::move(previous_)); }

 private:
  platform::MessageBoxResponder previous_;
};

struct DefaultCase {
  UINT type;
  int expected;
};

class DefaultButtonTest : public ::testing::TestWithParam<DefaultCase> {};

TEST_P(DefaultButtonTest, DefaultButtonIsAnsweredWithoutAResponder) {
  const DefaultCase& c = GetParam();
  EXPECT_EQ(platform::DefaultMessageBoxButton(c.type), c.expected);
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(MessageBoxW(nullptr, u"Upload finished", u"Orvek", c.type), c.expected);
  const std::string logged = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(logged.find("Orvek: Upload finished"), std::string::npos) << logged;
}

INSTANTIATE_TEST_SUITE_P(
    Types, DefaultButtonTest,
    ::testing::Values(DefaultCase{MB_OK, IDOK}, DefaultCase{MB_OK | MB_DEFBUTTON2, IDOK},
                      DefaultCase{MB_OKCANCEL, IDOK}, DefaultCase{MB_OKCANCEL | MB_DEFBUTTON2, IDCANCEL},
                      DefaultCase{MB_ABORTRETRYIGNORE, IDABORT},
                      DefaultCase{MB_ABORTRETRYIGNORE | MB_DEFBUTTON2, IDRETRY},
                      DefaultCase{MB_ABORTRETRYIGNORE | MB_DEFBUTTON3, IDIGNORE}, DefaultCase{MB_YESNOCANCEL, IDYES},
                      DefaultCase{MB_YESNOCANCEL | MB_DEFBUTTON2, IDNO},
                      DefaultCase{MB_YESNOCANCEL | MB_DEFBUTTON3 | MB_ICONQUESTION, IDCANCEL},
                      DefaultCase{MB_YESNO | MB_ICONWARNING, IDYES}, DefaultCase{MB_YESNO | MB_DEFBUTTON2, IDNO},
                      DefaultCase{MB_YESNO | MB_DEFBUTTON3, IDYES}, DefaultCase{MB_RETRYCANCEL, IDRETRY},
                      DefaultCase{MB_RETRYCANCEL | MB_DEFBUTTON2 | MB_TOPMOST, IDCANCEL},
                      DefaultCase{MB_CANCELTRYCONTINUE | MB_DEFBUTTON2, IDTRYAGAIN},
                      DefaultCase{MB_CANCELTRYCONTINUE | MB_DEFBUTTON3, IDCONTINUE},
                      DefaultCase{MB_YESNO | MB_HELP | MB_DEFBUTTON3, IDYES},
                      DefaultCase{MB_OKCANCEL | MB_DEFBUTTON4, IDOK}));

TEST(MessageBoxTest, ResponderGetsTheBoxAndChoosesTheButton) {
  HWND seenOwner = reinterpret_cast<HWND>(1);
  std::u16string seenText;
  std::u16string seenCaption;
  UINT seenType = 0;
  ScopedResponder responder([&](HWND owner, std::u16string text, std::u16string caption, UINT type) {
    seenOwner = owner;
    seenText = std::move(text);
    seenCaption = std::move(caption);
    seenType = type;
    return IDNO;
  });
  EXPECT_EQ(MessageBoxExW(nullptr, u"Delete the album?", u"Albums", MB_YESNO | MB_ICONQUESTION, 0x0407), IDNO);
  EXPECT_EQ(seenOwner, nullptr);
  EXPECT_EQ(seenText, u"Delete the album?");
  EXPECT_EQ(seenCaption, u"Albums");
  EXPECT_EQ(seenType, MB_YESNO | MB_ICONQUESTION);
  EXPECT_EQ(MessageBoxW(nullptr, nullptr, nullptr, MB_YESNOCANCEL), IDNO);
  EXPECT_EQ(seenText, u"");
  EXPECT_EQ(seenCaption, u"Error") << "a box without caption is titled Error";
}

LRESULT CALLBACK PlainProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return DefWindowProcW(window, message, wParam, lParam);
}

TEST(MessageBoxTest, OwnerWindowIsHandedOn) {
  WNDCLASSW wc{};
  wc.lpfnWndProc = PlainProc;
  wc.lpszClassName = u"UiTestMessageBoxOwner";
  ASSERT_NE(RegisterClassW(&wc), 0);
  HWND owner = CreateWindowExW(0, wc.lpszClassName, u"", 0, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
  HWND seen = nullptr;
  {
    ScopedResponder responder([&](HWND o, std::u16string, std::u16string, UINT) {
      seen = o;
      return IDOK;
    });
    EXPECT_EQ(MessageBoxW(owner, u"text", u"caption", MB_OK), IDOK);
  }
  EXPECT_EQ(seen, owner);
  DestroyWindow(owner);
  SetLastError(0);
  EXPECT_EQ(MessageBoxW(owner, u"text", u"caption", MB_OK), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE));
  EXPECT_TRUE(UnregisterClassW(wc.lpszClassName, nullptr));
}

TEST(MessageBoxTest, AnswerThatNamesNoButtonBecomesTheDefault) {
  const struct {
    UINT type;
    int answer;
    int expected;
  } cases[] = {{MB_OK, IDCANCEL, IDOK},
               {MB_YESNO | MB_DEFBUTTON2, IDOK, IDNO},
               {MB_YESNO | MB_HELP, IDHELP, IDYES},
               {MB_OKCANCEL, 0, IDOK},
               {MB_RETRYCANCEL, IDCANCEL, IDCANCEL}};
  for (const auto& c : cases) {
    ScopedResponder responder([&](HWND, std::u16string, std::u16string, UINT) { return c.answer; });
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(MessageBoxW(nullptr, u"t", u"c", c.type), c.expected) << c.type << " " << c.answer;
    const std::string logged = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(logged.empty(), c.answer == c.expected) << logged;
  }
}

TEST(MessageBoxTest, UnknownTypeIsAnError) {
  ScopedResponder responder([](HWND, std::u16string, std::u16string, UINT) -> int {
    ADD_FAILURE() << "a box of an unknown type reached the responder";
    return IDOK;
  });
  SetLastError(0);
  EXPECT_EQ(MessageBoxW(nullptr, u"t", u"c", MB_CANCELTRYCONTINUE + 1), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_MSGBOX_STYLE));
}

TEST(MessageBoxTest, ResponderMayShowABoxItselfAndIsReplacedAndRestored) {
  int outerCalls = 0;
  platform::MessageBoxResponder inner = [](HWND, std::u16string, std::u16string, UINT) { return IDRETRY; };
  ScopedResponder responder([&](HWND, std::u16string text, std::u16string, UINT) {
    ++outerCalls;
    if (text == u"outer") return MessageBoxW(nullptr, u"inner", u"c", MB_OKCANCEL | MB_DEFBUTTON2);
    return IDCANCEL;
  });
  EXPECT_EQ(MessageBoxW(nullptr, u"outer", u"c", MB_OKCANCEL), IDCANCEL);
  EXPECT_EQ(outerCalls, 2);
  platform::MessageBoxResponder previous = platform::SetMessageBoxResponder(inner);
  EXPECT_EQ(MessageBoxW(nullptr, u"t", u"c", MB_RETRYCANCEL), IDRETRY);
  platform::SetMessageBoxResponder(previous);
  EXPECT_EQ(MessageBoxW(nullptr, u"t", u"c", MB_OKCANCEL), IDCANCEL);
  EXPECT_EQ(outerCalls, 3);
}

}  // namespace
