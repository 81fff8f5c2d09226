// Posted messages: their order, the window and range filters, removal, WM_QUIT, the queue's cap, the errors of
// posting, waiting for messages, translating keys and dispatching.
#include <atomic>

#include "UiTestSupport.h"
#include "platform/ui/KeyState.h"
#include "platform/ui/MessageQueue.h"

namespace uitest {
namespace {

// As a filter, the value -1 accepts only messages whose hwnd is null, that is, those posted to a
// thread rather than to a window.
const HWND kThreadOnly = reinterpret_cast<HWND>(static_cast<LONG_PTR>(-1));
// Must never equal the handle of a live window: the tests using it expect
// ERROR_INVALID_WINDOW_HANDLE.
const HWND kBogusWindow = reinterpret_cast<HWND>(static_cast<ULONG_PTR>(0x7777770));

class MessageQueueTest : public UiTest {};

TEST_F(MessageQueueTest, PostedMessagesComeInPostOrderWithTheirParameters) {
  OnFreshThread([] {
    HWND window = MakeWindow();
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(PostMessageW(window, WM_APP + 1, 11, 111));
    ASSERT_TRUE(PostThreadMessageW(GetCurrentThreadId(), WM_APP + 2, 22, 222));
    // A null window makes PostMessageW post to the calling thread's own queue, so this message
    // arrives with a null hwnd, just like the one from PostThreadMessageW above.
    ASSERT_TRUE(PostMessageW(nullptr, WM_APP + 3, 33, 333));
    ASSERT_TRUE(PostMessageW(window, WM_USER, 44, 444));
    const struct {
      HWND window;
      UINT message;
      WPARAM wParam;
      LPARAM lParam;
    } expected[] = {{window, WM_APP + 1, 11, 111},
                    {nullptr, WM_APP + 2, 22, 222},
                    {nullptr, WM_APP + 3, 33, 333},
                    {window, WM_USER, 44, 444}};
    for (const auto& want : expected) {
      MSG message{};
      // Compared with 1 rather than tested for truth, because GetMessageW answers -1 on an error
      // and that would count as true.
      ASSERT_EQ(GetMessageW(&message, nullptr, 0, 0), 1);
      EXPECT_EQ(message.hwnd, want.window);
      EXPECT_EQ(message.message, want.message);
      EXPECT_EQ(message.wParam, want.wParam);
      EXPECT_EQ(message.lParam, want.lParam);
    }
    // PeekMessageW checks for the empty queue because GetMessageW would block here for good.
    MSG none{};
    EXPECT_FALSE(PeekMessageW(&none, nullptr, 0, 0, PM_REMOVE));
    DestroyWindow(window);
  });
}

TEST_F(MessageQueueTest, PostMessageStampsTheTickCount) {
  // Built before the thread posts anything, since the exact tick count expected below depends on
  // the clock that is in place when the message is posted.
  ClockAtStart start;
  OnFreshThread([&] {
    ASSERT_TRUE(PostThreadMessageW(GetCurrentThreadId(), WM_APP, 0, 0));
    MSG message{};
    ASSERT_TRUE(PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(message.time, 1000000u);
  });
}

// Which of the posted messages a filter lets through, in order.
struct FilterCase {
  const char* name;
  int window;  // 0: null, 1: the parent, 2: its child, 3: the other window, -1: thread messages only
  // Both ends of the range are inclusive, so equal values select a single message; 0 and 0
  // together mean no range at all.
  UINT first;
  UINT last;
  std::vector<int> expected;  // indexes into the posted messages
};

class MessageFilterTest : public UiTest, public ::testing::WithParamInterface<FilterCase> {};

TEST_P(MessageFilterTest, TakesOnlyWhatTheFilterAccepts) {
  const FilterCase& c = GetParam();
  OnFreshThread([&] {
    HWND parent = MakeWindow();
    HWND child = MakeWindow(u"", WS_CHILD, parent, 5);
    HWND other = MakeWindow();
    ASSERT_TRUE(parent && child && other);
    const struct {
      HWND window;
      UINT message;
    } posted[] = {{parent, WM_APP + 1},  {child, WM_APP + 2},   {other, WM_APP + 3},
                  {nullptr, WM_APP + 4}, {parent, WM_USER + 1}, {nullptr, WM_USER + 2}};
    // Each message number occurs once in the table, which lets the loop below recover a message's
    // index from its number alone.
    for (const auto& p : posted) ASSERT_TRUE(PostMessageW(p.window, p.message, 0, 0));
    const HWND filters[] = {nullptr, parent, child, other};
    // The -1 case is picked out first because it cannot index the array of filters.
    const HWND filter = c.window < 0 ? kThreadOnly : filters[c.window];
    std::vector<int> taken;
    MSG message{};
    // Removal is what ends this loop: with PM_NOREMOVE the first match would be found again on
    // every pass. Messages the filter rejects stay in the queue.
    while (PeekMessageW(&message, filter, c.first, c.last, PM_REMOVE)) {
      for (int i = 0; i < static_cast<int>(std::size(posted)); ++i) {
        if (posted[i].message == message.message) taken.push_back(i);
      }
    }
    EXPECT_EQ(taken, c.expected);
    // Clears what the filter left behind while the windows it was posted to still exist.
    DrainMessages();
    // Destroying the parent destroys its child as well, so the child needs no call of its own.
    DestroyWindow(parent);
    DestroyWindow(other);
  });
}

// In WindowAndRange the parent filter admits 0, 1 and 4, the child's message counting as the
// parent's. The range 0x8000 to 0x8100 then drops 4, whose number WM_USER + 1 is 0x401, and leaves
// 0 and 1. In the reversed case no number is both at least 0x8004 and at most 0x8001, so nothing
// is taken.
INSTANTIATE_TEST_SUITE_P(Filters, MessageFilterTest,
                         ::testing::Values(FilterCase{"Everything", 0, 0, 0, {0, 1, 2, 3, 4, 5}},
                                           FilterCase{"WindowAndChildren", 1, 0, 0, {0, 1, 4}},
                                           FilterCase{"ChildOnly", 2, 0, 0, {1}},
                                           FilterCase{"OtherWindow", 3, 0, 0, {2}},
                                           FilterCase{"ThreadMessagesOnly", -1, 0, 0, {3, 5}},
                                           FilterCase{"RangeOfUserMessages", 0, WM_USER, WM_USER + 10, {4, 5}},
                                           FilterCase{"SingleMessage", 0, WM_APP + 3, WM_APP + 3, {2}},
                                           FilterCase{"WindowAndRange", 1, WM_APP, WM_APP + 0x100, {0, 1}},
                                           FilterCase{"ThreadAndRange", -1, WM_APP, WM_APP + 0x100, {3}},
                                           FilterCase{"ReversedRangeMatchesNothing", 0, WM_APP + 4, WM_APP + 1, {}}),
                         [](const ::testing::TestParamInfo<FilterCase>& info) { return std::string(info.param.name); });

TEST_F(MessageQueueTest, NoRemoveLeavesTheMessageAndLaterOnesStayBehindIt) {
  OnFreshThread([] {
    ASSERT_TRUE(PostThreadMessageW(GetCurrentThreadId(), WM_APP + 1, 0, 0));
    ASSERT_TRUE(PostThreadMessageW(GetCurrentThreadId(), WM_APP + 2, 0, 0));
    MSG message{};
    // Two peeks in a row must see the same message: PM_NOREMOVE neither takes it out nor moves on
    // to the next one. The drain at the end shows that both messages are still there, in post
    // order.
    ASSERT_TRUE(PeekMessageW(&message, nullptr, 0, 0, PM_NOREMOVE));
    EXPECT_EQ(message.message, WM_APP + 1u);
    ASSERT_TRUE(PeekMessageW(&message, nullptr, 0, 0, PM_NOREMOVE));
    EXPECT_EQ(message.message, WM_APP + 1u);
    EXPECT_EQ(DrainMessages(), (std::vector<UINT>{WM_APP + 1, WM_APP + 2}));
  });
}

TEST_F(MessageQueueTest, QuitComesAfterThePostedMessagesWhateverTheRange) {
  OnFreshThread([] {
    ASSERT_TRUE(PostThreadMessageW(GetCurrentThreadId(), WM_APP + 1, 0, 0));
    // The quit request is not queued among the posted messages. It is held back until no posted
    // message matches the filter, so WM_APP + 2, posted after it, is still delivered first.
    PostQuitMessage(7);
    ASSERT_TRUE(PostThreadMessageW(GetCurrentThreadId(), WM_APP + 2, 0, 0));
    MSG message{};
    ASSERT_EQ(GetMessageW(&message, nullptr, 0, 0), 1);
    EXPECT_EQ(message.message, WM_APP + 1u);
    // A range that leaves out everything posted still lets WM_QUIT through, once the range's messages are gone.
    ASSERT_TRUE(PeekMessageW(&message, nullptr, WM_USER, WM_USER, PM_NOREMOVE));
    EXPECT_EQ(message.message, static_cast<UINT>(WM_QUIT));
    // The peek above used PM_NOREMOVE, so the quit request is still pending, and with an open
    // range the remaining posted message goes before it again.
    ASSERT_EQ(GetMessageW(&message, nullptr, 0, 0), 1);
    EXPECT_EQ(message.message, WM_APP + 2u);
    // GetMessageW answers 0 for WM_QUIT, which is what ends an ordinary message loop; wParam
    // carries the exit code 7 given to PostQuitMessage.
    ASSERT_EQ(GetMessageW(&message, nullptr, 0, 0), 0);
    EXPECT_EQ(message.message, static_cast<UINT>(WM_QUIT));
    EXPECT_EQ(message.wParam, 7u);
    EXPECT_EQ(message.hwnd, nullptr);
    // Taking WM_QUIT clears the request, so it is delivered once and not on each later call.
    EXPECT_FALSE(PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE));
  });
}

TEST_F(MessageQueueTest, QueueHoldsAtMostItsCap) {
  OnFreshThread([] {
    for (size_t i = 0; i < platform::MessageQueue::kMaxPostedMessages; ++i) {
      // The index travels in wParam, so that the message removed below can be recognised as the
      // oldest, number 0.
      ASSERT_TRUE(PostThreadMessageW(GetCurrentThreadId(), WM_APP, i, 0)) << i;
    }
    // Reset first, so that an error left by an earlier call cannot pass for the one expected here.
    SetLastError(0);
    EXPECT_FALSE(PostThreadMessageW(GetCurrentThreadId(), WM_APP, 0, 0));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_ENOUGH_QUOTA));
    MSG message{};
    ASSERT_TRUE(PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(message.wParam, 0u);
    // Removing one message frees exactly one place. After this post the queue is at its cap again,
    // which the size of the drain confirms: cap - 1 + 1.
    EXPECT_TRUE(PostThreadMessageW(GetCurrentThreadId(), WM_APP, 0, 0));
    EXPECT_EQ(DrainMessages().size(), platform::MessageQueue::kMaxPostedMessages);
  });
}

TEST_F(MessageQueueTest, PostingFailsWithTheWindowsErrors) {
  OnFreshThread([] {
    HWND window = MakeWindow();
    const struct {
      const char* what;
      std::function<BOOL()> post;
      DWORD error;
    } cases[] = {
        {"unknown window", [] { return PostMessageW(kBogusWindow, WM_APP, 0, 0); }, ERROR_INVALID_WINDOW_HANDLE},
        {"destroyed window", [&] { return PostMessageW(window, WM_APP, 0, 0); }, ERROR_INVALID_WINDOW_HANDLE},
        {"unknown thread", [] { return PostThreadMessageW(0x7FFFFFF0u, WM_APP, 0, 0); }, ERROR_INVALID_THREAD_ID},
        {"text by post", [] { return PostMessageW(nullptr, WM_SETTEXT, 0, 0); }, ERROR_MESSAGE_SYNC_ONLY},
        {"position by post", [] { return PostMessageW(nullptr, WM_WINDOWPOSCHANGED, 0, 0); }, ERROR_MESSAGE_SYNC_ONLY},
    };
    // The destroyed-window case captures the variable by reference and runs only in the loop
    // below, so the window has to be destroyed before that loop. The handle keeps its old value
    // but no longer names a window. The two sync-only messages carry pointers, which might be dead
    // by the time a posted message is read.
    ASSERT_TRUE(DestroyWindow(window));
    for (const auto& c : cases) {
      SetLastError(0);
      EXPECT_FALSE(c.post()) << c.what;
      EXPECT_EQ(GetLastError(), c.error) << c.what;
    }
    // A refused post must leave nothing in the queue.
    EXPECT_TRUE(DrainMessages().empty());
  });
}

// A thread gets a message queue only once it calls a message function, and this one never does.
// The release promise keeps it alive during the post, so the error comes from the missing queue
// and not from a thread that has already ended.
TEST_F(MessageQueueTest, ThreadWithoutQueueCannotBePostedTo) {
  std::promise<DWORD> started;
  std::promise<void> release;
  std::thread idle([&] {
    started.set_value(GetCurrentThreadId());
    release.get_future().wait();
  });
  const DWORD idleId = started.get_future().get();
  SetLastError(0);
  EXPECT_FALSE(PostThreadMessageW(idleId, WM_APP, 0, 0));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_THREAD_ID));
  release.set_value();
  idle.join();
}

