#include <gtest/gtest.h>

#include <stdexcept>

#include "LogTestSupport.h"
#include "qsa_helper/BasicLogScopeLog.h"

namespace {

using logtest::ParseLine;
using logtest::RecordingOutput;

class BasicLogScopeLogTest : public logtest::FixedClockTest {
 protected:
  std::u16string Text(size_t i) { return ParseLine(out.lines.at(i).text)->text; }
  size_t Tabs(size_t i) { return ParseLine(out.lines.at(i).text)->tabs; }

  RecordingOutput out{LOG_ERR};
  C_BasicLog_Log log{&out};
};

TEST_F(BasicLogScopeLogTest, SuppressedEntryWithoutExitTextWritesNothing) {
  { C_BasicLog_ScopeLog scope(LOG_DEBUG, &log, u"Enter %s", u"Upload"); }
  EXPECT_TRUE(out.lines.empty());
}

TEST_F(BasicLogScopeLogTest, ExitTextBringsTheSuppressedEntryLineAlong) {
  {
    C_BasicLog_ScopeLog scope(LOG_DEBUG, &log, u"Enter %s(%d)", u"Upload", 3);
    LogPrintf(&log, LOG_ERR, u"inside");
    scope.SetExitText(LOG_DEBUG, u"never shown");
    scope.SetExitText(LOG_ERR, u"Leave hr=0x%08lx", DWORD(0x80004005));
  }
  ASSERT_EQ(out.lines.size(), 3u);
  EXPECT_EQ(Text(0), u"inside");
  EXPECT_EQ(Tabs(0), 2u);
  EXPECT_EQ(Text(1), u"Enter Upload(3)");
  EXPECT_EQ(Text(2), u"Leave hr=0x80004005");
  EXPECT_EQ(Tabs(1), 1u);
  EXPECT_EQ(Tabs(2), 1u);
  EXPECT_EQ(out.lines[1].level, LOG_ERR);
  EXPECT_EQ(out.lines[2].level, LOG_ERR);
}

TEST_F(BasicLogScopeLogTest, WrittenEntryLineIsNotRepeated) {
  out.SetLevel(LOG_DEBUG);
  {
    C_BasicLog_ScopeLog scope(LOG_DEBUG, &log, u"Enter");
    scope.SetExitText(LOG_DEBUG, u"Leave");
  }
  ASSERT_EQ(out.lines.size(), 2u);
  EXPECT_EQ(Text(0), u"Enter");
  EXPECT_EQ(Text(1), u"Leave");
}

TEST_F(BasicLogScopeLogTest, ExitTextBelowTheOutputLevelIsDropped) {
  {
    C_BasicLog_ScopeLog scope(LOG_DEBUG, &log, u"Enter");
    scope.SetExitText(LOG_DEBUG2, u"Leave");
  }
  EXPECT_TRUE(out.lines.empty());
}

TEST_F(BasicLogScopeLogTest, NestedScopesIndentAndUndoOnException) {
  out.SetLevel(LOG_DEBUG);
  try {
    C_BasicLog_ScopeLog outer(LOG_DEBUG, &log, u"outer");
    {
      C_BasicLog_ScopeLog inner(LOG_DEBUG, &log, u"inner");
      LogPrintf(&log, LOG_DEBUG, u"body");
      throw std::runtime_error("leave");
    }
  } catch (const std::runtime_error&) {
  }
  LogPrintf(&log, LOG_DEBUG, u"after");
  ASSERT_EQ(out.lines.size(), 4u);
  EXPECT_EQ(Tabs(0), 1u);
  EXPECT_EQ(Tabs(1), 2u);
  EXPECT_EQ(Tabs(2), 3u);
  EXPECT_EQ(Tabs(3), 1u);
}

TEST_F(BasicLogScopeLogTest, ScopeIndentsLinesOfOtherCallersToo) {
  RecordingOutput other;
  C_BasicLog_Log otherLog(&other);
  {
    C_BasicLog_ScopeLog scope(LOG_ERR, &log, u"scope");
    LogPrintf(&otherLog, LOG_ERR, u"other log");
    LogPrintf(&log, LOG_ERR, u"same log");
  }
  EXPECT_EQ(ParseLine(other.lines.at(0).text)->tabs, 1u);
  EXPECT_EQ(Tabs(1), 2u);
}

TEST_F(BasicLogScopeLogTest, NullLogWritesAndIndentsNothing) {
  {
    C_BasicLog_ScopeLog scope(LOG_EMERG, nullptr, u"Enter %d", 1);
    scope.SetExitText(LOG_EMERG, u"Leave");
    LogPrintf(&log, LOG_ERR, u"flat");
  }
  ASSERT_EQ(out.lines.size(), 1u);
  EXPECT_EQ(Tabs(0), 1u);
}

}  // namespace
