#include "qsa/transport/RkHttpFile.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "platform/kernel/Clock.h"
#include "qsa/base/UserAgent.h"
#include "platform/types/LastError.h"
#include "platform/types/WideString.h"
#include "qsa/transport/HttpFileTestSupport.h"

namespace {

std::u16string Text(const CString& text) { return std::u16string(text.GetString(), text.GetLength()); }

// One progress call as an owner received it.
struct ProgressCall {
  std::string slot;
  CRkHttpFile* source;
  int percent;
  int max;
  const TTransferStatus* status;
};

// An owner that answers IRkNotifyStatus, IRkNotifyStatusEx too when asked to, or neither, and records every call.
class RecordingOwner : public IRkNotifyStatus, public IRkNotifyStatusEx {
 public:
  enum class Answers { kNone, kPlain, kExtended };
  explicit RecordingOwner(Answers answers) : m_answers(answers) {}
  IUnknown* Unknown() { return static_cast<IRkNotifyStatus*>(this); }

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
    *object = nullptr;
    if (IsEqualIID(iid, IID_IUnknown)) {
      *object = static_cast<IRkNotifyStatus*>(this);
    } else if (IsEqualIID(iid, IID_IRkNotifyStatus) && m_answers != Answers::kNone) {
      *object = static_cast<IRkNotifyStatus*>(this);
    } else if (IsEqualIID(iid, IID_IRkNotifyStatusEx) && m_answers == Answers::kExtended) {
      *object = static_cast<IRkNotifyStatusEx*>(this);
    } else {
      return E_NOINTERFACE;
    }
    AddRef();
    return S_OK;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return static_cast<ULONG>(++m_refs); }
  ULONG STDMETHODCALLTYPE Release() override { return static_cast<ULONG>(--m_refs); }
  HRESULT STDMETHODCALLTYPE OnDownloadProgress(CRkHttpFile* source, BYTE percent, BYTE max) override {
    m_calls.push_back({"download", source, percent, max, nullptr});
    return m_result;
  }
  HRESULT STDMETHODCALLTYPE OnUploadProgress(CRkHttpFile* source, BYTE percent, BYTE max) override {
    m_calls.push_back({"upload", source, percent, max, nullptr});
    return m_result;
  }
  HRESULT STDMETHODCALLTYPE OnTransferStatus(CRkHttpFile* source, BYTE percent, BYTE max,
                                             TTransferStatus* status) override {
    m_calls.push_back({"status", source, percent, max, status});
    return m_result;
  }

  Answers m_answers;
  int m_refs = 1;
  HRESULT m_result = S_OK;
  std::vector<ProgressCall> m_calls;
};

std::vector<int> Percents(const std::vector<ProgressCall>& calls) {
  std::vector<int> percents;
  for (const ProgressCall& call : calls) percents.push_back(call.percent);
  return percents;
}

TEST(RkHttpFileResults, NotConnectedIsTheNetworkNotPresentErrorOfTheInternetFacility) {
  EXPECT_TRUE(FAILED(QSA_E_NOT_CONNECTED));
  EXPECT_EQ(HRESULT_FACILITY(QSA_E_NOT_CONNECTED), 12);
  EXPECT_EQ(HRESULT_CODE(QSA_E_NOT_CONNECTED), 1222);
  EXPECT_EQ(HRESULT_FACILITY(QSA_E_INTERNET_BASE), 12);
  EXPECT_EQ(HRESULT_CODE(QSA_E_INTERNET_BASE), 0);
}

TEST(RkHttpFileObject, ConstructionSetsAgentBoundaryMandantAndSource) {
  CRkHttpFile file;
  EXPECT_EQ(file.GetTransferStatus().m_pSource, &file);
  EXPECT_EQ(Text(file.GetUserAgent()), Text(GetUserAgent()));
  EXPECT_EQ(file.GetBoundary().GetLength(), 35);
  EXPECT_EQ(Text(file.GetMandant()), u"orvek");
  EXPECT_TRUE(file.GetService().IsEmpty());
  EXPECT_EQ(file.GetUploadStartOffset(), 0);
  EXPECT_EQ(file.GetOwnerSink(), nullptr);
  CRkHttpFile other;
  EXPECT_NE(Text(other.GetBoundary()), Text(file.GetBoundary()));
}