TEST_F(MessageQueueTest, ThreadMessageWakesAThreadWaitingInGetMessage) {
  std::promise<DWORD> started;
  std::promise<MSG> received;
  std::thread waiter([&] {
    MSG message{};
    // This peek gives the thread its queue before its id is published. Without it the post could
    // arrive too early and fail with ERROR_INVALID_THREAD_ID, as in the test above.
    PeekMessageW(&message, nullptr, 0, 0, PM_NOREMOVE);
    started.set_value(GetCurrentThreadId());
    GetMessageW(&message, nullptr, 0, 0);
    received.set_value(message);
  });
  const DWORD waiterId = started.get_future().get();
  // The post may land before or after the waiter blocks in GetMessageW; the message must be
  // received either way.
  ASSERT_TRUE(PostThreadMessageW(waiterId, WM_APP + 9, 90, 900));
  const MSG message = received.get_future().get();
  waiter.join();
  EXPECT_EQ(message.message, WM_APP + 9u);
  EXPECT_EQ(message.wParam, 90u);
  EXPECT_EQ(message.lParam, 900);
}

TEST_F(MessageQueueTest, BadFilterWindowIsAnError) {
  // Declared outside the fresh thread, so that the foreign window and its owning thread outlive
  // the checks.
  LoopThread loop;
  HWND foreign = loop.MakeWindow();
  OnFreshThread([&] {
    MSG message{};
    const struct {
      HWND filter;
      DWORD error;
    } cases[] = {{kBogusWindow, ERROR_INVALID_WINDOW_HANDLE}, {foreign, ERROR_WINDOW_OF_OTHER_THREAD}};
    for (const auto& c : cases) {
      SetLastError(0);
      // PeekMessageW answers FALSE both for an error and for an empty queue, so only the last
      // error tells them apart. GetMessageW has its own answer for errors, -1.
      EXPECT_FALSE(PeekMessageW(&message, c.filter, 0, 0, PM_REMOVE));
      EXPECT_EQ(GetLastError(), c.error);
      EXPECT_EQ(GetMessageW(&message, c.filter, 0, 0), -1);
    }
  });
}

