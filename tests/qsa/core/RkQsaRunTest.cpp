// The run operation: a service that is not available ends in the error edge with its HRESULT, the last-error text
// and a box only when the run flags are 0; the run's callback is lent and given back; a run inside a run is
// refused; the error edge's HRESULTs; the component's version record.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/ui/MessageBox.h"
#include "qsa/base/FileHelpers.h"
#include "qsa/base/RkQsaException.h"
#include "qsa/base/VersionInfo.h"
#include "tests/qsa/base/ScopedStringTable.h"
#include "tests/qsa/core/RkQsaHostFake.h"
#include "tests/qsa/core/RkQsaTestSupport.h"

namespace {

using rkqsatest::AppFixture;
using rkqsatest::FakeHost;

// Drives the run operation of a real component object and checks what a failed, nested or finished
// run leaves behind. A probe subclass republishes the object's state and its error functions, and
// a message box responder stands in for the user. That responder matters twice: it records what
// was shown, and it can run a test's step while the box is open, which gives the test control in
// the middle of a run. Error texts are formatted from string table entries, so each test that
// checks a text installs the entry for its own scope before it starts the run.
constexpr HRESULT kClassNotAvailable = static_cast<HRESULT>(0x80040111u);
// Win32 error 170 (0xAA, busy) as an HRESULT: the failure bit, facility 7 and the code give
// 0x800700AA.
constexpr HRESULT kBusy = static_cast<HRESULT>(0x800700AAu);

// Overrides nothing, so the tests exercise the component's own code; the using declarations only
// make the members reachable.
class RunProbe : public CRkQsa2 {
 public:
  RunProbe() : CRkQsa2(nullptr) {}
  using CRkQsa::m_Action;
  using CRkQsa::m_Flags;
  using CRkQsa::m_LastError;
  using CRkQsa::m_pCallback;
  using CRkQsa::TakeRunError;
  using CRkQsa::ThrowError;
};

// Records every box and answers it with its default button; inside, calls the test's step.
class BoxRecorder {
 public:
  BoxRecorder() {
    // The text is stored before the step runs, so a step can already count its own box. The
    // responder set before is kept for the destructor.
    m_previous = platform::SetMessageBoxResponder([this](HWND, std::u16string text, std::u16string, UINT type) {
      texts.push_back(text);
      if (inside) inside();
      return platform::DefaultMessageBoxButton(type);
    });
  }
  // The installed responder holds this object's address, and a copy would put the previous
  // responder back a second time.
  BoxRecorder(const BoxRecorder&) = delete;
  BoxRecorder& operator=(const BoxRecorder&) = delete;
  ~BoxRecorder() { platform::SetMessageBoxResponder(std::move(m_previous)); }

  std::vector<std::u16string> texts;
  // Runs synchronously inside the box, while the run that opened it has not yet returned. Empty
  // means no step.
  std::function<void()> inside;

 private:
  platform::MessageBoxResponder m_previous;
};

class RkQsaRunTest : public AppFixture {
 protected:
  // The test owns the one remaining reference, so any count but 0 means that a run kept a
  // reference. The boxes member still exists here, because members are destroyed after this body.
  ~RkQsaRunTest() override { EXPECT_EQ(m_object->Release(), 0u); }

  std::u16string LastError() { return std::u16string(m_object->m_LastError.GetString()); }

