/*
 * Checks the exact lines that C_BasicLog_Log hands to its output: prefix fields, level filtering,
 * line splitting, length limits, depth, out-texts and hex dumps. A test drives a log with
 * LogPrintf, WriteFormat or HexDump, a RecordingOutput keeps each finished line, and ParseLine
 * takes it apart into fields to compare. The clock of the fixture stands still until a test
 * advances or sets it, so times and differences are exact values. The running number is shared by
 * all logs of the process, which is why tests compare numbers with each other and not with
 * constants.
 */
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdarg>
#include <string>
#include <thread>
#include <vector>

#include "LogTestSupport.h"
#include "platform/kernel/Process.h"
#include "qsa_helper/BasicLogLog.h"

namespace {

using logtest::LineFields;
using logtest::ParseLine;
using logtest::RecordingOutput;

// Gives each test one log writing to one recording output. Tests that need another level, depth
// limit or flag set either change this output or build a second pair of their own.
class BasicLogLogTest : public logtest::FixedClockTest {
 protected:
  // Writes one line so the next one shows a real time difference.
  void Prime() {
    // The line goes out at LOG_ERR, so the output must take that level. Clearing afterwards makes
    // index 0 the line under test, while the log still remembers the time of this one.
    LogPrintf(&log, LOG_ERR, u"prime");
    out.lines.clear();
  }
  // Parses one recorded line into its prefix fields and text. A bad index is reported and then
  // stopped by the exception of at(). A line that does not parse is reported too and yields empty
  // fields, so the caller's comparisons fail instead of dereferencing an empty optional.
  LineFields Fields(size_t index) {
    EXPECT_LT(index, out.lines.size());
    auto fields = ParseLine(out.lines.at(index).text);
    EXPECT_TRUE(fields.has_value()) << logtest::U8(out.lines.at(index).text);
    return fields.value_or(LineFields{});
  }