TEST_F(MessageQueueTest, WaitMessageWaitsForAMessageNotYetLookedAt) {
  OnFreshThread([] {
    const DWORD self = GetCurrentThreadId();
    ASSERT_TRUE(PostThreadMessageW(self, WM_APP + 1, 0, 0));
    EXPECT_TRUE(WaitMessage());  // the first message has not been looked at
    MSG message{};
    // Even with PM_NOREMOVE this marks the message as looked at. It stays in the queue, but the
    // next WaitMessage may no longer return on its account.
    ASSERT_TRUE(PeekMessageW(&message, nullptr, 0, 0, PM_NOREMOVE));
    std::atomic<bool> posted{false};
    std::atomic<bool> returned{false};
    // Posts once this thread waits (or once a wrong WaitMessage has already returned).
    std::thread poster([&] {
      // The predicate lets the poster stop waiting if WaitMessage has already returned; otherwise
      // a failure would show up as a hang in join instead of a failed expectation.
      AwaitQueueWait(self, [&] { return returned.load(); });
      // Set before posting, because the post itself wakes the other thread, which reads the flag
      // straight away.
      posted = true;
      PostThreadMessageW(self, WM_APP + 2, 0, 0);
    });
    EXPECT_TRUE(WaitMessage());
    // Read before returned is set: that flag releases the poster, which would then set posted and
    // could hide a WaitMessage that came back too early.
    const bool postedBeforeReturn = posted;
    returned = true;
    EXPECT_TRUE(postedBeforeReturn) << "WaitMessage returned for a message already looked at";
    poster.join();
    EXPECT_EQ(DrainMessages(), (std::vector<UINT>{WM_APP + 1, WM_APP + 2}));
  });
}

