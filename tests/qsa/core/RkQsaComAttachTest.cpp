// The call-long loan of an interface pointer to the central object's host pointer, also while another thread's
// log lines are handed to the host pointers.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>

#include "qsa/core/ComAttach.h"
#include "qsa_helper/BasicLogLog.h"
#include "tests/qsa/core/LogSinkHost.h"
#include "tests/qsa/core/RkQsaTestSupport.h"

namespace {

using rkqsatest::CountingHost;
using rkqsatest::ProbeQsa;
using rkqsatest::SinkHost;

constexpr char16_t kMarker[] = u"lent-race line";

// The object keeps the host pointer it was made with, so there is one to save and give back.
class ComAttachTest : public rkqsatest::AppFixture {
 protected:
  ComAttachTest() { SetResetCallback(0); }
};

TEST_F(ComAttachTest, LentPointerStandsInTheSlotAndTheOwnComesBackWithBothCountsUnchanged) {
  CountingHost own;
  CountingHost lent;
  lent.refs = 1;  // the caller's reference
  ProbeQsa* object = new ProbeQsa(&own);
  ASSERT_EQ(object->m_pCallback, &own);
  ASSERT_EQ(own.refs, 1) << "the slot's reference";
  {
    CComAttach attach(*object, &lent);
    EXPECT_EQ(object->m_pCallback, &lent);
    EXPECT_EQ(own.refs, 1) << "the helper's reference stands for the slot's";
    EXPECT_EQ(lent.refs, 1) << "no reference is added to the lent pointer";
  }
  EXPECT_EQ(object->m_pCallback, &own);
  EXPECT_EQ(own.refs, 1);
  EXPECT_EQ(lent.refs, 1);
  object->Release();
  EXPECT_EQ(own.refs, 0);
}

TEST_F(ComAttachTest, AnEmptySlotStaysEmptyAfterTheLoan) {
  for (const bool lendNull : {false, true}) {
    CountingHost lent;
    ProbeQsa* object = new ProbeQsa(nullptr);
    {
      CComAttach attach(*object, lendNull ? nullptr : &lent);
      EXPECT_EQ(object->m_pCallback, lendNull ? nullptr : &lent);
    }
    EXPECT_EQ(object->m_pCallback, nullptr);
    EXPECT_EQ(lent.refs, 0);
    object->Release();
  }
}

// A lent callback on the heap, gone with its last reference, that counts the marked lines it receives.
class HeapSink final : public IRkQsaCB_LogSink {
 public:
  explicit HeapSink(std::atomic<int>& received) : m_received(received) {}

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
    *object = iid == IID_IUnknown || iid == IID_IRkQsaCB_LogSink ? this : nullptr;
    if (*object == nullptr) return E_NOINTERFACE;
    AddRef();
    return S_OK;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return static_cast<ULONG>(++m_refs); }
  ULONG STDMETHODCALLTYPE Release() override {
    const LONG left = --m_refs;
    if (left == 0) delete this;
    return static_cast<ULONG>(left);
  }
  HRESULT STDMETHODCALLTYPE QSA_GetLogLevel(DWORD* level) override {
    *level = 3;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE QSA_WriteLog(const WCHAR* text) override {
    if (std::u16string(text).find(kMarker) != std::u16string::npos) ++m_received;
    return S_OK;
  }

 private:
  std::atomic<int>& m_received;
  std::atomic<LONG> m_refs{1};
};

TEST_F(ComAttachTest, LoansWhileAnotherThreadLogsLoseNoLineAndUseNoReleasedCallback) {
  SinkHost own(3);
  ProbeQsa* object = new ProbeQsa(&own);
  std::atomic<int> lentReceived{0};
  std::atomic<bool> written{false};
  constexpr int kLines = 2000;
  std::thread writer([&written] {
    for (int n = 0; n < kLines; ++n) LogPrintf(g_pBasicLog, LOG_ERR, u"%s %d", kMarker, n);
    written = true;
  });
  int loans = 0;
  // At least one loan, and loans until every line is written.
  do {
    auto* lent = new HeapSink(lentReceived);
    {
      CComAttach attach(*object, lent);
    }
    lent->Release();
    ++loans;
  } while (!written.load());
  writer.join();
  LogPrintf(g_pBasicLog, LOG_ERR, u"loans over");
  const std::vector<std::u16string> lines = own.WaitFor(u"loans over");
  int ownReceived = 0;
  for (const std::u16string& line : lines) ownReceived += line.find(kMarker) != std::u16string::npos ? 1 : 0;
  EXPECT_EQ(ownReceived + lentReceived.load(), kLines) << "after " << loans << " loans";
  EXPECT_EQ(object->m_pCallback, &own);
  object->Release();
}

}  // namespace
