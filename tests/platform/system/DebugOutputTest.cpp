// The debugger output reaches stderr, as UTF-8, only while ORVEK_DEBUG_OUTPUT asks for it, and a recording whatever
// the variable says.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/system/DebugOutput.h"
#include "support/ScopedEnvironment.h"

namespace {

std::string OutputWith(const char* variable, LPCWSTR text) {
  const testsupport::ScopedEnvironment environment(kDebugOutputVariable, variable);
  testing::internal::CaptureStderr();
  OutputDebugStringW(text);
  return testing::internal::GetCapturedStderr();
}

TEST(DebugOutput, GoesToStderrOnlyWhenAsked) {
  const struct {
    const char* variable;
    std::string expected;
  } cases[] = {{nullptr, ""}, {"", ""}, {"0", ""}, {"1", "Grüße\r\n"}, {"yes", "Grüße\r\n"}};
  for (const auto& c : cases) {
    EXPECT_EQ(OutputWith(c.variable, u"Grüße\r\n"), c.expected) << (c.variable ? c.variable : "unset");
  }
  EXPECT_EQ(OutputWith("1", nullptr), "");
}

}  // namespace

namespace {

TEST(DebugOutput, ARecordingReadsTheOutputBackAsLinesWhateverTheVariableSays) {
  const testsupport::ScopedEnvironment environment(kDebugOutputVariable, nullptr);
  OutputDebugStringW(u"before\n");
  std::vector<std::u16string> lines;
  {
    platform::DebugOutputRecording recording;
    OutputDebugStringW(u"WebView2Controller::LoggingOutput: ");
    OutputDebugStringW(u"Grüße\r\n");
    OutputDebugStringW(nullptr);
    OutputDebugStringW(u"\nzwei\nohne Ende");
    lines = recording.Lines();
  }
  EXPECT_EQ(lines, (std::vector<std::u16string>{u"WebView2Controller::LoggingOutput: Grüße", u"", u"zwei",
                                                u"ohne Ende"}));
  platform::DebugOutputRecording later;
  EXPECT_TRUE(later.Lines().empty());
}

}  // namespace