// Runs its work when the thread ends, after the thread's queue has gone (it is made before the queue, so it is
// destroyed after it).
struct AtThreadEnd {
  std::function<void()> work;
  ~AtThreadEnd() {
    if (work) work();
  }
};
thread_local AtThreadEnd t_atThreadEnd;

TEST_F(MessageQueueTest, ThreadThatIsEndingRefusesNewWorkWithoutBlocking) {
  // Each variable starts with a value the checks at the end reject, so work that never ran cannot
  // pass.
  BOOL got = 0;
  DWORD getError = 0;
  HWND made = reinterpret_cast<HWND>(1);
  DWORD makeError = 0;
  BOOL posted = TRUE;
  platform::PumpResult pumped = platform::PumpResult::kConditionMet;
  std::thread([&] {
    // Assigned before the peek below, which creates the queue. Thread-local objects are destroyed
    // in reverse order of construction, so with the two steps swapped the work could run while the
    // queue still existed.
    t_atThreadEnd.work = [&] {
      MSG message{};
      got = GetMessageW(&message, nullptr, 0, 0);
      getError = GetLastError();
      made = MakeWindow();
      makeError = GetLastError();
      posted = PostThreadMessageW(GetCurrentThreadId(), WM_APP, 0, 0);
      // The condition never turns false and the timeout is infinite, so this call returns only if
      // the pump refuses to wait.
      pumped = platform::PumpMessagesWhile([] { return true; }, INFINITE);
    };
    MSG message{};
    PeekMessageW(&message, nullptr, 0, 0, PM_NOREMOVE);
  }).join();
  EXPECT_EQ(got, -1);
  EXPECT_EQ(getError, static_cast<DWORD>(ERROR_INVALID_THREAD_ID));
  EXPECT_EQ(made, nullptr);
  EXPECT_EQ(makeError, static_cast<DWORD>(ERROR_INVALID_THREAD_ID));
  EXPECT_FALSE(posted);
  EXPECT_EQ(pumped, platform::PumpResult::kQuit);
}

