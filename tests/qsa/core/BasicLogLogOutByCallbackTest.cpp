// The host log output: lines a log writes reach the host's callback with their levels, and none once it is gone.
#include "qsa/core/BasicLogLogOutByCallback.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "qsa_helper/BasicLogLog.h"

namespace {

// Built without code, as the library's own instance is.
constinit C_BasicLog_LogOutByCallback g_constantOutput;

struct Received {
  std::vector<std::pair<int, std::u16string>> lines;
};

void Record(void* context, int level, LPCWSTR line) {
  static_cast<Received*>(context)->lines.emplace_back(level, std::u16string(line));
}

bool EndsWith(const std::u16string& text, const std::u16string& end) {
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

TEST(BasicLogLogOutByCallbackTest, HandsTheLinesItsLevelTakesToTheHost) {
  C_BasicLog_LogOutByCallback output;
  C_BasicLog_Log log(&output);
  Received received;
  output.SetCallback(&Record, &received);
  output.SetLevel(LOG_INFO);
  LogPrintf(&log, LOG_ERR, u"error %d", 1);
  LogPrintf(&log, LOG_INFO, u"info");
  LogPrintf(&log, LOG_DEBUG, u"debug");
  ASSERT_EQ(received.lines.size(), 2u);
  EXPECT_EQ(received.lines[0].first, LOG_ERR);
  EXPECT_TRUE(EndsWith(received.lines[0].second, u"error 1"));
  EXPECT_EQ(received.lines[1].first, LOG_INFO);
  EXPECT_TRUE(EndsWith(received.lines[1].second, u"info"));
}

TEST(BasicLogLogOutByCallbackTest, WithoutACallbackItIsSuspended) {
  EXPECT_TRUE(g_constantOutput.IsSuspended());
  EXPECT_EQ(g_constantOutput.GetLevel(), LOG_ERR);
  C_BasicLog_LogOutByCallback output;
  C_BasicLog_Log log(&output);
  Received received;
  output.SetCallback(&Record, &received);
  EXPECT_FALSE(output.IsSuspended());
  output.SetCallback(nullptr, nullptr);
  EXPECT_TRUE(output.IsSuspended());
  LogPrintf(&log, LOG_ERR, u"after");
  output.WriteLine(LOG_ERR, u"direct");
  EXPECT_TRUE(received.lines.empty());
}

}  // namespace
