#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/registry/Registry.h"
#include "platform/kernel/Clock.h"
#include "platform/types/WideString.h"
#include "qsa/base/Registry.h"
#include "qsa/base/RegistryTimestamp.h"
#include "qsa/base/UserLocaleScope.h"
#include "support/TempRoot.h"
#include "tests/qsa/base/UserLocaleEnvironment.h"

namespace {

constexpr const char16_t* kKey = u"Software\\Orvek\\oservices";
constexpr const char16_t* kValue = u"timestamp";
// 3 April: read month first it would be 4 March, a month earlier.
constexpr SYSTEMTIME kWritten = {2024, 4, 3, 3, 10, 20, 30, 0};
constexpr ULONGLONG kMinute = 60 * 1000;
constexpr ULONGLONG kDay = 24 * 60 * kMinute;

class RegistryTimestampTest : public ::testing::Test {
 protected:
  static CString Stored() {
    CString text;
    CRegistry(HKEY_CURRENT_USER).ReadString(kKey, kValue, text);
    return text;
  }
  static void Store(DWORD type, const std::u16string& text, bool terminator = true) {
    ASSERT_EQ(RegSetKeyValueW(HKEY_CURRENT_USER, kKey, kValue, type, text.c_str(),
                              static_cast<DWORD>((text.size() + (terminator ? 1 : 0)) * 2)),
              ERROR_SUCCESS);
  }
  static BOOL Expired(const char16_t* span) {
    return IsRegistryTimestampExpired(kKey, span, kValue, HKEY_CURRENT_USER);
  }

  testsupport::TempRoot root;
  platform::TestClock clock{kWritten, 1000};
};

TEST_F(RegistryTimestampTest, WritesTheLocalTimeDayFirst) {
  ASSERT_TRUE(WriteRegistryTimestamp(kKey, kValue, HKEY_CURRENT_USER));
  SYSTEMTIME local{};
  GetLocalTime(&local);
  CString expected;
  expected.Format(u"%02d/%02d/%04d %02d:%02d:%02d", local.wDay, local.wMonth, local.wYear, local.wHour, local.wMinute,
                  local.wSecond);
  EXPECT_EQ(Stored(), expected);
  EXPECT_EQ(Stored().GetLength(), 19);
}

struct SpanCase {
  const char16_t* span;
  ULONGLONG later;  // milliseconds after the write
  bool expired;
};

class TimestampSpan : public RegistryTimestampTest, public ::testing::WithParamInterface<SpanCase> {};

TEST_P(TimestampSpan, IsDueOnceTheSpanHasPassed) {
  ASSERT_TRUE(WriteRegistryTimestamp(kKey, kValue, HKEY_CURRENT_USER));
  clock.Advance(GetParam().later);
  EXPECT_EQ(Expired(GetParam().span) != FALSE, GetParam().expired);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, TimestampSpan,
    ::testing::Values(SpanCase{u"7,0,0,0", kMinute, false}, SpanCase{u"7,0,0,0", 7 * kDay - 1000, false},
                      SpanCase{u"7,0,0,0", 7 * kDay, true}, SpanCase{u"0,0,0,0", kMinute, true},
                      SpanCase{u"0,0,0,0", 0, true}, SpanCase{u"0,0,1,0", kMinute, true},
                      SpanCase{u"0,0,1,1", kMinute, false}, SpanCase{u"7", 6 * kDay, false},
                      SpanCase{u"0,1", 59 * kMinute, false}, SpanCase{u"0,1", 60 * kMinute, true},
                      SpanCase{u" 0, 2", 90 * kMinute, false}, SpanCase{u"1,x,5", 23 * 60 * kMinute, false},
                      SpanCase{u"1,x,5", kDay, true}, SpanCase{u"-1,0,0,0", 0, true}, SpanCase{u"", 0, true},
                      SpanCase{nullptr, 0, true}, SpanCase{u"99999999999,0,0,0", 400 * kDay, false}));

// The text is read in the one form it is written in: no locale, neither the writer's nor the reader's, changes it.
TEST_F(RegistryTimestampTest, LocaleChangeBetweenWriteAndReadChangesNothing) {
  const std::optional<std::string> comma = testlocale::CommaLocale();
  {
    testlocale::ScopedUserLocale writer("C.UTF-8");
    CUserLocaleScope scope;
    ASSERT_TRUE(WriteRegistryTimestamp(kKey, kValue, HKEY_CURRENT_USER));
  }
  const CString written = Stored();
  for (const std::string& locale : {comma.value_or("C"), std::string("POSIX"), std::string("C.UTF-8")}) {
    testlocale::ScopedUserLocale reader(locale);
    CUserLocaleScope scope;
    clock.SetSystemTime(kWritten);
    clock.Advance(kMinute);
    EXPECT_FALSE(Expired(u"7,0,0,0")) << locale;
    clock.Advance(7 * kDay);
    EXPECT_TRUE(Expired(u"7,0,0,0")) << locale;
    EXPECT_EQ(Stored(), written);
  }
}

TEST_F(RegistryTimestampTest, UnreadableValuesAreDue) {
  EXPECT_TRUE(Expired(u"7,0,0,0"));
  const DWORD number = 5;
  ASSERT_TRUE(CRegistry(HKEY_CURRENT_USER).WriteDword(kKey, kValue, &number));
  EXPECT_TRUE(Expired(u"7,0,0,0"));
  SYSTEMTIME local{};
  GetLocalTime(&local);
  CString today;
  today.Format(u"%02d/%02d/%04d %02d:%02d:%02d", local.wDay, local.wMonth, local.wYear, local.wHour, local.wMinute,
               local.wSecond);
  const std::u16string good(today.GetString());
  for (const std::u16string& bad :
       {std::u16string(u"garbage"), std::u16string(u"31/02/2024 10:00:00"), std::u16string(u"3/4/2024 10:20:30"),
        std::u16string(u"2024-04-03 10:20:30"), good + u" x", std::u16string(u"03/04/2024 24:00:00"),
        std::u16string(u"03/13/2024 10:00:00"), std::u16string(u"\uff10\uff13/04/2024 10:20:30"),
        std::u16string(u"01/01/1899 00:00:00")}) {
    Store(REG_SZ, bad);
    EXPECT_TRUE(Expired(u"7,0,0,0")) << Utf16ToUtf8(bad);
  }
  Store(REG_BINARY, good);
  EXPECT_TRUE(Expired(u"7,0,0,0"));
}

TEST_F(RegistryTimestampTest, StringTypesAndUnterminatedTextsAreRead) {
  SYSTEMTIME local{};
  GetLocalTime(&local);
  CString now;
  now.Format(u"%02d/%02d/%04d %02d:%02d:%02d", local.wDay, local.wMonth, local.wYear, local.wHour, local.wMinute,
             local.wSecond);
  const std::u16string text(now.GetString());
  for (const DWORD type : {REG_SZ, REG_EXPAND_SZ, REG_LINK}) {
    for (const bool terminator : {true, false}) {
      Store(type, text, terminator);
      EXPECT_FALSE(Expired(u"7,0,0,0")) << type << terminator;
    }
  }
}

}  // namespace