struct KeyCase {
  const char* name;
  UINT key;
  std::vector<int> held;  // keys down while translating
  WCHAR expected;         // 0: no character
};

class TranslateKeyTest : public UiTest, public ::testing::WithParamInterface<KeyCase> {
 protected:
  // Done here rather than at the end of the test body, which a failed ASSERT or the early return
  // for keys without a character would skip.
  void TearDown() override {
    platform::ResetKeyState();
    UiTest::TearDown();
  }
};

TEST_P(TranslateKeyTest, KeyDownGivesItsCharacterFirst) {
  const KeyCase& c = GetParam();
  OnFreshThread([&] {
    platform::ResetKeyState();
    for (int key : c.held) {
      platform::SetKeyState(key, true);
      if (key == VK_CAPITAL) platform::SetKeyState(key, false);  // a press switches Caps Lock on
    }
    // Queued ahead of the translation, so that the character has to overtake it: TranslateMessage
    // puts WM_CHAR in front of messages already posted.
    ASSERT_TRUE(PostThreadMessageW(GetCurrentThreadId(), WM_APP, 0, 0));
    const MSG key{nullptr, WM_KEYDOWN, c.key, 0x001E0001, 0, {0, 0}};
    // TRUE means that a key message was recognised, not that a character came of it, so it is
    // expected for the arrow and Shift keys too.
    EXPECT_TRUE(TranslateMessage(&key));
    MSG message{};
    ASSERT_TRUE(PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE));
    if (c.expected == 0) {
      EXPECT_EQ(message.message, WM_APP);
      return;
    }
    EXPECT_EQ(message.message, static_cast<UINT>(WM_CHAR));
    EXPECT_EQ(message.wParam, c.expected);
    EXPECT_EQ(message.lParam, 0x001E0001);
    EXPECT_EQ(DrainMessages(), std::vector<UINT>{WM_APP});
  });
}