TEST(RkHttpFileObject, QueryInterfaceGivesItselfForItsInterfacesOnly) {
  CRkHttpFile file;
  void* object = nullptr;
  ASSERT_EQ(file.QueryInterface(IID_IUnknown, &object), S_OK);
  EXPECT_EQ(object, static_cast<IRkNotifyStatus*>(&file));
  ASSERT_EQ(file.QueryInterface(IID_IRkNotifyStatus, &object), S_OK);
  EXPECT_EQ(object, static_cast<IRkNotifyStatus*>(&file));
  EXPECT_EQ(file.Release(), 2u);
  EXPECT_EQ(file.Release(), 1u);
  object = &file;
  EXPECT_EQ(file.QueryInterface(IID_IRkNotifyStatusEx, &object), E_NOINTERFACE);
  EXPECT_EQ(object, nullptr);
  EXPECT_EQ(file.QueryInterface(IID_IUnknown, nullptr), E_NOINTERFACE);
  EXPECT_EQ(file.AddRef(), 2u);
  EXPECT_EQ(file.Release(), 1u);
}

TEST(RkHttpFileObject, LastReleaseDeletesTheObject) {
  const INT_PTR before = CRkHttpFile::GetInstanceCount();
  auto* file = new CRkHttpFile();
  EXPECT_EQ(CRkHttpFile::GetInstanceCount(), before + 1);
  EXPECT_EQ(file->AddRef(), 2u);
  EXPECT_EQ(file->Release(), 1u);
  EXPECT_EQ(file->Release(), 0u);
  EXPECT_EQ(CRkHttpFile::GetInstanceCount(), before);
}

TEST(RkHttpFileObject, OwnerConstructorTakesUrlTargetAndSinkAndReleasesIt) {
  RecordingOwner owner(RecordingOwner::Answers::kPlain);
  {
    CRkHttpFile file(owner.Unknown(), u"http://127.0.0.1/a", u"C:\\target\\");
    EXPECT_EQ(Text(file.GetTransferStatus().m_url), u"http://127.0.0.1/a");
    EXPECT_EQ(Text(file.GetTransferStatus().m_target), u"C:\\target\\");
    EXPECT_EQ(file.GetOwnerSink(), static_cast<IRkNotifyStatus*>(&owner));
    EXPECT_EQ(owner.m_refs, 2);
  }
  EXPECT_EQ(owner.m_refs, 1);
  CRkHttpFile orphan(nullptr, u"u", u"t");
  EXPECT_EQ(orphan.GetOwnerSink(), nullptr);
}

TEST(RkHttpFileObject, SetUserAgentTakesOnlyNonEmptyText) {
  const CString saved = GetUserAgent();
  CRkHttpFile file;
  file.SetUserAgent(CString());
  EXPECT_EQ(Text(file.GetUserAgent()), Text(saved));
  file.SetUserAgent(u"Tester/2");
  EXPECT_EQ(Text(file.GetUserAgent()), u"Tester/2");
  EXPECT_EQ(Text(GetUserAgent()), u"Tester/2");
  SetUrlMonUserAgent(saved);
}

TEST(RkHttpFileObject, HeaderLinesWithLineBreaksAreRefused) {
  CRkHttpFile file;
  EXPECT_EQ(file.AddHeaderLine(u"X-Test: 1"), S_OK);
  EXPECT_EQ(file.AddHeaderLine(u"X-Test: 1\r\nX-Evil: 2"), E_INVALIDARG);
  EXPECT_EQ(file.AddHeaderLine(u"X-Test: 1\nX-Evil: 2"), E_INVALIDARG);
  EXPECT_EQ(file.AddHeaderLine(u"\r\nX-Evil: 2"), E_INVALIDARG);
  EXPECT_EQ(file.AddHeaderLine(u"no header"), E_INVALIDARG);
  ASSERT_EQ(file.GetHeaderLines().GetSize(), 1);
  EXPECT_EQ(Text(file.GetHeaderLines()[0]), u"X-Test: 1");
}

// The host lists belong to the process; each test starts with no live object.
class HostLists : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(CRkHttpFile::GetInstanceCount(), 0); }
};

TEST_F(HostLists, EmptiedWhenTheLastObjectGoes) {
  auto* first = new CRkHttpFile();
  auto* second = new CRkHttpFile();
  AddReachedServer(u"probe.example");
  AddVerifiedHttpsHost(u"secure.example");
  first->Release();
  EXPECT_TRUE(IsReachedServer(u"PROBE.example"));
  EXPECT_TRUE(IsVerifiedHttpsHost(u"secure.example"));
  second->Release();
  EXPECT_FALSE(IsReachedServer(u"probe.example"));
  EXPECT_FALSE(IsVerifiedHttpsHost(u"secure.example"));
}

