/*
 * Checks how a caught exception is turned into an HRESULT, a log entry and at most one deletion,
 * following the rules of a catch site. The table built by Rows pairs a kind of exception with a
 * site and the outcome expected from it. The parameterized test throws that kind, calls
 * CaughtExceptionResult inside the handler and compares result, log and destruction count. A
 * separate test hands exception pointers straight to ExceptionResult. Both tests share the global
 * destruction counter, so each resets it before it starts.
 */
#include "qsa/transport/ExceptionResult.h"

#include <gtest/gtest.h>

#include <functional>
#include <new>
#include <stdexcept>
#include <ostream>
#include <string>
#include <vector>

#include "platform/inet/InternetErrors.h"
#include "platform/mfc/CException.h"
#include "platform/mfc/CInternetException.h"
#include "platform/types/LastError.h"
#include "platform/types/WideString.h"
#include "qsa/base/InternetErrorText.h"
#include "qsa/base/RkQsaException.h"
#include "qsa/transport/HttpFileTestSupport.h"
#include "qsa/transport/InternetSession.h"
#include "qsa/transport/RkHttpFile.h"

namespace {

using httpfiletest::CapturedLog;

// Raised by the destructors of the three counting classes below, and set back to 0 at the start of
// each test.
int g_destroyed = 0;
constexpr DWORD kLastError = 12029;

// Each kind of the class library's exceptions, counting its destruction.
class CountedLibrary : public CException {
 public:
  // With autoDelete TRUE the object belongs on the heap and whoever catches it has to delete it.
  // FALSE marks an object that its owner keeps.
  explicit CountedLibrary(BOOL autoDelete = TRUE) : CException(autoDelete) {}
  ~CountedLibrary() override { ++g_destroyed; }
  BOOL GetErrorMessage(LPWSTR error, UINT maxError, PUINT helpContext) const override {
    // A fixed text, so the LibraryMessage row can tell that the logged words came from the
    // exception itself.
    return CopyErrorMessage(u"the library failed", error, maxError, helpContext);
  }
};
class CountedInternet : public CInternetException {
 public:
  CountedInternet() : CInternetException(1, ERROR_INTERNET_TIMEOUT) {}
  ~CountedInternet() override { ++g_destroyed; }
};
class CountedComponent : public CRkQsaException {
 public:
  // The E_ACCESSDENIED given here is the result the ComponentOwnResult row expects back, in place
  // of the E_FAIL in the site's library rule.
  CountedComponent() : CRkQsaException(nullptr, 1, E_ACCESSDENIED, 0) {}
  ~CountedComponent() override { ++g_destroyed; }
};

enum class Raise { kLibrary, kInternet, kComponent, kOutOfMemory, kStandard, kUnknown };

// The library kinds are thrown as pointers to heap objects, which the catching side must delete.
// The others are thrown by value and the language destroys them. The int stands for a type that no
// specific handler would expect.
void Throw(Raise raise) {
  switch (raise) {
    case Raise::kLibrary: throw new CountedLibrary;
    case Raise::kInternet: throw new CountedInternet;
    case Raise::kComponent: throw new CountedComponent;
    case Raise::kOutOfMemory: throw std::bad_alloc();
    case Raise::kStandard: throw std::runtime_error("standard failure");
    case Raise::kUnknown: throw 42;
  }
}

// True for the kinds thrown as counted pointers, where exactly one destruction is expected. The
// remaining kinds never touch the counter, so 0 is expected for them.
bool IsClassLibrary(Raise raise) {
  return raise == Raise::kLibrary || raise == Raise::kInternet || raise == Raise::kComponent;
}

// Fixes the result whatever error the Internet exception carries, and asks for its text in the
// log.
const TCaughtRule kNotConnected{QSA_E_NOT_CONNECTED, ECaughtLog::kText};

// One case: the kind thrown, the site that catches it, and the result and log text that must come
// out.
struct Row {
  const char* name;
  Raise raise;
  TCatchSite site;
  HRESULT result;
  // The entry's head and its text, both empty when nothing is logged.
  std::u16string entry;
  std::u16string text;
};

// googletest finds this overload by argument lookup and prints the row's name instead of the raw
// bytes of the struct.
void PrintTo(const Row& row, std::ostream* out) { *out << row.name; }

std::u16string Text(const CString& text) { return std::u16string(text.GetString()); }

// The expected texts come from the same formatting functions the code uses, so the rows do not
// depend on the wording of system messages.
std::vector<Row> Rows() {
  const std::u16string entry = u"LOG_WRITE[File: site.cpp, Line: 7]";
  const std::u16string errorEntry = u"LOG_WRITE_ERROR_2[File: site.cpp, Line: 7]";
  const std::u16string lastErrorText = Text(FormatLastErrorText(kLastError));
  // Only file and line are set, so the default rule applies to every kind: E_FAIL and nothing
  // logged.
  const TCatchSite plain{u"site.cpp", 7};
  // Gives each kind a rule of its own. The component member is only a log choice, because the
  // result is taken from the exception.
  const TCatchSite lastErrorEntries{.file = u"site.cpp",
                                    .line = 7,
                                    .library = {E_FAIL, ECaughtLog::kLastErrorEntry},
                                    .component = ECaughtLog::kLastErrorEntry,
                                    .internet = kNotConnected,
                                    .outOfMemory = TCaughtRule{E_OUTOFMEMORY, ECaughtLog::kLastErrorEntry}};
  // Sets no Internet rule, so an Internet exception takes this E_UNEXPECTED, yet the text logged
  // for it is still the WinInet one.
  const TCatchSite texts{.file = u"site.cpp", .line = 7, .library = {E_UNEXPECTED, ECaughtLog::kText}};
  TCatchSite madeFromError{.file = u"site.cpp", .line = 7, .internet = kNotConnected};
  // Takes precedence over the fixed result in kNotConnected, while that rule still decides what is
  // logged. A timeout, 12002, gives the base combined with 12002.
  madeFromError.internetResult = [](DWORD error) { return QSA_E_INTERNET_BASE | static_cast<HRESULT>(error); };
  return {
      {"LibraryPlain", Raise::kLibrary, plain, E_FAIL, u"", u""},
      {"InternetAsLibraryWithoutItsRule", Raise::kInternet, plain, E_FAIL, u"", u""},
      {"ComponentAsLibraryWithoutItsRule", Raise::kComponent, plain, E_FAIL, u"", u""},
      {"OutOfMemoryAsLibraryWithoutItsRule", Raise::kOutOfMemory, plain, E_FAIL, u"", u""},
      {"UnknownAsLibrary", Raise::kUnknown, plain, E_FAIL, u"", u""},
      {"LibraryLastErrorEntry", Raise::kLibrary, lastErrorEntries, E_FAIL, errorEntry, lastErrorText},
      {"ComponentOwnResult", Raise::kComponent, lastErrorEntries, E_ACCESSDENIED, errorEntry, lastErrorText},
      {"InternetNotConnected", Raise::kInternet, lastErrorEntries, QSA_E_NOT_CONNECTED,
       entry, Text(GetWinInetErrorText(ERROR_INTERNET_TIMEOUT))},
      {"OutOfMemoryOwnRule", Raise::kOutOfMemory, lastErrorEntries, E_OUTOFMEMORY, errorEntry, lastErrorText},
      {"LibraryMessage", Raise::kLibrary, texts, E_UNEXPECTED, entry, u"the library failed"},
      {"InternetWinInetTextUnderLibraryRule", Raise::kInternet, texts, E_UNEXPECTED,
       entry, Text(GetWinInetErrorText(ERROR_INTERNET_TIMEOUT))},
      {"StandardWhat", Raise::kStandard, texts, E_UNEXPECTED, entry, u"standard failure"},
      {"LibraryLastErrorText", Raise::kLibrary,
       TCatchSite{.file = u"site.cpp", .line = 7, .library = {E_FAIL, ECaughtLog::kLastErrorText}}, E_FAIL,
       entry, lastErrorText},
      {"InternetResultFromError", Raise::kInternet, madeFromError,
       QSA_E_INTERNET_BASE | static_cast<HRESULT>(ERROR_INTERNET_TIMEOUT),
       entry, Text(GetWinInetErrorText(ERROR_INTERNET_TIMEOUT))},
  };
}

class ExceptionResultTest : public ::testing::TestWithParam<Row> {};

TEST_P(ExceptionResultTest, GivesTheSiteResultAndLogAndDeletesOnce) {
  const Row& row = GetParam();
  CapturedLog log;
  g_destroyed = 0;
  HRESULT result = S_OK;
  std::u16string logged;
  try {
    Throw(row.raise);
  } catch (...) {
    // Drops whatever was logged before this point, so the text taken below comes from the call
    // under test alone.
    log.Take();
    // Set directly before the call, since throwing and reading the log could change the thread's
    // last error.
    SetLastError(kLastError);
    // Only the site is passed, so the call has to happen inside the handler, while the exception
    // is still the current one.
    result = CaughtExceptionResult(row.site);
    // An error entry keeps the last error for the caller.
    if (row.entry.rfind(u"LOG_WRITE_ERROR_2", 0) == 0) {
      // Read before the log is taken, so that nothing but the tested call can have altered the
      // value.
      EXPECT_EQ(GetLastError(), kLastError);
    }
    logged = log.TakeText();
  }
  EXPECT_EQ(result, row.result);
  EXPECT_EQ(g_destroyed, IsClassLibrary(row.raise) ? 1 : 0);
  if (row.entry.empty()) {
    EXPECT_TRUE(logged.empty()) << Utf16ToUtf8(logged);
  } else {
    // The text follows its entry's head on a new line, indented by one tab.
    EXPECT_NE(logged.find(row.entry + u"\n\t" + row.text + u"\n"), std::u16string::npos) << Utf16ToUtf8(logged);
  }
}

// The row names become part of the test names, so they must be unique and hold only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Kinds, ExceptionResultTest, ::testing::ValuesIn(Rows()),
                         [](const ::testing::TestParamInfo<Row>& info) { return std::string(info.param.name); });

TEST(ExceptionResultPointerTest, DeletesTheCaughtObjectButNeverASharedOne) {
  g_destroyed = 0;
  // A heap object with autoDelete TRUE passes to the function, which deletes it: the count goes
  // from 0 to 1.
  EXPECT_EQ(ExceptionResult(new CountedLibrary, {u"site.cpp", 7}), E_FAIL);
  EXPECT_EQ(g_destroyed, 1);
  // Lives on the stack, so deleting it would be undefined behaviour; FALSE is what tells the
  // function to leave it alone.
  CountedLibrary shared(FALSE);
  EXPECT_EQ(ExceptionResult(&shared, {.file = u"site.cpp", .line = 7, .library = {E_ABORT, ECaughtLog::kNothing}}),
            E_ABORT);
  // Still 1 from the first object. The shared one is destroyed only when the test's scope ends,
  // after this check.
  EXPECT_EQ(g_destroyed, 1);
}

}  // namespace