// Control reduces a letter to its place in the alphabet: 'C' is 0x43, and its low five bits give
// 3. Caps Lock and Shift cancel each other out, which gives 'q'.
INSTANTIATE_TEST_SUITE_P(
    Keys, TranslateKeyTest,
    ::testing::Values(KeyCase{"Letter", 'A', {}, u'a'}, KeyCase{"ShiftedLetter", 'A', {VK_LSHIFT}, u'A'},
                      KeyCase{"CapsLockLetter", 'Q', {VK_CAPITAL}, u'Q'},
                      KeyCase{"CapsLockAndShift", 'Q', {VK_CAPITAL, VK_RSHIFT}, u'q'},
                      KeyCase{"ControlLetter", 'C', {VK_LCONTROL}, 3}, KeyCase{"Digit", '7', {}, u'7'},
                      KeyCase{"ShiftedDigit", '1', {VK_SHIFT}, u'!'}, KeyCase{"NumberPad", VK_NUMPAD0 + 4, {}, u'4'},
                      KeyCase{"Space", VK_SPACE, {}, u' '}, KeyCase{"Return", VK_RETURN, {}, u'\r'},
                      KeyCase{"Escape", VK_ESCAPE, {}, 0x1B}, KeyCase{"ArrowHasNone", VK_LEFT, {}, 0},
                      KeyCase{"ShiftHasNone", VK_SHIFT, {}, 0}),
    [](const ::testing::TestParamInfo<KeyCase>& info) { return std::string(info.param.name); });

TEST_F(MessageQueueTest, TranslateMessageTellsKeyMessagesFromOthers) {
  OnFreshThread([] {
    const struct {
      UINT message;
      BOOL translated;
      UINT posted;  // 0: nothing posted
    } cases[] = {{WM_KEYUP, TRUE, 0},
                 {WM_SYSKEYDOWN, TRUE, WM_SYSCHAR},
                 {WM_SYSKEYUP, TRUE, 0},
                 {WM_CHAR, FALSE, 0},
                 {WM_APP, FALSE, 0}};
    for (const auto& c : cases) {
      const MSG message{nullptr, c.message, 'B', 0, 0, {0, 0}};
      EXPECT_EQ(TranslateMessage(&message), c.translated) << c.message;
      // Draining after each case also empties the queue for the next one.
      EXPECT_EQ(DrainMessages(), c.posted ? std::vector<UINT>{c.posted} : std::vector<UINT>{}) << c.message;
    }
  });
}

TEST_F(MessageQueueTest, DispatchCallsTheWindowProcedureOnlyForOwnWindows) {
  LoopThread loop;
  HWND foreign = loop.MakeWindow();
  OnFreshThread([&] {
    HWND window = MakeWindow();
    SetHandler([&](HWND w, UINT m, WPARAM wp, LPARAM, LRESULT* result) {
      if (w != window || m != WM_APP) return false;
      *result = static_cast<LRESULT>(wp * 2);
      return true;
    });
    const MSG own{window, WM_APP, 21, 0, 0, {0, 0}};
    // The handler doubles wParam, so 42 shows that the window procedure ran and that its result
    // came back through DispatchMessageW.
    EXPECT_EQ(DispatchMessageW(&own), 42);
    const MSG threadMessage{nullptr, WM_APP, 21, 0, 0, {0, 0}};
    EXPECT_EQ(DispatchMessageW(&threadMessage), 0);
    const MSG other{foreign, WM_APP, 21, 0, 0, {0, 0}};
    SetLastError(0);
    // A window procedure runs on the thread that owns the window, so a foreign window's message is
    // refused. The result 0 alone would look like the thread message above; the last error and the
    // call log tell the two apart.
    EXPECT_EQ(DispatchMessageW(&other), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_WINDOW_OF_OTHER_THREAD));
    EXPECT_EQ(Log().Count(foreign, WM_APP), 0u);
    DestroyWindow(window);
  });
}

}  // namespace
}  // namespace uitest
