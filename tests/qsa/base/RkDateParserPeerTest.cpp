// The date parser against python3's email.utils and datetime as peers: the UTC moment stored for HTTP, mail, feed
// and ISO dates must be the one Python reads from the same text, on a machine whose zone keeps daylight time.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "PythonPeer.h"
#include "RkDateParserSupport.h"
#include "platform/types/WideString.h"

namespace {

using datetest::ParsedSeconds;

// Python's Unix seconds for each text, "none" for a text it does not take.
constexpr const char* kMailDates =
    "import email.utils\n"
    "for i in range(count):\n"
    "    try:\n"
    "        out(str(int(email.utils.parsedate_to_datetime(arg(i)).timestamp())))\n"
    "    except Exception:\n"
    "        out('none')\n";

// The date part of an ISO text at local midnight, or the whole text as local time when it has no 'T'.
constexpr const char* kIsoDates =
    "import datetime\n"
    "for i in range(count):\n"
    "    t = arg(i)\n"
    "    if 'T' in t:\n"
    "        d = datetime.datetime.combine(datetime.date.fromisoformat(t[:10]), datetime.time())\n"
    "    else:\n"
    "        d = datetime.datetime.fromisoformat(t)\n"
    "    out(str(int(d.timestamp())))\n";

// Texts written by Python itself for moments from 1970 to 9999: pairs of a text and the moment it stands for.
constexpr const char* kGeneratedDates =
    "import datetime, email.utils, time\n"
    "months = ['January','February','March','April','May','June','July','August','September','October',\n"
    "          'November','December']\n"
    "days = ['Monday','Tuesday','Wednesday','Thursday','Friday','Saturday','Sunday']\n"
    "offsets = [60, -300, 330, -210, 765, 0, -480, 120]\n"
    "seed = 12345\n"
    "for n in range(240):\n"
    "    seed = (seed * 1103515245 + 12345) % 2147483648\n"
    "    ts = 172800 + (seed * 117877) % (253402214400 - 172800)\n"
    "    tz = datetime.timezone(datetime.timedelta(minutes=offsets[n % len(offsets)]))\n"
    "    d = datetime.datetime.fromtimestamp(ts, tz)\n"
    "    kind = n % 5\n"
    "    if kind == 0:\n"
    "        text = email.utils.formatdate(ts, usegmt=True)\n"
    "    elif kind == 1:\n"
    "        text = email.utils.format_datetime(d)\n"
    "    elif kind == 2:\n"
    "        text = time.asctime(time.localtime(ts))\n"
    "    elif kind == 3:\n"
    "        text = '%d %s %d %s %s' % (d.day, months[d.month - 1], d.year, d.strftime('%H:%M:%S'),\n"
    "                                   d.strftime('%z'))\n"
    "    else:\n"
    "        text = '%s, %02d %s %d %s %s' % (days[d.weekday()], d.day, months[d.month - 1], d.year,\n"
    "                                        d.strftime('%H:%M:%S'), d.strftime('%z'))\n"
    "    out(text)\n"
    "    out(str(int(email.utils.parsedate_to_datetime(text).timestamp())))\n";

class DatePeerTest : public ::testing::Test {
 protected:
  datetest::ScopedTimeZone m_zone{datetest::kRuleZone};
};

std::optional<long long> PeerSeconds(const std::u16string& answer) {
  if (answer == u"none") return std::nullopt;
  return std::stoll(Utf16ToUtf8(answer));
}

void ExpectSameMoments(const std::vector<std::u16string>& texts, const std::vector<std::u16string>& answers) {
  ASSERT_EQ(answers.size(), texts.size());
  for (size_t i = 0; i < texts.size(); ++i) {
    const auto peer = PeerSeconds(answers[i]);
    ASSERT_TRUE(peer.has_value()) << Utf16ToUtf8(texts[i]);
    EXPECT_EQ(ParsedSeconds(CString(texts[i])), peer) << Utf16ToUtf8(texts[i]);
  }
}

TEST_F(DatePeerTest, HttpMailAndFeedDatesMatchEmailUtils) {
  const std::vector<std::u16string> texts = {
      u"Sun, 06 Nov 1994 08:49:37 GMT",  u"Sun, 06 Nov 1994 08:49:37 UTC",  u"Sun, 06 Nov 1994 08:49:37 +0200",
      u"Sun, 06 Nov 1994 08:49:37 -0330", u"Tue, 10 Jun 2003 04:00:00 EDT",  u"Tue, 10 Jun 2003 04:00:00 PDT",
      u"Sat, 07 Sep 2002 00:00:01 CST",  u"Sat, 07 Sep 2002 00:00:01 MST",  u"Mon, 01 Jul 2024 12:00:00 AST",
      u"6 Nov 1994 08:49:37 GMT",        u"6 November 1994 08:49:37 +0100", u"06 Nov 2044 08:49:37 -0800",
      u"Tuesday, 15 Nov 1994 08:12:31 GMT", u"Wednesday, 15 November 2051 08:12:31 +1245",
      u"Sun Nov  6 08:49:37 1994",        u"Thu Jan  1 00:00:00 2099",       u"Sun Mar 31 02:30:00 2024",
      u"Wed, 06 Nov 2052 08:49:37 GMT",  u"Fri, 31 Dec 9999 23:59:59 GMT",  u"Fri, 31 Dec 9999 23:59:59 -0100",
      u"Thu, 01 Jan 1970 00:00:00 GMT"};
  const auto answers = testpeer::RunPython(kMailDates, texts);
  if (!answers) GTEST_SKIP() << "python3 is not available";
  ExpectSameMoments(texts, *answers);
}

// Forms Python reads that none of the parser's forms takes; they must fail cleanly instead of giving a wrong time.
TEST_F(DatePeerTest, FormsOutsideTheFixedSetAreRefused) {
  const std::vector<std::u16string> texts = {
      u"Sunday, 06-Nov-94 08:49:37 GMT", u"Sun, 6 Nov 1994 08:49:37 GMT", u"Sun, 06 Nov 94 08:49:37 GMT",
      u"Sun, 06 Nov 1994 08:49:37 UT",  u"Mon, 01 Jan 1960 00:00:00 GMT", u"Wed, 31 Dec 1969 23:59:59 GMT"};
  const auto answers = testpeer::RunPython(kMailDates, texts);
  if (!answers) GTEST_SKIP() << "python3 is not available";
  ASSERT_EQ(answers->size(), texts.size());
  for (size_t i = 0; i < texts.size(); ++i) {
    EXPECT_TRUE(PeerSeconds((*answers)[i]).has_value()) << Utf16ToUtf8(texts[i]);
    EXPECT_EQ(ParsedSeconds(CString(texts[i])), std::nullopt) << Utf16ToUtf8(texts[i]);
  }
}

TEST_F(DatePeerTest, IsoDatesTakeTheirDateAtLocalMidnight) {
  const std::vector<std::u16string> texts = {
      u"2003-12-13T18:30:02Z",      u"2003-12-13T18:30:02.25+01:00", u"2044-07-01T23:30:00-05:00",
      u"2024-03-31T02:30:00+01:00", u"9999-12-31T23:59:59Z",         u"1994-11-06 08:49:37",
      u"2024-07-01 12:00:00",       u"2100-01-15 06:00"};
  const auto answers = testpeer::RunPython(kIsoDates, texts);
  if (!answers) GTEST_SKIP() << "python3 is not available";
  ExpectSameMoments(texts, *answers);
}

TEST_F(DatePeerTest, DatesWrittenByPythonReadBackToTheirMoment) {
  const auto answers = testpeer::RunPython(kGeneratedDates, {});
  if (!answers) GTEST_SKIP() << "python3 is not available";
  ASSERT_EQ(answers->size(), 480u);
  for (size_t i = 0; i + 1 < answers->size(); i += 2) {
    const std::u16string& text = (*answers)[i];
    EXPECT_EQ(ParsedSeconds(CString(text)), PeerSeconds((*answers)[i + 1])) << Utf16ToUtf8(text);
  }
}

}  // namespace