  // Declared before the log because the log is built with its address. Members are destroyed in
  // reverse order, so the output also outlives the log.
  RecordingOutput out;
  C_BasicLog_Log log{&out};
};

TEST_F(BasicLogLogTest, LineCarriesEveryPrefixFieldInOrder) {
  Prime();
  // The start time ends in .123, so 15 ms later the line must show .138 and a difference of
  // +0.015.
  Clock().Advance(15);
  LogPrintf(&log, LOG_ERR, u"Hello %s %d", u"world", 42);
  ASSERT_EQ(out.lines.size(), 1u);
  EXPECT_EQ(out.lines[0].level, LOG_ERR);
  const LineFields f = Fields(0);
  EXPECT_EQ(f.level, u"LOG_ERR    ");
  EXPECT_EQ(f.time, u"20.12.2026 06:20:19.138");
  EXPECT_EQ(f.diff, u"+0.015 ");
  const std::u16string ids = winfmt::Format(u"[%lu:0x%08lx]", GetCurrentProcessId(), GetCurrentThreadId());
  EXPECT_EQ(f.ids, ids);
  EXPECT_EQ(f.tabs, 1u);
  EXPECT_EQ(f.text, u"Hello world 42");
  // The whole line, character for character.
  EXPECT_EQ(out.lines[0].text, f.number + u" LOG_ERR     20.12.2026 06:20:19.138 +0.015  " + ids + u"\tHello world 42");
}

// The counter belongs to all logs together: with n for the first line, the other log gets n + 1
// and the first log continues with n + 2.
TEST_F(BasicLogLogTest, RunningNumbersFollowEachOtherAcrossLogInstances) {
  RecordingOutput otherOut;
  C_BasicLog_Log other(&otherOut);
  LogPrintf(&log, LOG_ERR, u"one");
  LogPrintf(&other, LOG_ERR, u"two");
  LogPrintf(&log, LOG_ERR, u"three");
  const long first = logtest::Number(Fields(0));
  EXPECT_EQ(logtest::Number(*ParseLine(otherOut.lines.at(0).text)), first + 1);
  EXPECT_EQ(logtest::Number(Fields(1)), first + 2);
}

// The date and time down to the second are formatted once per second: every field must follow when the second,
// the day, the month and the year turn, also within one millisecond of the previous line.
TEST_F(BasicLogLogTest, TimeFieldsFollowTheClockAcrossTheTurnOfTheYear) {
  SYSTEMTIME last = logtest::StartTime();
  last.wMonth = 12;
  last.wDay = 31;
  last.wHour = 23;
  last.wMinute = 59;
  last.wSecond = 59;
  last.wMilliseconds = 998;
  // Starts 2 ms before the new year. The steps of 1, 1 and 1001 ms lead to .999, to 00:00:00.000
  // and to 00:00:01.001, so line c changes every date and time field although only 1 ms has
  // passed.
  Clock().SetSystemTime(last);
  LogPrintf(&log, LOG_ERR, u"a");
  Clock().Advance(1);
  LogPrintf(&log, LOG_ERR, u"b");
  Clock().Advance(1);
  LogPrintf(&log, LOG_ERR, u"c");
  Clock().Advance(1001);
  LogPrintf(&log, LOG_ERR, u"d");
  EXPECT_EQ(Fields(0).time, u"31.12.2026 23:59:59.998");
  EXPECT_EQ(Fields(1).time, u"31.12.2026 23:59:59.999");
  EXPECT_EQ(Fields(2).time, u"01.01.2027 00:00:00.000");
  EXPECT_EQ(Fields(2).diff, u"+0.001 ");
  EXPECT_EQ(Fields(3).time, u"01.01.2027 00:00:01.001");
  EXPECT_EQ(Fields(3).diff, u"+1.001 ");
}

TEST_F(BasicLogLogTest, TimeOfDayIsLocal) {
  // POSIX writes the offset with the opposite sign, so -5:30 means five and a half hours ahead of
  // UTC. The clock's 06:20:19.123 therefore becomes 11:50:19.123.
  setenv("TZ", "<+0530>-5:30", 1);
  LogPrintf(&log, LOG_ERR, u"x");
  EXPECT_EQ(Fields(0).time, u"20.12.2026 11:50:19.123");
}

TEST_F(BasicLogLogTest, EachThreadShowsItsOwnId) {
  LogPrintf(&log, LOG_ERR, u"main");
  std::u16string otherIds;
  // The expected ids are taken on the new thread itself, since GetCurrentThreadId answers for its
  // caller. The join finishes that line before the main thread logs again, which fixes the order
  // of the three recorded lines.
  std::thread([&] {
    otherIds = winfmt::Format(u"[%lu:0x%08lx]", GetCurrentProcessId(), GetCurrentThreadId());
    LogPrintf(&log, LOG_ERR, u"other");
  }).join();
  LogPrintf(&log, LOG_ERR, u"main again");
  EXPECT_EQ(Fields(1).ids, otherIds);
  EXPECT_NE(Fields(0).ids, otherIds);
  EXPECT_EQ(Fields(2).ids, Fields(0).ids);
}

// The ids are asked of the system once; the child of a fork has its own and must show them.
TEST_F(BasicLogLogTest, ChildOfAForkShowsItsOwnIds) {
  LogPrintf(&log, LOG_ERR, u"parent");
  const std::u16string parentIds = Fields(0).ids;
  const pid_t child = fork();
  ASSERT_NE(child, -1);
  if (child == 0) {
    // The parent has already logged, so ids remembered from before the fork would show up here as
    // the parent's.
    LogPrintf(&log, LOG_ERR, u"child");
    const auto fields = ParseLine(out.lines.back().text);
    const std::u16string ids = winfmt::Format(u"[%lu:0x%08lx]", GetCurrentProcessId(), GetCurrentThreadId());
    // A failed expectation in the child would not reach the parent's test run, so the result
    // travels in the exit code. _exit also skips the exit handlers and stream buffers inherited
    // from the parent, which would otherwise run or be flushed twice.
    _exit(fields && fields->ids == ids && ids != parentIds ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  // A child that died from a signal has no exit code, so this has to hold before WEXITSTATUS is
  // read.
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

// A clock step in milliseconds and the seven characters the difference field must show for it.
struct DiffRow {
  ULONGLONG advanceMs;
  const char16_t* diff;
};

class TimeDifferenceTest : public BasicLogLogTest, public ::testing::WithParamInterface<DiffRow> {};

TEST_P(TimeDifferenceTest, ShowsTheTimeSinceThePreviousLine) {
  Prime();
  Clock().Advance(GetParam().advanceMs);
  LogPrintf(&log, LOG_ERR, u"x");
  EXPECT_EQ(Fields(0).diff, GetParam().diff);
}

// The field has room for one digit of seconds. 9999 ms still fits as +9.999, and from 10000 ms on
// the field is filled with ###### instead. No time passed gives seven blanks, so the columns
// behind it stay in place.
INSTANTIATE_TEST_SUITE_P(Forms, TimeDifferenceTest,
                         ::testing::Values(DiffRow{0, u"       "}, DiffRow{1, u"+0.001 "}, DiffRow{15, u"+0.015 "},
                                           DiffRow{1234, u"+1.234 "}, DiffRow{9999, u"+9.999 "},
                                           DiffRow{10000, u"###### "}, DiffRow{12000, u"###### "},
                                           DiffRow{3600000, u"###### "}));

TEST_F(BasicLogLogTest, FirstLineAndBackwardClockKeepTheFieldWidth) {
  LogPrintf(&log, LOG_ERR, u"first");
  // There is no earlier line to measure from, which is shown in the same way as a difference that
  // is too large.
  EXPECT_EQ(Fields(0).diff, u"###### ");
  SYSTEMTIME earlier = logtest::StartTime();
  // Moves the clock from .123 back to .000 of the same second, hence -0.123.
  earlier.wMilliseconds = 0;
  Clock().SetSystemTime(earlier);
  LogPrintf(&log, LOG_ERR, u"back");
  EXPECT_EQ(Fields(1).diff, u"-0.123 ");
  // Minute 20 becomes minute 0, so the clock goes back by 1200 seconds, too many for the field
  // even with a minus sign.
  earlier.wMinute = 0;
  Clock().SetSystemTime(earlier);
  LogPrintf(&log, LOG_ERR, u"far back");
  EXPECT_EQ(Fields(2).diff, u"###### ");
}

struct LevelRow {
  int level;
  const char16_t* name;
};

class LevelNameTest : public BasicLogLogTest, public ::testing::WithParamInterface<LevelRow> {};

TEST_P(LevelNameTest, PrintsTheNamePaddedToElevenCharacters) {
  // Lets level 11 through the filter, so that its name can be seen at all.
  out.SetLevel(100);
  LogPrintf(&log, GetParam().level, u"x");
  ASSERT_EQ(out.lines.size(), 1u);
  EXPECT_EQ(Fields(0).level, GetParam().name);
}

// LOG_WARNING fills the eleven characters completely and the shorter names are padded to it. The
// values 11 and -1 lie on either side of the named scale and both print UNKNOWN.
INSTANTIATE_TEST_SUITE_P(Scale, LevelNameTest,
                         ::testing::Values(LevelRow{LOG_EMERG, u"LOG_EMERG  "}, LevelRow{LOG_ALERT, u"LOG_ALERT  "},
                                           LevelRow{LOG_CRIT, u"LOG_CRIT   "}, LevelRow{LOG_ERR, u"LOG_ERR    "},
                                           LevelRow{LOG_WARNING, u"LOG_WARNING"}, LevelRow{LOG_NOTICE, u"LOG_NOTICE "},
                                           LevelRow{LOG_INFO, u"LOG_INFO   "}, LevelRow{LOG_DEBUG, u"LOG_DEBUG  "},
                                           LevelRow{LOG_DEBUG2, u"LOG_DEBUG2 "}, LevelRow{LOG_DEBUG3, u"LOG_DEBUG3 "},
                                           LevelRow{LOG_DEBUG4, u"LOG_DEBUG4 "}, LevelRow{11, u"UNKNOWN    "},
                                           LevelRow{-1, u"UNKNOWN    "}));

// A smaller number is a more severe level. An output takes its own level and everything below it,
// so LOG_CRIT passes at LOG_ERR while LOG_WARNING does not.
TEST_F(BasicLogLogTest, OutputLevelFiltersMessages) {
  out.SetLevel(LOG_ERR);
  EXPECT_TRUE(log.IsLevelEnabled(LOG_ERR));
  EXPECT_FALSE(log.IsLevelEnabled(LOG_WARNING));
  LogPrintf(&log, LOG_ERR, u"taken");
  LogPrintf(&log, LOG_WARNING, u"dropped");
  LogPrintf(&log, LOG_CRIT, u"taken too");
  ASSERT_EQ(out.lines.size(), 2u);
  EXPECT_EQ(Fields(0).text, u"taken");
  EXPECT_EQ(Fields(1).text, u"taken too");
}

TEST_F(BasicLogLogTest, CarriageReturnBecomesBlankAndLineFeedRepeatsThePrefix) {
  Prime();
  Clock().Advance(20);
  LogPrintf(&log, LOG_WARNING, u"a\r\nb");
  ASSERT_EQ(out.lines.size(), 2u);
  const LineFields first = Fields(0);
  const LineFields second = Fields(1);
  EXPECT_EQ(first.text, u"a ");
  EXPECT_EQ(second.text, u"b");
  EXPECT_EQ(first.diff, u"+0.020 ");
  // Both pieces come from one call and share number, time and ids. The difference is shown on the
  // first only, because no time passes between them.
  EXPECT_EQ(second.diff, u"       ");
  EXPECT_EQ(first.number, second.number);
  EXPECT_EQ(first.level, second.level);
  EXPECT_EQ(first.time, second.time);
  EXPECT_EQ(first.ids, second.ids);
  EXPECT_EQ(out.lines[1].level, LOG_WARNING);
}

// A text and the pieces it must arrive as, one recorded line for each piece.
struct SplitRow {
  const char16_t* text;
  std::vector<std::u16string> pieces;
};

class LineSplitTest : public BasicLogLogTest, public ::testing::WithParamInterface<SplitRow> {};

TEST_P(LineSplitTest, CutsAtEveryLineFeed) {
  // The text goes through %s, so line feeds that come from an argument must split just like those
  // in the format itself.
  LogPrintf(&log, LOG_ERR, u"%s", GetParam().text);
  std::vector<std::u16string> texts;
  for (size_t i = 0; i < out.lines.size(); ++i) texts.push_back(Fields(i).text);
  EXPECT_EQ(texts, GetParam().pieces);
}

// A line feed at the end opens one more, empty piece, so a text of n line feeds gives n + 1 lines.
// The characters U+010A, U+0D0D and U+0A00 contain the bytes 0A and 0D without being line breaks,
// so the search has to compare whole 16-bit units.
INSTANTIATE_TEST_SUITE_P(Texts, LineSplitTest,
                         ::testing::Values(SplitRow{u"", {u""}}, SplitRow{u"one", {u"one"}},
                                           SplitRow{u"one\n", {u"one", u""}}, SplitRow{u"\n", {u"", u""}},
                                           SplitRow{u"a\n\nb", {u"a", u"", u"b"}}, SplitRow{u"x\ry\r", {u"x y "}},
                                           SplitRow{u"\u010A\u0D0D\u0A00", {u"\u010A\u0D0D\u0A00"}},
                                           SplitRow{u"LOG_WRITE[File: a.cpp, Line: 7]\nmessage",
                                                    {u"LOG_WRITE[File: a.cpp, Line: 7]", u"message"}}));

TEST_F(BasicLogLogTest, EmptyTextGivesThePrefixAlone) {
  LogPrintf(&log, LOG_ERR, u"");
  ASSERT_EQ(out.lines.size(), 1u);
  EXPECT_EQ(out.lines[0].text.back(), u'\t');
  EXPECT_EQ(Fields(0).text, u"");
}

// Usual lines are composed on the stack and long ones on the heap; either way every character arrives.
TEST_F(BasicLogLogTest, LinesOfEveryLengthArriveWhole) {
  LogPrintf(&log, LOG_ERR, u"");
  // An empty text leaves only the prefix, so the size of that line is the prefix length on this
  // machine. It depends on the number of digits in the process id.
  const size_t prefixLength = out.lines.at(0).text.size();
  for (size_t length = 1000 - prefixLength; length < 1050 - prefixLength; ++length) {
    out.lines.clear();
    const std::u16string text(length, u'x');
    LogPrintf(&log, LOG_ERR, u"%s\n%s", text, text);
    ASSERT_EQ(out.lines.size(), 2u);
    EXPECT_EQ(out.lines[0].text.size(), prefixLength + length);
    EXPECT_EQ(Fields(1).text, text);
  }
}

TEST_F(BasicLogLogTest, LongTextsAreCutAt32767Characters) {
  const std::u16string longText(40000, u'a');
  LogPrintf(&log, LOG_ERR, u"%s", longText);
  ASSERT_EQ(out.lines.size(), 1u);
  // The limit counts the whole line, prefix included, so fewer than 32767 of the letters arrive.
  EXPECT_EQ(out.lines[0].text.size(), C_BasicLog_Log::kMaxTextChars);
  EXPECT_EQ(out.lines[0].text.back(), u'a');

  // The line feed behind the cut no longer splits the text.
  out.lines.clear();
  // Here the line feed is character 32768 of the text, one behind the cut.
  const std::u16string atCut = std::u16string(32767, u'b') + u"\nc";
  LogPrintf(&log, LOG_ERR, u"%s", atCut);
  ASSERT_EQ(out.lines.size(), 1u);
  EXPECT_EQ(out.lines[0].text.back(), u'b');

  // A later piece is cut on its own.
  out.lines.clear();
  // The text has 5 + 32760 = 32765 characters and passes the text limit whole. Only the second
  // piece together with its repeated prefix becomes too long.
  const std::u16string twoPieces = u"head\n" + std::u16string(32760, u'd');
  LogPrintf(&log, LOG_ERR, u"%s", twoPieces);
  ASSERT_EQ(out.lines.size(), 2u);
  EXPECT_EQ(out.lines[1].text.size(), C_BasicLog_Log::kMaxTextChars);
}

// When the level is too detailed for the output, WriteFormat puts the formatted text into the
// caller's string instead of writing a line.
TEST_F(BasicLogLogTest, OutTextKeepsSuppressedTextAndLeavesANumberGap) {
  out.SetLevel(LOG_ERR);
  LogPrintf(&log, LOG_ERR, u"before");
  CString kept;
  log.WriteFormat(LOG_DEBUG, &kept, u"kept %d", 7);
  EXPECT_EQ(kept, CString(u"kept 7"));
  LogPrintf(&log, LOG_ERR, u"after");
  ASSERT_EQ(out.lines.size(), 2u);
  // The kept text used up the number in between: before has n, kept has n + 1 and after has n + 2.
  EXPECT_EQ(logtest::Number(Fields(1)), logtest::Number(Fields(0)) + 2);

  // At a level the output takes, the line is written and the out-text stays as it was.
  CString untouched(u"old");
  log.WriteFormat(LOG_ERR, &untouched, u"written");
  EXPECT_EQ(untouched, CString(u"old"));
  EXPECT_EQ(Fields(2).text, u"written");
}

TEST_F(BasicLogLogTest, SuppressedTextAdvancesTheLineTime) {
  out.SetLevel(LOG_ERR);
  Prime();
  Clock().Advance(100);
  CString kept;
  log.WriteFormat(LOG_DEBUG, &kept, u"kept");
  Clock().Advance(30);
  LogPrintf(&log, LOG_ERR, u"next");
  // Measured from the kept text and not from the last written line, which would have given +0.130.
  EXPECT_EQ(Fields(0).diff, u"+0.030 ");
}

// One tab always separates the prefix from the text, so two indents give three tabs. The third
// Unindent finds depth 0 and must leave it there, or the next line would lose its separating tab.
TEST_F(BasicLogLogTest, DepthAddsOneTabPerLevelAndNeverGoesNegative) {
  log.Indent();
  log.Indent();
  LogPrintf(&log, LOG_ERR, u"deep");
  log.Unindent();
  log.Unindent();
  log.Unindent();
  LogPrintf(&log, LOG_ERR, u"flat");
  EXPECT_EQ(Fields(0).tabs, 3u);
  EXPECT_EQ(Fields(1).tabs, 1u);
}

TEST_F(BasicLogLogTest, LinesAtOrBeyondTheMaximumDepthAreDropped) {
  // With a maximum depth of 2, depths 0 and 1 are written and depth 2 is the first to be dropped.
  RecordingOutput shallow(LOG_DEBUG4, BASICLOG_FLAGS_ALL, 2);
  C_BasicLog_Log flat(&shallow);
  flat.Indent();
  LogPrintf(&flat, LOG_ERR, u"depth 1");
  flat.Indent();
  LogPrintf(&flat, LOG_ERR, u"depth 2");
  CString kept;
  flat.WriteFormat(LOG_ERR, &kept, u"depth 2 kept");
  ASSERT_EQ(shallow.lines.size(), 1u);
  // Text dropped for its depth is lost, unlike text dropped for its level: the out-text is not
  // filled.
  EXPECT_TRUE(kept.IsEmpty());
}

TEST_F(BasicLogLogTest, PrefixStaysWithinItsCapAtAnyDepth) {
  // The largest possible depth limit keeps the depth check from dropping the line, so that only
  // the cap on the prefix works here. The tabs are cut, and the 4 characters of the text follow in
  // full.
  RecordingOutput deep(LOG_DEBUG4, BASICLOG_FLAGS_ALL, 0xFFFFFFFF);
  C_BasicLog_Log log2(&deep);
  for (int i = 0; i < 1000; ++i) log2.Indent();
  LogPrintf(&log2, LOG_ERR, u"text");
  ASSERT_EQ(deep.lines.size(), 1u);
  EXPECT_EQ(deep.lines[0].text.size(), C_BasicLog_Log::kMaxPrefixChars + 4);
}

// The prefix parts an output asks for and the resulting length without the ids, whose width varies
// with the process id.
struct FlagsRow {
  DWORD flags;
  size_t prefixLength;
};

class PrefixFlagsTest : public BasicLogLogTest, public ::testing::WithParamInterface<FlagsRow> {};

TEST_P(PrefixFlagsTest, OutputChoosesThePrefixParts) {
  RecordingOutput partial(LOG_DEBUG4, GetParam().flags);
  C_BasicLog_Log log2(&partial);
  LogPrintf(&log2, LOG_ERR, u"a\nb");
  ASSERT_EQ(partial.lines.size(), 2u);
  const std::u16string& first = partial.lines[0].text;
  const std::u16string& second = partial.lines[1].text;
  ASSERT_EQ(first.back(), u'a');
  // The first piece is the single letter a, so everything before it is the prefix.
  const std::u16string prefix = first.substr(0, first.size() - 1);
  const size_t idsLength = (GetParam().flags & BASICLOG_FLAG_IDS)
                               ? winfmt::Format(u"[%lu:0x%08lx]", GetCurrentProcessId(), GetCurrentThreadId()).size()
                               : 0;
  EXPECT_EQ(prefix.size(), GetParam().prefixLength + idsLength);
  // The second line repeats the prefix, with only the time difference blanked.
  std::u16string expected = prefix;
  if (GetParam().flags & BASICLOG_FLAG_TIME) {
    // Finds the difference field: the number takes 11 characters and the level 12, each with its
    // blank if chosen, and the date and time take 24. With all parts this is 11 + 12 + 24 = 47.
    const size_t at =
        ((GetParam().flags & BASICLOG_FLAG_NUMBER) ? 11 : 0) + ((GetParam().flags & BASICLOG_FLAG_LEVEL) ? 12 : 0) + 24;
    // The log is new in each case, so its first line has no earlier one to measure from.
    EXPECT_EQ(prefix.substr(at, 7), u"###### ");
    expected.replace(at, 7, 7, u' ');
  }
  EXPECT_EQ(second, expected + u"b");
}

// Every length includes the separating tab, which stays even without any flag. The time part
// counts 24 for the time and 8 for the difference with its blank, so alone it gives 33, and all
// parts give 11 + 12 + 32 + 1 = 56.
INSTANTIATE_TEST_SUITE_P(Bits, PrefixFlagsTest,
                         ::testing::Values(FlagsRow{0, 1}, FlagsRow{BASICLOG_FLAG_NUMBER, 12},
                                           FlagsRow{BASICLOG_FLAG_LEVEL, 13}, FlagsRow{BASICLOG_FLAG_TIME, 33},
                                           FlagsRow{BASICLOG_FLAG_IDS, 1},
                                           FlagsRow{BASICLOG_FLAG_LEVEL | BASICLOG_FLAG_TIME, 45},
                                           FlagsRow{BASICLOG_FLAGS_ALL, 56}));

TEST_F(BasicLogLogTest, SuspendedMissingOrNullTargetsWriteNothing) {
  out.SetSuspended(TRUE);
  LogPrintf(&log, LOG_ERR, u"suspended");
  CString kept;
  // Suspension also stops the out-text, although a level this detailed is one where text would
  // otherwise be kept.
  log.WriteFormat(LOG_DEBUG4 + 1, &kept, u"kept");
  EXPECT_TRUE(kept.IsEmpty());
  EXPECT_TRUE(out.lines.empty());

  // A log without an output takes no level, not even the most severe, and neither text nor dump
  // may touch the missing output.
  C_BasicLog_Log empty(nullptr);
  EXPECT_FALSE(empty.IsLevelEnabled(LOG_EMERG));
  LogPrintf(&empty, LOG_EMERG, u"no output");
  empty.HexDump(LOG_EMERG, u"title", reinterpret_cast<const BYTE*>("ab"), 2, FALSE, FALSE);

  // LogPrintf accepts a null log, both with and without arguments to format.
  LogPrintf(nullptr, LOG_EMERG, u"null log %d", 1);
  LogPrintf(nullptr, LOG_EMERG, u"null log");
}

TEST_F(BasicLogLogTest, SetOutputActsOnTheGlobalLog) {
  // As long as g_pBasicLog has not been set to the log, the call returns null and the log keeps
  // its output, as the next SetOutput shows by returning it.
  EXPECT_EQ(C_BasicLog_Log::SetOutput(&out), nullptr);

  g_pBasicLog = &log;
  RecordingOutput second;
  EXPECT_EQ(C_BasicLog_Log::SetOutput(&second), &out);
  LogPrintf(&log, LOG_ERR, u"to second");
  EXPECT_TRUE(out.lines.empty());
  EXPECT_EQ(second.lines.size(), 1u);
  // Detaching hands back the current output and leaves none behind, so a second call returns null
  // and later lines go nowhere.
  EXPECT_EQ(log.DetachOutput(), &second);
  EXPECT_EQ(log.DetachOutput(), nullptr);
  LogPrintf(&log, LOG_ERR, u"dropped");
  EXPECT_EQ(second.lines.size(), 1u);
}

TEST_F(BasicLogLogTest, ArgumentsAreFormattedByTheirTypes) {
  const CString name(u"album");
  // Needs more than 32 bits: a conversion that cut it would not print 4886718345. In the same way
  // 4000000000 would turn negative if read as signed, and %5.2f pads 3.14 to five characters.
  const INT64 big = 0x123456789LL;
  LogPrintf(&log, LOG_ERR, u"%s|%S|%I64d|%lu|%5.2f|%%", name, "narrow", big, DWORD(4000000000u), 3.14159);
  EXPECT_EQ(Fields(0).text, u"album|narrow|4886718345|4000000000| 3.14|%");
}

// A C variadic caller handing its arguments on as a va_list.
void WriteVariadic(C_BasicLog_Log* log, int level, LPCWSTR format, ...) {
  va_list args;
  va_start(args, format);
  // Write consumes the list, so args may only be passed to va_end afterwards.
  log->Write(level, format, args);
  va_end(args);
}

TEST_F(BasicLogLogTest, ArgumentListFormsReadTheConversions) {
  WriteVariadic(&log, LOG_ERR, u"%s=%ld %S", u"count", LONG(-5), "x");
  LogPrintf(&log, LOG_ERR, u"no arguments");
  EXPECT_EQ(Fields(0).text, u"count=-5 x");
  EXPECT_EQ(Fields(1).text, u"no arguments");
}

// An output that logs through the same log while it writes, as outputs may do on the writing thread.
class ReentrantOutput : public RecordingOutput {
 public:
  void WriteLine(int level, LPCWSTR text) override {
    RecordingOutput::WriteLine(level, text);
    // The line is recorded first, so the count is 1 only for the outer line. The nested call
    // raises it to 2, which ends the recursion.
    if (m_log != nullptr && lines.size() == 1) LogPrintf(m_log, LOG_ERR, u"from inside");
  }
  C_BasicLog_Log* m_log = nullptr;
};

TEST_F(BasicLogLogTest, OutputMayLogOnTheWritingThread) {
  ReentrantOutput inner;
  C_BasicLog_Log log2(&inner);
  // The log needs the output's address to be built, so the way back can only be set afterwards.
  inner.m_log = &log2;
  // WriteLine logs again before this call has returned. A lock that the same thread could not take
  // twice would hang here.
  LogPrintf(&log2, LOG_ERR, u"outer");
  ASSERT_EQ(inner.lines.size(), 2u);
  EXPECT_EQ(ParseLine(inner.lines[1].text)->text, u"from inside");
}

// One dump row: offset, the character column padded to 16, then the hex groups.
std::u16string Row(const char16_t* offset, std::u16string chars, const char16_t* hex) {
  // Fills a short row with blanks so that the hex groups start in the same column. Callers pass at
  // most 16 characters, since resize would cut a longer string.
  chars.resize(16, u' ');
  return std::u16string(offset) + u": " + chars + hex;
}

class HexDumpTest : public BasicLogLogTest {
 protected:
  std::vector<std::u16string> Texts() {
    std::vector<std::u16string> texts;
    for (size_t i = 0; i < out.lines.size(); ++i) texts.push_back(Fields(i).text);
    return texts;
  }
};

TEST_F(HexDumpTest, SeventeenBytesGiveTwoRows) {
  const BYTE data[17] = {'H', 'e', 'l', 'l', 'o', 0x00, 0x1F, 0x20, 0x7E, 'A', 'B', 'C', 'D', 'E', 'F', 'G', 'Z'};
  log.HexDump(LOG_ERR, u"Block of %ld bytes", data, sizeof data, FALSE, FALSE);
  // The format of the title receives the length. Byte 17 starts a second row at offset 0x10, and
  // bytes that are not printable, here 00 and 1f, appear as dots while 20 and 7e stay as they are.
  EXPECT_EQ(Texts(), (std::vector<std::u16string>{
                         u"Block of 17 bytes",
                         Row(u"0000", u"Hello.. ~ABCDEFG", u" 48 65 6c 6c 6f 00 1f 20 7e 41 42 43 44 45 46 47"),
                         Row(u"0010", u"Z", u" 5a")}));
  EXPECT_EQ(Fields(0).tabs, 1u);
  // The rows stand one depth below the title. The dump must restore the depth at its end, which
  // the line after it checks.
  EXPECT_EQ(Fields(1).tabs, 2u);
  out.lines.clear();
  LogPrintf(&log, LOG_ERR, u"after");
  EXPECT_EQ(Fields(0).tabs, 1u);
}

TEST_F(HexDumpTest, HighBytesStayReadable) {
  const BYTE data[3] = {0x80, 0x9F, 0xE4};
  log.HexDump(LOG_ERR, u"t", data, sizeof data, FALSE, FALSE);
  // 80 and 9f are control characters and become dots, while e4 is a letter in Latin-1 and is shown
  // as such.
  EXPECT_EQ(Fields(1).text, Row(u"0000", u"..\u00e4", u" 80 9f e4"));
}

struct HexRow {
  const BYTE* data;
  DWORD length;
  BOOL hideData;
  BOOL hideLength;
  std::vector<std::u16string> texts;
};

const BYTE kTwo[2] = {1, 2};

class HexDumpFormsTest : public HexDumpTest, public ::testing::WithParamInterface<HexRow> {};

TEST_P(HexDumpFormsTest, WritesTitleAndBody) {
  const HexRow& row = GetParam();
  log.HexDump(LOG_ERR, u"len=%ld", row.data, row.length, row.hideData, row.hideLength);
  EXPECT_EQ(Texts(), row.texts);
}

// A length of 0 leaves the title alone. A null pointer gives NULL whether or not the data is
// hidden. Hiding the length changes only the number in the title to 0: the rows still show both
// bytes.
INSTANTIATE_TEST_SUITE_P(Forms, HexDumpFormsTest,
                         ::testing::Values(HexRow{kTwo, 0, FALSE, FALSE, {u"len=0"}},
                                           HexRow{kTwo, 2, TRUE, FALSE, {u"len=2", u"<data>"}},
                                           HexRow{nullptr, 2, TRUE, FALSE, {u"len=2", u"NULL"}},
                                           HexRow{nullptr, 2, FALSE, FALSE, {u"len=2", u"NULL"}},
                                           HexRow{kTwo, 2, FALSE, TRUE, {u"len=0", Row(u"0000", u"..", u" 01 02")}}));

TEST_F(HexDumpTest, LevelBelowTheOutputWritesNothing) {
  out.SetLevel(LOG_ERR);
  log.HexDump(LOG_DEBUG, u"t", kTwo, 2, FALSE, FALSE);
  EXPECT_TRUE(out.lines.empty());
}

}  // namespace
