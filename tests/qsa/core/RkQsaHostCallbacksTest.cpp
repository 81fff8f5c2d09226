// The central object's host-callback wrappers against a fake host: what each asks, its answer when the host does
// not offer the callback or fails, the latched abort, the desired-language list and the references given back.
#include <gtest/gtest.h>

#include <vector>

#include "tests/qsa/base/ScopedStringTable.h"
#include "tests/qsa/core/RkQsaHostFake.h"
#include "tests/qsa/core/RkQsaTestSupport.h"

namespace {

using rkqsatest::AppFixture;
using rkqsatest::FakeHost;

// Brings the wrappers, which the component does not make public, into reach of the tests with
// using declarations. No method is overridden, so the component's own code runs.
class HostProbe : public CRkQsa2 {
 public:
  explicit HostProbe(IUnknown* host) : CRkQsa2(host) {}
  using CRkQsa::AddHostIniFiles;
  using CRkQsa::CB_GetParentWindow;
  using CRkQsa::CB_IsStatusLineShown;
  using CRkQsa::CB_SetAddInfo;
  using CRkQsa::CB_SetAddInfoRes;
  using CRkQsa::CB_SetStatus;
  using CRkQsa::CB_IsAbortRequested;
  using CRkQsa::GetAppLanguage;
  using CRkQsa::GetAppLanguageText;
  using CRkQsa::GetDesiredLanguage;
  using CRkQsa::m_pCallback;
  using CRkQsa::SetAbortRequested;
};

class RkQsaHostCallbacksTest : public AppFixture {
 protected:
  // The host pointer is assigned directly, without AddRef and without the constructor's host
  // argument, so the object only borrows m_host.
  RkQsaHostCallbacksTest() : m_object(new HostProbe(nullptr)) { m_object->m_pCallback = m_host.Unknown(); }
  ~RkQsaHostCallbacksTest() override {
    // The borrowed pointer has to go before the last Release, because no reference was taken for
    // it. This body runs before the members are destroyed, so m_host is still alive while the
    // object goes away.
    m_object->m_pCallback = nullptr;
    EXPECT_EQ(m_object->Release(), 0u);
    EXPECT_EQ(m_host.refs, 0) << "every callback asked is released";
  }

  // Returns the list as a vector of exactly count entries. The 0x5A fill makes a count or an entry
  // that GetDesiredLanguage leaves unwritten show up as a wrong value instead of a harmless zero.
  // With a null callback the object's own host pointer is asked.
  std::vector<DWORD> Languages(IUnknown* callback = nullptr) {
    TDesiredLanguageList list;
    std::memset(&list, 0x5A, sizeof list);
    m_object->GetDesiredLanguage(&list, callback);
    EXPECT_LE(list.count, 16u);
    return std::vector<DWORD>(list.languageIds, list.languageIds + list.count);
  }

