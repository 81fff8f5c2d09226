// The user agents asked for and handed over by many threads at once on first use: one text is built, every thread
// sees a whole text, and the URL-moniker layer ends with the same text as the component. The ThreadSanitizer build
// checks this test for races.
#include <gtest/gtest.h>

#include <latch>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/inet/UrlMon.h"
#include "platform/types/WideString.h"
#include "qsa/base/UserAgent.h"
#include "support/TempRoot.h"

namespace {

constexpr int kThreads = 8;
constexpr int kHandingOver = 2;

std::string Text(const CString& text) { return Utf16ToUtf8(std::u16string_view(text.GetString(), text.GetLength())); }

std::string UrlMonAgent() {
  char buffer[platform::inet::kMaxUserAgentBytes + 1] = {};
  DWORD size = sizeof(buffer);
  EXPECT_EQ(ObtainUserAgentString(0, buffer, &size), S_OK);
  return std::string(buffer, size - 1);
}

std::string HandedOver(int index) { return "Handed over agent/" + std::to_string(index); }

TEST(UserAgentConcurrency, FirstUseOnManyThreadsGivesWholeTextsAndOneFinalAgent) {
  testsupport::TempRoot root;
  const CString builtText = BuildUserAgent();
  const std::string built = Text(builtText);
  std::latch start(kThreads);
  std::vector<std::string> seen(kThreads);
  std::vector<std::thread> threads;
  for (int i = 0; i < kThreads; ++i) {
    threads.emplace_back([&, i] {
      start.arrive_and_wait();
      if (i < kHandingOver) SetUrlMonUserAgent(CString(Utf8ToUtf16(HandedOver(i)).c_str()));
      GetInternetExplorerUserAgent();
      seen[i] = Text(GetUserAgent());
    });
  }
  for (std::thread& thread : threads) thread.join();
  std::set<std::string> allowed = {built};
  for (int i = 0; i < kHandingOver; ++i) allowed.insert(HandedOver(i));
  for (int i = 0; i < kThreads; ++i) EXPECT_EQ(allowed.count(seen[i]), 1u) << seen[i];
  EXPECT_EQ(allowed.count(Text(GetUserAgent())), 1u);
  EXPECT_EQ(UrlMonAgent(), Text(GetUserAgent()));
  // The built text again, as the process had it before.
  SetUrlMonUserAgent(builtText);
}

}  // namespace