TEST_F(HostLists, ManyThreadsComeGoProbeAndVerify) {
  constexpr int kThreads = 8;
  constexpr int kRounds = 200;
  CRkHttpFile keeper;
  std::atomic<int> missing{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([t, &missing] {
      CString server;
      server.Format(u"server%d.example", t);
      for (int round = 0; round < kRounds; ++round) {
        CRkHttpFile file;
        AddReachedServer(server);
        AddVerifiedHttpsHost(server);
        if (!IsReachedServer(server) || !IsVerifiedHttpsHost(server)) ++missing;
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(missing.load(), 0);
  EXPECT_EQ(CRkHttpFile::GetInstanceCount(), 1);
  EXPECT_TRUE(IsReachedServer(u"server7.example"));
}

TEST(RkHttpFileProgress, OwnerWithoutSinkGetsNothingAndSlotsAnswerOk) {
  RecordingOwner owner(RecordingOwner::Answers::kNone);
  CRkHttpFile file(owner.Unknown(), u"u", u"t");
  file.GetTransferStatus().m_percent = 50;
  EXPECT_EQ(file.OnDownloadProgress(&file, 50, 100), S_OK);
  EXPECT_EQ(file.OnUploadProgress(&file, 50, 100), S_OK);
  EXPECT_TRUE(owner.m_calls.empty());
}

TEST(RkHttpFileProgress, ZeroPercentIsNeverReported) {
  RecordingOwner owner(RecordingOwner::Answers::kPlain);
  owner.m_result = E_ABORT;
  CRkHttpFile file(owner.Unknown(), u"u", u"t");
  EXPECT_EQ(file.OnDownloadProgress(&file, 30, 100), S_OK);
  EXPECT_TRUE(owner.m_calls.empty());
}

TEST(RkHttpFileProgress, PlainSinkGetsItsSlotWithTheRecordsPercent) {
  RecordingOwner owner(RecordingOwner::Answers::kPlain);
  CRkHttpFile file(owner.Unknown(), u"u", u"t");
  file.GetTransferStatus().m_percent = 42;
  EXPECT_EQ(file.OnDownloadProgress(nullptr, 7, 9), S_OK);
  EXPECT_EQ(file.OnUploadProgress(nullptr, 7, 9), S_OK);
  ASSERT_EQ(owner.m_calls.size(), 2u);
  EXPECT_EQ(owner.m_calls[0].slot, "download");
  EXPECT_EQ(owner.m_calls[1].slot, "upload");
  for (const ProgressCall& call : owner.m_calls) {
    EXPECT_EQ(call.source, &file);
    EXPECT_EQ(call.percent, 42);
    EXPECT_EQ(call.max, 100);
  }
}

TEST(RkHttpFileProgress, ExtendedSinkGetsTransferStatusForBothDirections) {
  RecordingOwner owner(RecordingOwner::Answers::kExtended);
  CRkHttpFile file(owner.Unknown(), u"u", u"t");
  file.GetTransferStatus().m_percent = 10;
  file.OnDownloadProgress(&file, 10, 100);
  file.OnUploadProgress(&file, 10, 100);
  ASSERT_EQ(owner.m_calls.size(), 2u);
  for (const ProgressCall& call : owner.m_calls) {
    EXPECT_EQ(call.slot, "status");
    EXPECT_EQ(call.status, &file.GetTransferStatus());
  }
  EXPECT_EQ(owner.m_refs, 2);
}

SYSTEMTIME Morning() {
  SYSTEMTIME time = {};
  time.wYear = 2026;
  time.wMonth = 5;
  time.wDay = 2;
  time.wHour = 9;
  return time;
}

// Transfers of 1000 bytes in chunks on the test clock; the statistics' interval is the default 250 ms.
class ProgressTick : public ::testing::Test {
 protected:
  ProgressTick() : m_clock(Morning(), 10000), m_file(m_owner.Unknown(), u"u", u"t") {}

  void StartTransfer(INT64 total) {
    m_file.GetTransferStatus().Reset();
    m_file.GetTransferStatus().m_bytesTotal = total;
    m_statistics.Start(total);
    m_statistics.SetStart(GetCurrentTime64());
  }

  platform::TestClock m_clock;
  RecordingOwner m_owner{RecordingOwner::Answers::kExtended};
  CRkHttpFile m_file;
  CRkNetworkStatistics m_statistics;
};

TEST_F(ProgressTick, UnknownSizeCountsBytesButReportsNothing) {
  StartTransfer(0);
  for (int chunk = 0; chunk < 4; ++chunk) {
    m_clock.Advance(1000);
    EXPECT_EQ(m_file.OnChunkTransferred(m_statistics, 100, FALSE), S_OK);
  }
  EXPECT_EQ(m_file.GetTransferStatus().m_bytesDone, 400);
  EXPECT_EQ(m_file.GetTransferStatus().m_percent, 0u);
  EXPECT_TRUE(m_owner.m_calls.empty());
}

TEST_F(ProgressTick, ReportsOncePerIntervalInOrderAndAlwaysAtTheEnd) {
  StartTransfer(1000);
  const ULONGLONG steps[] = {100, 100, 100, 300, 100, 100, 0};
  for (ULONGLONG step : steps) {
    m_clock.Advance(step);
    ASSERT_EQ(m_file.OnChunkTransferred(m_statistics, step == 0 ? 400 : 100, FALSE), S_OK);
  }
  EXPECT_EQ(Percents(m_owner.m_calls), (std::vector<int>{30, 40, 100}));
  EXPECT_EQ(m_file.GetTransferStatus().m_bytesDone, 1000);
  for (const ProgressCall& call : m_owner.m_calls) EXPECT_EQ(call.slot, "status");
}

TEST_F(ProgressTick, TinyFirstChunkAfterTheIntervalIsNotReportedAtZero) {
  StartTransfer(100000);
  m_clock.Advance(1000);
  EXPECT_EQ(m_file.OnChunkTransferred(m_statistics, 10, TRUE), S_OK);
  EXPECT_TRUE(m_owner.m_calls.empty());
  m_clock.Advance(1000);
  EXPECT_EQ(m_file.OnChunkTransferred(m_statistics, 1990, TRUE), S_OK);
  ASSERT_EQ(m_owner.m_calls.size(), 1u);
  EXPECT_EQ(m_owner.m_calls[0].percent, 2);
}

TEST_F(ProgressTick, RateAndRemainingTimeTextsFollowTheClock) {
  StartTransfer(1000);
  m_clock.Advance(2000);
  m_file.OnChunkTransferred(m_statistics, 200, FALSE);
  EXPECT_EQ(Text(m_file.GetTransferStatus().m_remainingTime), u"00:00:08");
  EXPECT_EQ(Text(m_file.GetTransferStatus().m_rate), u"100/s");
}

TEST_F(ProgressTick, IntervalCountsAcrossTheTickCounterWrap) {
  m_clock.SetTickCount(0xFFFFFF00ULL);
  StartTransfer(1000);
  m_clock.Advance(0x200);
  EXPECT_EQ(m_file.OnChunkTransferred(m_statistics, 100, FALSE), S_OK);
  EXPECT_EQ(Percents(m_owner.m_calls), (std::vector<int>{10}));
  EXPECT_EQ(m_statistics.GetTickCount(), 0x100u);
}

TEST_F(ProgressTick, FailureOfTheSinkIsReturned) {
  m_owner.m_result = E_ABORT;
  StartTransfer(1000);
  m_clock.Advance(300);
  EXPECT_EQ(m_file.OnChunkTransferred(m_statistics, 100, FALSE), E_ABORT);
}

TEST(RkHttpFileLog, LongTextsAreRedactedBeforeTheyAreLogged) {
  httpfiletest::CapturedLog log;
  CRkHttpFile::LogLongText(u"request.cpp", 12, u"GET / HTTP/1.1\nAuthorization: Basic c2VjcmV0\n");
  const std::u16string text = log.TakeText();
  EXPECT_NE(text.find(u"LOG_WRITE[File: request.cpp, Line: 12]"), std::u16string::npos) << Utf16ToUtf8(text);
  EXPECT_NE(text.find(u"GET / HTTP/1.1"), std::u16string::npos);
  EXPECT_EQ(text.find(u"c2VjcmV0"), std::u16string::npos) << Utf16ToUtf8(text);
}

TEST(RkHttpFileLog, ErrorEntryCarriesTheLastErrorsText) {
  httpfiletest::CapturedLog log;
  SetLastError(12029);
  CRkHttpFile::LogLastError(u"request.cpp", 34);
  EXPECT_EQ(GetLastError(), 12029u);
  const std::u16string text = log.TakeText();
  EXPECT_NE(text.find(u"LOG_WRITE_ERROR_2[File: request.cpp, Line: 34]"), std::u16string::npos) << Utf16ToUtf8(text);
  EXPECT_GT(text.size(), 50u);
}

}  // namespace