  FakeHost m_host;
  HostProbe* m_object;
};

TEST_F(RkQsaHostCallbacksTest, ParentWindowIsTheHostsOnlyWhenItsCallSucceeds) {
  EXPECT_EQ(m_object->CB_GetParentWindow(), nullptr) << "not offered";
  m_host.Offer(IID_IRkQsaCB_GetParentWindow);
  EXPECT_EQ(m_object->CB_GetParentWindow(), m_host.window);
  // The fake writes its window even when it answers E_FAIL, so a null result here proves that the
  // HRESULT decides and not the written value.
  m_host.answer = E_FAIL;
  EXPECT_EQ(m_object->CB_GetParentWindow(), nullptr);
  EXPECT_EQ(m_host.refs, 0);
}

// Traces the three answers: 0x100 has a zero low byte and reads as no, TRUE sets the latch, and
// FALSE is left over for the first question after the reset.
TEST_F(RkQsaHostCallbacksTest, AbortIsLatchedUntilTheNextRunsReset) {
  EXPECT_FALSE(m_object->CB_IsAbortRequested()) << "not offered";
  m_host.Offer(IID_IRkQsaCB_AbortRequested);
  // Only the low-order byte of the answer counts.
  m_host.abortAnswers = {0x100, TRUE, FALSE};
  EXPECT_FALSE(m_object->CB_IsAbortRequested());
  EXPECT_TRUE(m_object->CB_IsAbortRequested());
  // Answered from the latch. Had the host been asked, its third answer FALSE would have come back
  // and the abort would have been lost.
  EXPECT_TRUE(m_object->CB_IsAbortRequested());
  EXPECT_EQ(m_host.abortAsked, 2) << "the host is not asked once the flag is set";
  // The reset clears the latch, so the next question reaches the host again and takes the third
  // answer, which raises the count from 2 to 3.
  m_object->ResetRunState();
  EXPECT_FALSE(m_object->CB_IsAbortRequested());
  EXPECT_EQ(m_host.abortAsked, 3);
  // Setting the flag from inside latches it just as a host's yes does, so the count stays at 3.
  m_object->SetAbortRequested();
  EXPECT_TRUE(m_object->CB_IsAbortRequested());
  EXPECT_EQ(m_host.abortAsked, 3);
}

TEST_F(RkQsaHostCallbacksTest, AbortAnsweredTrueByAFailingCallIsNotTaken) {
  m_host.Offer(IID_IRkQsaCB_AbortRequested);
  m_host.abortAnswers = {TRUE};
  // The fake still writes TRUE to the out parameter, so only the check of the HRESULT keeps the
  // abort from being latched.
  m_host.answer = E_FAIL;
  EXPECT_FALSE(m_object->CB_IsAbortRequested());
}

TEST_F(RkQsaHostCallbacksTest, AppLanguageAndCodeComeFromTheApplicationInformation) {
  m_host.language = 1031;
  m_host.languageCode = u"de-DE";
  // Starts with text in it, so an empty result shows that the wrapper clears the string and does
  // not merely leave it alone.
  CString code(u"stale");
  EXPECT_EQ(m_object->GetAppLanguage(nullptr), 0u) << "not offered";
  m_object->GetAppLanguageText(code, nullptr);
  EXPECT_TRUE(code.IsEmpty());
  m_host.Offer(IID_IRkQsaCB_AppInfo);
  EXPECT_EQ(m_object->GetAppLanguage(nullptr), 1031u);
  m_object->GetAppLanguageText(code, nullptr);
  EXPECT_EQ(std::u16string(code.GetString()), u"de-DE");
  // The fake copies 1031 and de-DE into the buffers before it answers E_FAIL. Both wrappers must
  // throw those values away, and the code read successfully just above must not survive either.
  m_host.answer = E_FAIL;
  EXPECT_EQ(m_object->GetAppLanguage(nullptr), 0u);
  m_object->GetAppLanguageText(code, nullptr);
  EXPECT_TRUE(code.IsEmpty());
}

// Both hosts offer the interface with different languages, so 1036 can only come from the given
// callback. The zero count shows that the object's own host was not even consulted.
TEST_F(RkQsaHostCallbacksTest, AGivenCallbackIsAskedInsteadOfTheHostPointer) {
  FakeHost other;
  other.Offer(IID_IRkQsaCB_AppInfo);
  other.language = 1036;
  m_host.Offer(IID_IRkQsaCB_AppInfo);
  m_host.language = 1031;
  EXPECT_EQ(m_object->GetAppLanguage(other.Unknown()), 1036u);
  EXPECT_EQ(m_host.appInfoAsked, 0);
  EXPECT_EQ(other.refs, 0);
}

// The setting wins although the host offers a list: 1036 does not appear at all, while the
// fallbacks 1024 and 2048 still follow the forced 1031.
TEST_F(RkQsaHostCallbacksTest, ForcedLanguageReplacesTheHostsList) {
  ASSERT_TRUE(m_app.WriteInt(u"main", u"forcelangid", 1031));
  m_host.Offer(IID_IRkQsaCB_GetDesiredLanguage);
  m_host.languages.languageIds[0] = 1036;
  m_host.languages.count = 1;
  EXPECT_EQ(Languages(), (std::vector<DWORD>{1031, 1024, 2048}));
}

// The host already names 1024, so only 2048 is appended. Without the check for repeats the list
// would be 1031, 1024, 1024, 2048.
TEST_F(RkQsaHostCallbacksTest, HostsListIsFollowedByTheFallbacksWithoutRepeats) {
  m_host.Offer(IID_IRkQsaCB_GetDesiredLanguage);
  m_host.languages.languageIds[0] = 1031;
  m_host.languages.languageIds[1] = 1024;
  m_host.languages.count = 2;
  EXPECT_EQ(Languages(), (std::vector<DWORD>{1031, 1024, 2048}));
}

// Sixteen entries is the capacity of the list. The last one must still be 3015, which shows that
// the fallbacks neither overwrite an entry nor push the count past the end.
TEST_F(RkQsaHostCallbacksTest, AFullHostListGetsNothingAdded) {
  m_host.Offer(IID_IRkQsaCB_GetDesiredLanguage);
  for (DWORD i = 0; i < 16; ++i) m_host.languages.languageIds[i] = 3000 + i;
  m_host.languages.count = 16;
  const std::vector<DWORD> list = Languages();
  ASSERT_EQ(list.size(), 16u);
  EXPECT_EQ(list.back(), 3015u);
}

TEST_F(RkQsaHostCallbacksTest, AFailedHostListIsDropped) {
  m_host.Offer(IID_IRkQsaCB_GetDesiredLanguage);
  m_host.languages.languageIds[0] = 1031;
  m_host.languages.count = 1;
  // The fake fills in the whole list before it fails, so 1031 has already been delivered and has
  // to be dropped. The fallbacks are still added.
  m_host.answer = E_FAIL;
  EXPECT_EQ(Languages(), (std::vector<DWORD>{1024, 2048}));
}

// The list interface is not offered here, so the application's language from the application
// information leads. Only the first and the last two entries are checked; what may stand between
// them is left open.
TEST_F(RkQsaHostCallbacksTest, WithoutAHostListTheApplicationsLanguageComesFirst) {
  m_host.Offer(IID_IRkQsaCB_AppInfo);
  m_host.language = 1036;
  const std::vector<DWORD> list = Languages();
  ASSERT_GE(list.size(), 3u);
  EXPECT_EQ(list.front(), 1036u);
  EXPECT_EQ(std::vector<DWORD>(list.end() - 2, list.end()), (std::vector<DWORD>{1024, 2048}));
}

TEST_F(RkQsaHostCallbacksTest, TheHostsDesiredLanguagesAreAskedThroughTheGivenCallbackOnly) {
  FakeHost caller;
  caller.Offer(IID_IRkQsaCB_GetDesiredLanguage);
  caller.languages.languageIds[0] = 1043;
  caller.languages.count = 1;
  // Without a host pointer of its own the object has nothing to fall back on, so the null callback
  // below must give S_FALSE.
  m_object->m_pCallback = nullptr;
  TDesiredLanguageList list{};
  EXPECT_EQ(m_object->QSA_GetDesiredLanguage(nullptr, &list), S_FALSE);
  EXPECT_EQ(list.count, 0u) << "untouched";
  ASSERT_EQ(m_object->QSA_GetDesiredLanguage(caller.Unknown(), &list), S_OK);
  // The caller's 1043 and the fallbacks 1024 and 2048 make three.
  ASSERT_EQ(list.count, 3u);
  EXPECT_EQ(list.languageIds[0], 1043u);
  EXPECT_EQ(m_object->m_pCallback, nullptr) << "the callback is only lent";
  EXPECT_EQ(caller.refs, 0);
}

// One CB_SetStatus call and the host calls it must cause, in order.
struct StatusCase {
  INT64 current;
  INT64 maximum;
  std::vector<std::string> calls;
};

// The table fixes how the two numbers are read. A maximum of 0 or more opens the status, with 0
// included; a positive current value sets it; a negative current value closes it, and so does 0
// without a maximum. For example, -1 with 10 opens and then closes. The host is first asked
// whether the status line is hidden.
TEST_F(RkQsaHostCallbacksTest, StatusCallsOpenSetAndCloseTheHostsStatus) {
  m_host.Offer(IID_IRkQsaCB_ActionStatusInfo);
  const StatusCase cases[] = {
      {1, 100, {"hide", "open 100", "set 1"}},
      {50, -1, {"hide", "set 50"}},
      {0, 100, {"hide", "open 100"}},
      {0, 0, {"hide", "open 0"}},
      {-1, -1, {"hide", "close"}},
      {0, -1, {"hide", "close"}},
      {-1, 10, {"hide", "open 10", "close"}},
  };
  for (const StatusCase& entry : cases) {
    // The cases share one fake and one object, so the record is emptied before each. No info text
    // is ever set here, which is why the closing cases show no info call.
    m_host.statusCalls.clear();
    EXPECT_EQ(m_object->CB_SetStatus(entry.current, entry.maximum), S_OK);
    EXPECT_EQ(m_host.statusCalls, entry.calls) << entry.current << ", " << entry.maximum;
  }
}

TEST_F(RkQsaHostCallbacksTest, ClosingTheStatusClearsTheInfoTextAndAnswersTheHostsResult) {
  m_host.Offer(IID_IRkQsaCB_ActionStatusInfo);
  m_object->CB_SetAddInfo(u"Uploading");
  // Drops the calls made by setting the text, so that only those of the closing remain.
  m_host.statusCalls.clear();
  m_host.answer = E_ABORT;
  EXPECT_EQ(m_object->CB_SetStatus(-1, -1), E_ABORT);
  // The second hide and the empty info come from clearing the text, since setting an info text
  // asks about the status line as well. The failing answers do not cut the sequence short: close
  // is still reached.
  EXPECT_EQ(m_host.statusCalls, (std::vector<std::string>{"hide", "hide", "info ", "close"}));
  EXPECT_EQ(m_object->CB_SetStatus(5, -1), E_ABORT) << "the set's result is the result";
}

// A host without the interface is no error: progress is swallowed with S_OK, and the status line
// counts as shown.
TEST_F(RkQsaHostCallbacksTest, WithoutTheStatusInterfaceProgressStillSucceeds) {
  EXPECT_EQ(m_object->CB_SetStatus(1, 100), S_OK);
  EXPECT_EQ(m_object->CB_SetStatus(-1, -1), S_OK);
  EXPECT_TRUE(m_object->CB_IsStatusLineShown());
  EXPECT_TRUE(m_host.statusCalls.empty());
}

// The last text is remembered, so a repeat causes no host call, not even the question about
// hiding. Null counts as empty text: it clears Sending, and the empty string after it is then a
// repeat.
TEST_F(RkQsaHostCallbacksTest, TheSameInfoTextReachesTheHostOnce) {
  m_host.Offer(IID_IRkQsaCB_ActionStatusInfo);
  EXPECT_EQ(m_object->CB_SetAddInfo(u"Sending"), S_OK);
  EXPECT_EQ(m_object->CB_SetAddInfo(u"Sending"), S_OK);
  EXPECT_EQ(m_object->CB_SetAddInfo(nullptr), S_OK);
  EXPECT_EQ(m_object->CB_SetAddInfo(u""), S_OK);
  EXPECT_EQ(m_host.statusCalls, (std::vector<std::string>{"hide", "info Sending", "hide", "info "}));
}

// The text is looked up by its id and then takes the same path as a text given directly, with the
// same two host calls.
TEST_F(RkQsaHostCallbacksTest, AnInfoTextMayComeFromTheStringTable) {
  ScopedStringTable strings(4711, u"Connecting");
  m_host.Offer(IID_IRkQsaCB_ActionStatusInfo);
  EXPECT_EQ(m_object->CB_SetAddInfoRes(4711), S_OK);
  EXPECT_EQ(m_host.statusCalls, (std::vector<std::string>{"hide", "info Connecting"}));
}

TEST_F(RkQsaHostCallbacksTest, TheStatusLineIsHiddenOnlyWhenTheHostSaysSoSuccessfully) {
  m_host.Offer(IID_IRkQsaCB_ActionStatusInfo);
  EXPECT_TRUE(m_object->CB_IsStatusLineShown());
  m_host.hideStatusLine = TRUE;
  EXPECT_FALSE(m_object->CB_IsStatusLineShown());
  // The fake still writes TRUE, but a failed answer must not hide the line.
  m_host.answer = E_FAIL;
  EXPECT_TRUE(m_object->CB_IsStatusLineShown());
}

// Each file is put at the front in turn, so the host's order is reversed: first goes in, the empty
// entry is skipped, and second lands before first. The size is compared with the earlier list
// because the application may already have files of its own.
TEST_F(RkQsaHostCallbacksTest, HostsSettingsFilesGoInFrontTheLastOneFirst) {
  const std::u16string first = u"C:\\hostcb-first.ini";
  const std::u16string second = u"C:\\hostcb-second.ini";
  m_host.Offer(IID_IRkQsaCB_AppInfo);
  m_host.iniFiles = {first, u"", second};
  CStringArray before;
  CByteArray enabled;
  m_app.GetIniFiles(before, enabled);
  m_object->AddHostIniFiles(nullptr);
  CStringArray after;
  m_app.GetIniFiles(after, enabled);
  ASSERT_EQ(after.GetSize(), before.GetSize() + 2) << "the empty entry is left out";
  EXPECT_EQ(std::u16string(after[0].GetString()), second);
  EXPECT_EQ(std::u16string(after[1].GetString()), first);
  EXPECT_EQ(enabled[0], 0) << "a missing file is not created";
}

// Here the host goes through the constructor, which must add the files without a further call. The
// setting is written beforehand because the constructor does its work at once. The host's count is
// checked only after Release, so the object may hold a reference while it lives.
TEST_F(RkQsaHostCallbacksTest, AnObjectCreatedForAHostAddsItsSettingsFiles) {
  FakeHost creator;
  creator.Offer(IID_IRkQsaCB_AppInfo);
  creator.iniFiles = {u"C:\\hostcb-created.ini"};
  ASSERT_TRUE(m_app.WriteInt(u"main", u"reset_callback", 0));
  auto* created = new HostProbe(creator.Unknown());
  CStringArray files;
  CByteArray enabled;
  m_app.GetIniFiles(files, enabled);
  ASSERT_GT(files.GetSize(), 0);
  EXPECT_EQ(std::u16string(files[0].GetString()), u"C:\\hostcb-created.ini");
  created->Release();
  EXPECT_EQ(creator.refs, 0);
}

}  // namespace
