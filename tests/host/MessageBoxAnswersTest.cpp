// qsa-host's answers to message boxes: the given buttons in turn, the default button when none is left or the
// given one is not on the box, the printed line, and answers that name no button.
#include "host/MessageBoxAnswers.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// MB_* types and ID* buttons as a host sees them.
constexpr UINT kOk = 0x0, kOkCancel = 0x1, kAbortRetryIgnore = 0x2, kYesNoCancel = 0x3, kYesNo = 0x4,
               kRetryCancel = 0x5, kCancelTryContinue = 0x6, kDefault2 = 0x100, kDefault3 = 0x200,
               kIconQuestion = 0x20;
constexpr int kIdOk = 1, kIdCancel = 2, kIdRetry = 4, kIdIgnore = 5, kIdYes = 6, kIdNo = 7, kIdTryAgain = 10;

std::string Text(std::FILE* file) {
  std::fflush(file);
  std::rewind(file);
  std::string text;
  for (int c = std::fgetc(file); c != EOF; c = std::fgetc(file)) text.push_back(static_cast<char>(c));
  return text;
}

struct BoxCase {
  std::vector<std::string> answers;
  std::vector<UINT> types;
  std::vector<int> pressed;
};

class MessageBoxAnswersTest : public ::testing::TestWithParam<BoxCase> {};

TEST_P(MessageBoxAnswersTest, PressesTheGivenButtonsInTurnThenTheDefaults) {
  const BoxCase& c = GetParam();
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> out(std::tmpfile(), std::fclose);
  qsahost::MessageBoxAnswers boxes(c.answers, out.get());
  for (size_t i = 0; i < c.types.size(); ++i) {
    EXPECT_EQ(boxes.Answer(u"Caption", u"Text", c.types[i]), c.pressed[i]) << "box " << i;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MessageBoxAnswersTest,
    ::testing::Values(
        BoxCase{{}, {kOk, kOkCancel | kDefault2, kYesNoCancel | kDefault3, kRetryCancel}, {kIdOk, kIdCancel, kIdCancel, kIdRetry}},
        BoxCase{{"cancel", "no", "retry"}, {kOkCancel, kYesNo | kIconQuestion, kAbortRetryIgnore, kYesNo},
                {kIdCancel, kIdNo, kIdRetry, kIdYes}},
        BoxCase{{"5", "tryagain"}, {kAbortRetryIgnore, kCancelTryContinue}, {kIdIgnore, kIdTryAgain}},
        // An answer that is not on its box is used up: the box gets its default, the next box the next answer.
        BoxCase{{"cancel", "no"}, {kOk, kYesNo}, {kIdOk, kIdNo}},
        // A default past the last button is the first one.
        BoxCase{{}, {kYesNo | kDefault3}, {kIdYes}}));

TEST(MessageBoxAnswersLineTest, EachBoxIsOneLineWithTheButtonPressed) {
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> out(std::tmpfile(), std::fclose);
  qsahost::MessageBoxAnswers boxes({"no"}, out.get());
  boxes.Answer(u"Upload", u"Keep the album?\r\nIt has 3 pictures.", kYesNo);
  EXPECT_EQ(qsahost::MessageBoxAnswers::Respond(&boxes, nullptr, u"Fertig", u"Übertragung", kOk), kIdOk);
  EXPECT_EQ(Text(out.get()),
            "box: Upload: Keep the album? It has 3 pictures. -> no\n"
            "box: Übertragung: Fertig -> ok\n");
}

TEST(MessageBoxAnswersLineTest, AnswersThatNameNoButtonAreRefused) {
  for (const char* answer : {"maybe", "0", "12", "", "-1", "OK"}) {
    EXPECT_THROW(qsahost::MessageBoxAnswers({answer}, stderr), std::invalid_argument) << answer;
  }
}

}  // namespace