  RunProbe* m_object = new RunProbe();
  BoxRecorder m_boxes;
};

// The message is the string table's template and shown is the text after the action number was put
// in, for example 7 in place of %ld.
struct UnavailableCase {
  DWORD action;
  UINT messageId;
  const char16_t* message;
  const char16_t* shown;
};

TEST_F(RkQsaRunTest, AServiceThatIsNotAvailableEndsWithItsMessage) {
  for (const UnavailableCase& entry :
       {UnavailableCase{7, 64, u"Service %ld is not available.", u"Service 7 is not available."},
        UnavailableCase{1, 93, u"No print service.", u"No print service."},
        UnavailableCase{12, 64, u"Service %ld is not available.", u"Service 12 is not available."}}) {
    ScopedStringTable strings(entry.messageId, entry.message);
    // The recorder lives for the whole test, so without this the second case would count two
    // boxes.
    m_boxes.texts.clear();
    EXPECT_EQ(m_object->QSA_RunQSA(nullptr, entry.action, QSA_RUNFLAGS_NONE), kClassNotAvailable);
    EXPECT_EQ(LastError().rfind(entry.shown, 0), 0u) << std::string(LastError().begin(), LastError().end());
    // Asserted rather than expected, because the next check reads the first element.
    ASSERT_EQ(m_boxes.texts.size(), 1u) << "run flags 0 show the error";
    EXPECT_EQ(m_boxes.texts[0], LastError());
  }
}

TEST_F(RkQsaRunTest, RunFlagsOtherThanZeroShowNoBoxAndEachRunStartsWithoutTheLastError) {
  ScopedStringTable strings(64, u"Service %ld is not available.");
  EXPECT_EQ(m_object->QSA_RunQSA(nullptr, 9, QSA_RUNFLAG_CHECK_ONLY), kClassNotAvailable);
  // The second run must drop the text of the first. The error edge by itself puts new text in
  // front of old text, so service 9 would otherwise still appear behind service 8.
  EXPECT_EQ(m_object->QSA_RunQSA(nullptr, 8, QSA_RUNFLAG_CHECK_ONLY), kClassNotAvailable);
  EXPECT_TRUE(m_boxes.texts.empty());
  EXPECT_EQ(LastError().rfind(u"Service 8 is not available.", 0), 0u);
  EXPECT_EQ(LastError().find(u"Service 9"), std::u16string::npos);
  DWORD length = 0;
  // A null buffer asks for the length alone, which counts the terminating zero as well.
  EXPECT_EQ(m_object->QSA_GetLastError(nullptr, &length), S_OK);
  EXPECT_EQ(length, static_cast<DWORD>(LastError().size() + 1));
}

TEST_F(RkQsaRunTest, TheRunsCallbackIsLentForTheRunAndGivenBack) {
  FakeHost host;
  IUnknown* seen = nullptr;
  m_boxes.inside = [&] { seen = m_object->m_pCallback; };
  // Run flags 0 are needed here: without a box the step would not run and the pointer seen would
  // stay null.
  m_object->QSA_RunQSA(host.Unknown(), 7, QSA_RUNFLAGS_NONE);
  EXPECT_EQ(seen, host.Unknown());
  EXPECT_EQ(m_object->m_pCallback, nullptr);
  EXPECT_EQ(host.refs, 0);
}

TEST_F(RkQsaRunTest, ARunInsideARunIsRefusedAndChangesNothing) {
  // The three start values differ from the expected ones, so a step that never ran cannot pass the
  // checks below.
  HRESULT inner = S_OK;
  DWORD action = 0;
  DWORD flags = 1;
  m_boxes.inside = [&] {
    // The inner run asks for another action and other flags, so any overwriting of the outer run's
    // state would show in the two values read next.
    inner = m_object->QSA_RunQSA(nullptr, QSA_ACTION_QUIMBREL, QSA_RUNFLAG_CHECK_ONLY);
    action = m_object->m_Action;
    flags = m_object->m_Flags;
  };
  EXPECT_EQ(m_object->QSA_RunQSA(nullptr, 7, QSA_RUNFLAGS_NONE), kClassNotAvailable);
  EXPECT_EQ(inner, kBusy);
  EXPECT_EQ(action, 7u);
  EXPECT_EQ(flags, QSA_RUNFLAGS_NONE);
  EXPECT_EQ(m_boxes.texts.size(), 1u);
  m_boxes.inside = nullptr;
  // The outer run ended with an error, and the object must accept a new run even so.
  EXPECT_EQ(m_object->QSA_RunQSA(nullptr, 7, QSA_RUNFLAG_CHECK_ONLY), kClassNotAvailable) << "free again";
}

struct EdgeCase {
  HRESULT raised;
  HRESULT answered;
};

TEST_F(RkQsaRunTest, TheErrorEdgeNeverAnswersASuccess) {
  // This flag keeps the error edge from opening a box, which the last check of the test confirms.
  m_object->m_Flags = QSA_RUNFLAG_RESULT_ERROR;
  // Success codes may not leave the edge: 0 and 1 become E_FAIL, while 1223 is positive and would
  // read as success, so it comes back negated as -1223. A real failure such as E_POINTER passes
  // unchanged.
  for (const EdgeCase& entry : {EdgeCase{S_OK, E_FAIL}, EdgeCase{S_FALSE, E_FAIL}, EdgeCase{1223, -1223},
                                EdgeCase{E_POINTER, E_POINTER}}) {
    // The exception is thrown as a pointer and outlives the catch block. It is handed on to
    // TakeRunError, and the test does not delete it.
    CException* caught = nullptr;
    try {
      m_object->ThrowError(nullptr, 1, entry.raised);
    } catch (CException* raised) {
      caught = raised;
    }
    ASSERT_NE(caught, nullptr);
    EXPECT_EQ(m_object->TakeRunError(caught), entry.answered) << entry.raised;
  }
  EXPECT_EQ(m_object->TakeRunError(new CMemoryException()), E_FAIL) << "not the component's own error";
  EXPECT_TRUE(m_boxes.texts.empty());
}

TEST_F(RkQsaRunTest, TheErrorEdgePutsTheNewTextBeforeTheLastError) {
  ScopedStringTable strings(64, u"Service %ld is not available.");
  m_object->m_Flags = QSA_RUNFLAG_RESULT_ERROR;
  m_object->m_LastError = u"earlier";
  EXPECT_EQ(m_object->TakeRunError(new CRkQsaException(nullptr, 1, E_FAIL, 64, static_cast<LONG>(5))), E_FAIL);
  const std::u16string text = LastError();
  EXPECT_EQ(text.rfind(u"Service 5 is not available.", 0), 0u);
  // The old text follows on a line of its own: two characters of line break and the seven of
  // "earlier" make the nine compared.
  EXPECT_EQ(text.substr(text.size() - 9), u"\r\nearlier");
}

TEST_F(RkQsaRunTest, VersionRecordCarriesTheModulesVersionAndName) {
  ScopedStringTable strings(3, u"ORVEK QSA");
  TQsaProductInfo version;
  // The fill pattern exposes a field the call leaves unwritten; the zero expected in clientGuid
  // below can then only come from the call.
  std::memset(&version, 0x5A, sizeof version);
  ASSERT_EQ(m_object->QSA_GetQSAVersion(&version), S_OK);
  const CString expected = GetProductVersion(GetModulePath(AfxGetInstanceHandle()));
  const std::u16string shown = std::u16string(expected.GetString());
  std::u16string parsed;
  for (int i = 0; i < 4; ++i) {
    const DWORD number = version.version[i];
    if (i > 0) parsed += u'.';
    for (char c : std::to_string(number)) parsed += static_cast<char16_t>(c);
  }
  EXPECT_EQ(parsed, shown);
  EXPECT_EQ(std::u16string(version.productName), u"ORVEK QSA");
  EXPECT_EQ(version.clientGuid[0], 0);
  EXPECT_EQ(m_object->QSA_GetQSAVersion(nullptr), E_POINTER);
}

}  // namespace
