#include "platform/mfc/CException.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "MfcTestPrint.h"
#include "platform/mfc/AfxMessageBox.h"

namespace {

struct ShownBox {
  std::u16string text;
  UINT type;
  std::u16string caption;
};

// Records the boxes shown while it lives and answers each with a fixed button.
class RecordingResponder {
 public:
  explicit RecordingResponder(int answer) {
    m_previous = platform::SetMessageBoxResponder([this, answer](HWND, std::u16string text, std::u16string caption,
                                                                 UINT type) {
      boxes.push_back({std::move(text), type, std::move(caption)});
      return answer;
    });
  }
  ~RecordingResponder() { platform::SetMessageBoxResponder(m_previous); }

  std::vector<ShownBox> boxes;

 private:
  platform::MessageBoxResponder m_previous;
};

// An exception of the component's shape: a message of its own, reported through the base's ReportError.
class TextException : public CException {
 public:
  explicit TextException(std::u16string text, BOOL autoDelete = TRUE) : CException(autoDelete), m_text(std::move(text)) {}
  ~TextException() override { ++destroyed; }
  BOOL GetErrorMessage(LPWSTR error, UINT maxError, PUINT helpContext = nullptr) const override {
    return CopyErrorMessage(m_text.c_str(), error, maxError, helpContext);
  }
  static int destroyed;

 private:
  std::u16string m_text;
};
int TextException::destroyed = 0;

TEST(CException, HeapExceptionIsCaughtAsBasePointerAndDeleted) {
  const int before = TextException::destroyed;
  try {
    throw new TextException(u"failed");
  } catch (CException* e) {
    WCHAR text[32];
    EXPECT_TRUE(e->GetErrorMessage(text, 32));
    EXPECT_EQ(std::u16string(text), u"failed");
    e->Delete();
  }
  EXPECT_EQ(TextException::destroyed, before + 1);
}

TEST(CException, DeleteLeavesAnObjectThatIsNotAutoDeleted) {
  const int before = TextException::destroyed;
  {
    TextException onStack(u"stack", FALSE);
    onStack.Delete();
    EXPECT_EQ(TextException::destroyed, before);
  }
  EXPECT_EQ(TextException::destroyed, before + 1);
}

TEST(CException, MemoryExceptionIsSharedAndSurvivesDelete) {
  CMemoryException* caught[2] = {};
  for (CMemoryException*& slot : caught) {
    try {
      AfxThrowMemoryException();
    } catch (CMemoryException* e) {
      slot = e;
      e->Delete();
    }
  }
  ASSERT_NE(caught[0], nullptr);
  EXPECT_EQ(caught[0], caught[1]);
  WCHAR text[64];
  EXPECT_TRUE(caught[0]->GetErrorMessage(text, 64));
  EXPECT_EQ(std::u16string(text), u"Out of memory.");
}

TEST(CException, InvalidArgExceptionIsCaughtAsBase) {
  bool caught = false;
  try {
    AfxThrowInvalidArgException();
  } catch (CException* e) {
    caught = dynamic_cast<CInvalidArgException*>(e) != nullptr;
    e->Delete();
  }
  EXPECT_TRUE(caught);
}

TEST(CException, GetErrorMessageCutsToTheBuffer) {
  TextException e(u"0123456789abcdef", FALSE);
  WCHAR text[10];
  UINT help = 77;
  EXPECT_TRUE(e.GetErrorMessage(text, 10, &help));
  EXPECT_EQ(std::u16string(text), u"012345678");
  EXPECT_EQ(help, 0u);
  EXPECT_FALSE(e.GetErrorMessage(text, 0));
  EXPECT_EQ(text[0], u'0');

  CException plain(FALSE);
  EXPECT_FALSE(plain.GetErrorMessage(text, 10));
  EXPECT_EQ(text[0], 0);
}

TEST(CException, ReportErrorShowsTheMessageAndReturnsTheAnswer) {
  RecordingResponder responder(IDCANCEL);
  TextException e(u"Something went wrong", FALSE);
  EXPECT_EQ(e.ReportError(MB_OKCANCEL | MB_ICONERROR), IDCANCEL);
  ASSERT_EQ(responder.boxes.size(), 1u);
  EXPECT_EQ(responder.boxes[0].text, u"Something went wrong");
  EXPECT_EQ(responder.boxes[0].type, MB_OKCANCEL | MB_ICONERROR);

  CException plain(FALSE);
  EXPECT_EQ(plain.ReportError(MB_OKCANCEL), IDCANCEL);
  ASSERT_EQ(responder.boxes.size(), 2u);
  EXPECT_EQ(responder.boxes[1].text, u"No error message is available.");
}

TEST(CException, ReportErrorCutsVeryLongMessages) {
  RecordingResponder responder(IDOK);
  TextException e(std::u16string(2000, u'x'), FALSE);
  e.ReportError();
  ASSERT_EQ(responder.boxes.size(), 1u);
  EXPECT_EQ(responder.boxes[0].text.size(), 511u);
}

struct DefaultButtonCase {
  UINT type;
  int button;
};

class DefaultButton : public testing::TestWithParam<DefaultButtonCase> {};

TEST_P(DefaultButton, FollowsTypeAndDefButton) {
  EXPECT_EQ(platform::DefaultMessageBoxButton(GetParam().type), GetParam().button);
}

INSTANTIATE_TEST_SUITE_P(Table, DefaultButton,
                         testing::Values(DefaultButtonCase{MB_OK, IDOK}, DefaultButtonCase{MB_OKCANCEL, IDOK},
                                         DefaultButtonCase{MB_OKCANCEL | MB_DEFBUTTON2, IDCANCEL},
                                         DefaultButtonCase{MB_YESNO | MB_ICONQUESTION, IDYES},
                                         DefaultButtonCase{MB_YESNO | MB_DEFBUTTON2, IDNO},
                                         DefaultButtonCase{MB_YESNOCANCEL | MB_DEFBUTTON3, IDCANCEL},
                                         DefaultButtonCase{MB_RETRYCANCEL | MB_DEFBUTTON4, IDRETRY},
                                         DefaultButtonCase{MB_ABORTRETRYIGNORE | MB_DEFBUTTON2, IDRETRY},
                                         DefaultButtonCase{MB_CANCELTRYCONTINUE | MB_DEFBUTTON3, IDCONTINUE},
                                         DefaultButtonCase{0x0Fu, IDOK}));

TEST(AfxMessageBox, WithoutResponderAnswersTheDefaultButton) {
  testing::internal::CaptureStderr();
  const int answer = AfxMessageBox(u"Hinweis \u00e4", MB_YESNO | MB_DEFBUTTON2);
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(answer, IDNO);
  EXPECT_NE(err.find("Hinweis \xc3\xa4"), std::string::npos);
}

TEST(AfxMessageBox, ResponderIsReplacedAndRestored) {
  {
    RecordingResponder outer(IDYES);
    {
      RecordingResponder inner(IDNO);
      EXPECT_EQ(AfxMessageBox(u"inner", MB_YESNO, 5), IDNO);
      ASSERT_EQ(inner.boxes.size(), 1u);
      EXPECT_EQ(inner.boxes[0].caption, u"Error") << "without an application the box has the system's caption";
    }
    EXPECT_EQ(AfxMessageBox(u"outer", MB_YESNO), IDYES);
    EXPECT_EQ(outer.boxes.size(), 1u);
  }
  testing::internal::CaptureStderr();
  EXPECT_EQ(AfxMessageBox(u"default"), IDOK);
  testing::internal::GetCapturedStderr();
}

}  // namespace
