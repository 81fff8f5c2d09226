// The debugger output reaches stderr, as UTF-8, only while ORVEK_DEBUG_OUTPUT asks for it.
#include <gtest/gtest.h>

#include <string>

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
