/*
 * Checks how C_BasicLog_LogOut_Multiplier passes the lines of one log on to several outputs, and
 * how the log notices when their levels change. The multiplier reports the combined values of its
 * outputs upwards, so the log composes a line if at least one of them may want it, and then
 * filters again for each output. The log remembers the level between announced changes, so many
 * tests first have a line dropped to make it learn the old level, then change something and look
 * at the very next line. Adding or removing outputs while other threads write requires the log's
 * lock.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <future>
#include <thread>
#include <vector>

#include "LogTestSupport.h"
#include "qsa_helper/BasicLogMultiplier.h"
#include "qsa_helper/BasicLogRingBuffer.h"

namespace {

using logtest::ParseLine;
using logtest::RecordingOutput;

TEST(BasicLogMultiplierTest, WithoutOutputsItIsSuspendedAndTakesNothing) {
  // An empty multiplier counts as suspended, which keeps the log from composing lines. Level 0
  // alone would not do that, as LOG_EMERG is 0 itself. The two writes at the end only have to
  // return.
  C_BasicLog_LogOut_Multiplier multiplier;
  EXPECT_TRUE(multiplier.IsSuspended());
  EXPECT_EQ(multiplier.GetLevel(), 0);
  EXPECT_EQ(multiplier.GetMaxDepth(), 0u);
  EXPECT_EQ(multiplier.GetFlags(), 0u);
  C_BasicLog_Log log(&multiplier);
  LogPrintf(&log, LOG_EMERG, u"nowhere");
  multiplier.WriteLine(LOG_EMERG, u"nowhere");
}

TEST(BasicLogMultiplierTest, ReportsTheMostPermissiveValuesOfItsOutputs) {
  // The outputs differ in every value, so the combined result matches none of them: the highest
  // level, the greatest depth (255 of 0, 255 and 40) and the union of the flags.
  RecordingOutput ring(LOG_ERR, BASICLOG_FLAG_NUMBER, 255);
  RecordingOutput file(LOG_DEBUG, BASICLOG_FLAG_TIME | BASICLOG_FLAG_IDS, 40);
  RecordingOutput negative(-5, 0, 0);
  C_BasicLog_LogOut_Multiplier multiplier;
  multiplier.AddOutput(&negative);
  EXPECT_EQ(multiplier.GetLevel(), 0);  // never below 0
  multiplier.AddOutput(&ring);
  multiplier.AddOutput(&file);
  EXPECT_EQ(multiplier.GetLevel(), LOG_DEBUG);
  EXPECT_EQ(multiplier.GetMaxDepth(), 255u);
  EXPECT_EQ(multiplier.GetFlags(), BASICLOG_FLAG_NUMBER | BASICLOG_FLAG_TIME | BASICLOG_FLAG_IDS);
}

TEST(BasicLogMultiplierTest, SuspendedOnlyWhenEveryOutputIs) {
  RecordingOutput a, b;
  C_BasicLog_LogOut_Multiplier multiplier;
  multiplier.AddOutput(&a);
  multiplier.AddOutput(&b);
  a.SetSuspended(TRUE);
  // One output that still writes is enough to keep the lines coming.
  EXPECT_FALSE(multiplier.IsSuspended());
  b.SetSuspended(TRUE);
  EXPECT_TRUE(multiplier.IsSuspended());
}

class BasicLogMultiplierLogTest : public logtest::FixedClockTest {};

TEST_F(BasicLogMultiplierLogTest, EachOutputGetsTheLinesOfItsOwnLevel) {
  C_BasicLog_LogOut_RingBuffer ring;
  ring.SetLevel(LOG_ERR);
  RecordingOutput file(LOG_DEBUG);
  C_BasicLog_LogOut_Multiplier multiplier;
  multiplier.AddOutput(&ring);
  multiplier.AddOutput(&file);
  C_BasicLog_Log log(&multiplier);

  // LOG_NOTICE lies between the two levels and reaches the file output only, LOG_ERR reaches both,
  // and LOG_DEBUG2 is too detailed for either.
  LogPrintf(&log, LOG_NOTICE, u"notice");
  LogPrintf(&log, LOG_ERR, u"error");
  LogPrintf(&log, LOG_DEBUG2, u"too detailed");

  ASSERT_EQ(file.lines.size(), 2u);
  EXPECT_EQ(ParseLine(file.lines[0].text)->text, u"notice");
  EXPECT_EQ(ParseLine(file.lines[1].text)->text, u"error");
  std::u16string held;
  // ReadAll takes a function and a context pointer, so the lambda must not capture and gets the
  // string through c. assign replaces what was there, so this relies on the text arriving in one
  // call.
  ring.ReadAll([](LPCWSTR text, UINT count, void* c) { static_cast<std::u16string*>(c)->assign(text, count); }, &held);
  // The ring buffer has the error line only, the same line the file output got.
  EXPECT_EQ(held, file.lines[1].text + u"\r\n");
}

TEST_F(BasicLogMultiplierLogTest, SetLevelReachesEveryOutput) {
  RecordingOutput a(LOG_ERR), b(LOG_DEBUG4);
  C_BasicLog_LogOut_Multiplier multiplier;
  multiplier.AddOutput(&a);
  multiplier.AddOutput(&b);
  // The level is set on every output regardless of its old value: a goes up from LOG_ERR and b
  // comes down from LOG_DEBUG4.
  multiplier.SetLevel(LOG_WARNING);
  EXPECT_EQ(a.GetLevel(), LOG_WARNING);
  EXPECT_EQ(b.GetLevel(), LOG_WARNING);
  // Written to the multiplier directly, without a log in front, so it is the multiplier's own
  // filter that drops the line.
  multiplier.WriteLine(LOG_NOTICE, u"above");
  EXPECT_TRUE(a.lines.empty());
  EXPECT_TRUE(b.lines.empty());
}

TEST(BasicLogMultiplierTest, RemoveOutputTakesEveryOccurrence) {
  RecordingOutput a, b;
  C_BasicLog_LogOut_Multiplier multiplier;
  multiplier.AddOutput(&a);
  multiplier.AddOutput(&b);
  // Adding an output twice is allowed and makes it receive every line twice, so one write gives a
  // two lines and b one.
  multiplier.AddOutput(&a);
  multiplier.WriteLine(LOG_ERR, u"x");
  EXPECT_EQ(a.lines.size(), 2u);
  multiplier.RemoveOutput(&a);
  multiplier.WriteLine(LOG_ERR, u"y");
  // Had only one of the two entries been removed, a would have a third line here.
  EXPECT_EQ(a.lines.size(), 2u);
  EXPECT_EQ(b.lines.size(), 2u);
  multiplier.RemoveOutput(&b);
  EXPECT_TRUE(multiplier.IsSuspended());
}

// A recording output that announces its level changes, as the component's own outputs do.
class AnnouncingOutput : public RecordingOutput {
 public:
  using RecordingOutput::RecordingOutput;
  // The new level is stored before it is announced, because a log that reacts to the announcement
  // must already read the new value.
  void SetLevel(int level) override {
    RecordingOutput::SetLevel(level);
    LevelsChanged();
  }
  // Tells the log that it may keep this output's level until LevelsChanged is called. Returning
  // TRUE without making that call would leave the log filtering by an old level.
  BOOL AnnouncesLevelChanges() override { return TRUE; }
};

std::u16string Held(C_BasicLog_LogOut_RingBuffer& ring) {
  // Stays empty when the ring buffer holds nothing, which the tests use to check that no line got
  // through.
  std::u16string held;
  ring.ReadAll([](LPCWSTR text, UINT count, void* c) { static_cast<std::u16string*>(c)->assign(text, count); }, &held);
  return held;
}

// The log keeps its output's level between announced changes; every change of the multiplier or behind it must
// show at the very next line. Before each change a line at LOG_DEBUG has been dropped, so the log holds LOG_ERR.
struct LevelPaths {
  // The outputs come before the multiplier and the multiplier before the log, since each is
  // reached through a plain pointer from the next. Destruction runs the other way round, so no
  // pointer outlives its target.
  AnnouncingOutput file{LOG_ERR};
  C_BasicLog_LogOut_RingBuffer ring;
  AnnouncingOutput extra{LOG_DEBUG};
  // A plain recording output without the announcement of the class above. Like extra, it is not
  // connected until a test adds it.
  RecordingOutput foreign{LOG_ERR};
  C_BasicLog_LogOut_Multiplier multiplier;
  C_BasicLog_Log log{&multiplier};

  LevelPaths() {
    ring.SetLevel(LOG_ERR);
    multiplier.AddOutput(&file);
    multiplier.AddOutput(&ring);
  }
};

// One way of changing the level behind the log, with what must be true right after it.
struct LevelPathRow {
  const char* name;
  std::function<void(LevelPaths&)> change;
  // Whether the next LOG_DEBUG line reaches the file output, the ring buffer, the extra and the foreign output.
  bool file, ring, extra, foreign;
  // Whether the file output is still behind the log afterwards.
  bool fileStays = true;
};

class LevelChangeTest : public logtest::FixedClockTest, public ::testing::WithParamInterface<LevelPathRow> {};

TEST_P(LevelChangeTest, IsSeenAtTheVeryNextLine) {
  LevelPaths paths;
  // Makes the log learn LOG_ERR as the level of its output. Without this line there would be no
  // remembered level that could be out of date.
  LogPrintf(&paths.log, LOG_DEBUG, u"dropped");
  ASSERT_TRUE(paths.file.lines.empty());
  GetParam().change(paths);
  const bool anyone = GetParam().file || GetParam().ring || GetParam().extra || GetParam().foreign;
  // Asked before the next line is written, so the check itself has to notice the change and cannot
  // rely on a write having refreshed the level.
  EXPECT_EQ(paths.log.IsLevelEnabled(LOG_DEBUG), anyone ? TRUE : FALSE);
  LogPrintf(&paths.log, LOG_DEBUG, u"next");
  EXPECT_EQ(paths.file.lines.size(), GetParam().file ? 1u : 0u);
  EXPECT_EQ(Held(paths.ring).empty(), !GetParam().ring);
  EXPECT_EQ(paths.extra.lines.size(), GetParam().extra ? 1u : 0u);
  EXPECT_EQ(paths.foreign.lines.size(), GetParam().foreign ? 1u : 0u);
  // A line every output takes still reaches the file output.
  LogPrintf(&paths.log, LOG_ERR, u"error");
  // The LOG_DEBUG line and the error line add up: 2 if the file output was raised, 1 if it stayed
  // at LOG_ERR, 0 if the log no longer reaches it.
  EXPECT_EQ(paths.file.lines.size(), (GetParam().file ? 1u : 0u) + (GetParam().fileStays ? 1u : 0u));
}

// The file output takes part in most rows as a control: a change to another output must not let
// the LOG_DEBUG line through to it.
INSTANTIATE_TEST_SUITE_P(
    Paths, LevelChangeTest,
    ::testing::Values(
        LevelPathRow{"NothingChanged", [](LevelPaths&) {}, false, false, false, false},
        LevelPathRow{"OutputInTheMultiplier", [](LevelPaths& p) { p.file.SetLevel(LOG_DEBUG); }, true, false, false,
                     false},
        LevelPathRow{"RingBufferInTheMultiplier", [](LevelPaths& p) { p.ring.SetLevel(LOG_DEBUG); }, false, true,
                     false, false},
        LevelPathRow{"MultiplierSetsAll", [](LevelPaths& p) { p.multiplier.SetLevel(LOG_DEBUG); }, true, true, false,
                     false},
        LevelPathRow{"OutputAdded", [](LevelPaths& p) { p.multiplier.AddOutput(&p.extra); }, false, false, true,
                     false},
        LevelPathRow{"SilentOutputAddedThenRaised",
                     [](LevelPaths& p) {
                       p.multiplier.AddOutput(&p.foreign);
                       // Gives the log a chance to remember the level once more with the new
                       // output in place. The raise that follows is not announced, so it is seen
                       // only if the log keeps asking while such an output is connected.
                       LogPrintf(&p.log, LOG_DEBUG, u"dropped again");
                       p.foreign.SetLevel(LOG_DEBUG);
                     },
                     false, false, false, true},
        LevelPathRow{"OutputAddedAndRemoved",
                     [](LevelPaths& p) {
                       p.multiplier.AddOutput(&p.extra);
                       LogPrintf(&p.log, LOG_DEBUG, u"to extra");
                       // Drops the line that proved the output was connected, so that the count
                       // afterwards shows only what arrives after the removal.
                       p.extra.lines.clear();
                       p.multiplier.RemoveOutput(&p.extra);
                     },
                     false, false, false, false},
        LevelPathRow{"OutputReplaced",
                     [](LevelPaths& p) {
                       // SetOutput works on the global log, so this one takes that place for the
                       // call. The pointer is reset because the log is a local object of the test.
                       g_pBasicLog = &p.log;
                       C_BasicLog_Log::SetOutput(&p.extra);
                       g_pBasicLog = nullptr;
                       // The file output is no longer behind the log, so raising it must not have
                       // an effect on what the log takes.
                       p.file.SetLevel(LOG_DEBUG);
                     },
                     false, false, true, false, false},
        LevelPathRow{"OutputDetached",
                     [](LevelPaths& p) {
                       p.log.DetachOutput();
                       // The announcement comes from an output the log has let go of. The log must
                       // still refuse every level, as it has no output.
                       p.file.SetLevel(LOG_DEBUG);
                     },
                     false, false, false, false, false},
        LevelPathRow{"LevelLowered",
                     [](LevelPaths& p) {
                       p.file.SetLevel(LOG_DEBUG);
                       // Lets the log learn the raised level first, so that the lowering has
                       // something to correct.
                       LogPrintf(&p.log, LOG_DEBUG, u"taken");
                       p.file.lines.clear();
                       p.file.SetLevel(LOG_ERR);
                     },
                     false, false, false, false}),
    [](const ::testing::TestParamInfo<LevelPathRow>& info) { return std::string(info.param.name); });

// With outputs at LOG_ERR and LOG_DEBUG a line between the two reaches the more permissive one only, also after the
// log has dropped a line above both.
TEST_F(BasicLogMultiplierLogTest, LineAboveOneOutputsLevelReachesTheOther) {
  LevelPaths paths;
  paths.multiplier.AddOutput(&paths.extra);
  // LOG_DEBUG2 exceeds the combined level LOG_DEBUG and is dropped by the log. That must not make
  // it drop LOG_NOTICE, which only the outputs at LOG_ERR refuse.
  LogPrintf(&paths.log, LOG_DEBUG2, u"above both");
  LogPrintf(&paths.log, LOG_NOTICE, u"between");
  EXPECT_TRUE(paths.file.lines.empty());
  EXPECT_TRUE(Held(paths.ring).empty());
  ASSERT_EQ(paths.extra.lines.size(), 1u);
  EXPECT_EQ(ParseLine(paths.extra.lines[0].text)->text, u"between");
}

TEST_F(BasicLogMultiplierLogTest, OutTextIsFilledAtALevelTheLogKnowsIsDropped) {
  LevelPaths paths;
  LogPrintf(&paths.log, LOG_DEBUG, u"dropped");
  CString kept;
  // The quick way out for a level known to be dropped must not apply when the caller wants the
  // text, or kept would stay empty.
  paths.log.WriteFormat(LOG_DEBUG, &kept, u"kept %d", 3);
  EXPECT_EQ(kept, CString(u"kept 3"));
  EXPECT_TRUE(paths.file.lines.empty());
}

TEST_F(BasicLogMultiplierLogTest, LevelChangedOnAnotherThreadIsSeenByTheNextLine) {
  LevelPaths paths;
  LogPrintf(&paths.log, LOG_DEBUG, u"dropped");
  std::promise<void> changed;
  std::thread changer([&] {
    paths.ring.SetLevel(LOG_DEBUG);
    changed.set_value();
  });
  // The promise orders the two threads: the level has been set before the next line is written.
  // Joining only afterwards shows that the end of the other thread is not needed for the change to
  // be seen.
  changed.get_future().wait();
  LogPrintf(&paths.log, LOG_DEBUG, u"next");
  changer.join();
  EXPECT_NE(Held(paths.ring).find(u"next\r\n"), std::u16string::npos);
}

// Outputs join and leave under the log's lock while other threads log through the multiplier: the output that stays
// gets every line whole.
TEST_F(BasicLogMultiplierLogTest, OutputsChangeUnderTheLogLockWhileThreadsWrite) {
  constexpr int kWriters = 4;
  constexpr int kLines = 500;
  C_BasicLog_LogOut_RingBuffer ring;
  C_BasicLog_LogOut_RingBuffer extra;
  C_BasicLog_LogOut_Multiplier multiplier;
  multiplier.AddOutput(&ring);
  C_BasicLog_Log log(&multiplier);
  std::atomic<int> running{kWriters};
  std::vector<std::thread> writers;
  for (int t = 0; t < kWriters; ++t) {
    writers.emplace_back([&] {
      for (int i = 0; i < kLines; ++i) LogPrintf(&log, LOG_ERR, u"busy %d", i);
      // Tells the main thread when to stop: it keeps changing the outputs for as long as at least
      // one writer is busy.
      --running;
    });
  }
  for (int i = 0; running > 0; ++i) {
    // Held until the end of each pass, so the list of outputs never changes in the middle of a
    // line, and released in between so that the writers get their turn.
    CSingleLock hold(&log.GetLock(), TRUE);
    // Adding and removing alternate, so extra is in the list at most once. It may still be there
    // at the end, which is why it is declared before the multiplier.
    if (i % 2 == 0) {
      multiplier.AddOutput(&extra);
    } else {
      multiplier.RemoveOutput(&extra);
    }
  }
  for (auto& writer : writers) writer.join();
  std::u16string held;
  ring.ReadAll([](LPCWSTR text, UINT count, void* c) { static_cast<std::u16string*>(c)->assign(text, count); }, &held);
  size_t lines = 0;
  for (size_t start = 0; start < held.size(); ++lines) {
    const size_t end = held.find(u"\r\n", start);
    // Checked before end is used, because a line without its ending would make the next start
    // meaningless.
    ASSERT_NE(end, std::u16string::npos);
    ASSERT_TRUE(ParseLine(held.substr(start, end - start)).has_value());
    start = end + 2;
  }
  // All 4 * 500 = 2000 lines must be there, so the ring buffer has to be large enough to hold them
  // without dropping the oldest. Their order among the threads is left open.
  EXPECT_EQ(lines, static_cast<size_t>(kWriters * kLines));
}

}  // namespace
