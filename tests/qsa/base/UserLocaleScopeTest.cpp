#include <gtest/gtest.h>

#include <cstdio>
#include <future>
#include <string>
#include <thread>

#include "UserLocaleEnvironment.h"
#include "platform/types/WideString.h"
#include "qsa/base/UserLocaleScope.h"

namespace {

std::string FormatNumber() {
  char text[32];
  std::snprintf(text, sizeof text, "%.2f", 1.5);
  return text;
}

TEST(CUserLocaleScopeTest, SwitchesOnlyTheCallingThread) {
  const auto comma = testlocale::CommaLocale();
  if (!comma) GTEST_SKIP() << "no locale with a decimal comma";
  const testlocale::ScopedUserLocale user(*comma);

  std::promise<void> inScope;
  std::promise<void> otherDone;
  std::shared_future<void> otherDoneFuture = otherDone.get_future().share();
  std::string insideScope;
  std::string afterScope;
  std::string separator;
  std::thread switcher([&] {
    {
      const CUserLocaleScope scope;
      insideScope = FormatNumber();
      separator = Utf16ToUtf8(CUserLocaleScope::GetDecimalSeparator().GetString());
      inScope.set_value();
      otherDoneFuture.wait();
    }
    afterScope = FormatNumber();
  });
  inScope.get_future().wait();
  const std::string otherThread = FormatNumber();
  const std::string globalLocale = setlocale(LC_ALL, nullptr);
  otherDone.set_value();
  switcher.join();

  EXPECT_EQ(insideScope, "1,50");
  EXPECT_EQ(separator, ",");
  EXPECT_EQ(otherThread, "1.50") << "another thread keeps its number format";
  EXPECT_EQ(globalLocale, "C") << "the process locale is left alone";
  EXPECT_EQ(afterScope, "1.50") << "the thread gets its locale back";
}

TEST(CUserLocaleScopeTest, RestoresTheThreadsOwnLocaleWhenNested) {
  const auto comma = testlocale::CommaLocale();
  if (!comma) GTEST_SKIP() << "no locale with a decimal comma";
  const testlocale::ScopedUserLocale user(*comma);
  locale_t own = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
  ASSERT_NE(own, static_cast<locale_t>(0));
  const locale_t before = uselocale(own);
  {
    const CUserLocaleScope outer;
    {
      const CUserLocaleScope inner;
      EXPECT_EQ(FormatNumber(), "1,50");
    }
    EXPECT_EQ(FormatNumber(), "1,50");
  }
  EXPECT_EQ(uselocale(static_cast<locale_t>(0)), own);
  uselocale(before);
  freelocale(own);
}

TEST(CUserLocaleScopeTest, UnknownUserLocaleLeavesTheThreadAsItWas) {
  const testlocale::ScopedUserLocale user("xx_NOWHERE.UTF-8");
  const locale_t before = uselocale(static_cast<locale_t>(0));
  {
    const CUserLocaleScope scope;
    EXPECT_EQ(uselocale(static_cast<locale_t>(0)), before);
    EXPECT_EQ(FormatNumber(), "1.50");
  }
  EXPECT_EQ(uselocale(static_cast<locale_t>(0)), before);
}

}  // namespace
