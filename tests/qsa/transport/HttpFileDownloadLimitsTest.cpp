// The limits of a download: an answer without Content-Length stops at its cap, a sized one of any length goes
// through, and a server that trickles its bytes is left once the speed over the period falls below the limit; the
// partial file it leaves is continued by the next call. The platform clock moves only in step with the bytes the
// download has stored.
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <condition_variable>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "platform/kernel/Clock.h"
#include "qsa/transport/DownloadLimits.h"
#include "qsa/transport/HttpFileDownloadTestSupport.h"

namespace {

using downloadtest::DownloadTest;
using downloadtest::MakeBody;
using downloadtest::ServedFile;

constexpr int kCapKb = 64;
constexpr size_t kCapBytes = kCapKb * 1024;

enum class Shape { kSized, kChunked, kEndless };

struct CapRow {
  const char* label;
  Shape shape;
  size_t size;
  HRESULT result;
};

const CapRow kCapRows[] = {
    {"UnsizedWithinTheCap", Shape::kChunked, kCapBytes, S_OK},
    {"UnsizedOneByteBeyondTheCap", Shape::kChunked, kCapBytes + 1, QSA_E_NOT_CONNECTED},
    {"UnsizedWithoutEnd", Shape::kEndless, 0, QSA_E_NOT_CONNECTED},
    {"SizedFarBeyondTheCap", Shape::kSized, kCapBytes * 5, S_OK},
};

class HttpFileDownloadCap : public DownloadTest, public ::testing::WithParamInterface<CapRow> {
 protected:
  static constexpr char kEndlessByte = 'e';

  // An answer without Content-Length that goes on as long as the client reads.
  void ServeEndless(const std::string& path) {
    m_server.Get(downloadtest::RegexOf(path), [](const httplib::Request&, httplib::Response& response) {
      response.set_chunked_content_provider("application/octet-stream", [](size_t, httplib::DataSink& sink) {
        const std::string chunk(16 * 1024, kEndlessByte);
        return sink.write(chunk.data(), chunk.size());
      });
    });
  }
};

TEST_P(HttpFileDownloadCap, AnswerWithoutLengthStopsAtTheCap) {
  const CapRow& row = GetParam();
  SetInternetSetting(kMaxUnsizedDownloadKey, kCapKb);
  std::unique_ptr<ServedFile> served;
  if (row.shape == Shape::kEndless) {
    ServeEndless("/cap.bin");
  } else {
    served = std::make_unique<ServedFile>(m_server, "/cap.bin", MakeBody(row.size));
    served->SetUnsized(row.shape == Shape::kChunked);
  }
  CRkHttpFile file;
  EXPECT_EQ(file.Download(Url("/cap.bin"), kFolder, FALSE, nullptr, 0), row.result);
  const std::string local = ReadLocal("cap.bin");
  if (SUCCEEDED(row.result)) {
    EXPECT_TRUE(local == served->Body());
    EXPECT_EQ(file.GetTransferStatus().m_percent, 100u);
    return;
  }
  EXPECT_LE(local.size(), kCapBytes);
  const std::string sent = served ? served->Body() : std::string(local.size(), kEndlessByte);
  EXPECT_TRUE(local == sent.substr(0, local.size()));
}

INSTANTIATE_TEST_SUITE_P(Rows, HttpFileDownloadCap, ::testing::ValuesIn(kCapRows),
                         [](const ::testing::TestParamInfo<CapRow>& info) { return info.param.label; });

// A file whose download answer comes one byte at a time, each byte once the test grants it. The status query
// (HTTP/1.0) and every request once trickling is off get the file at once, ranges cut by the server library. What
// the server's threads use is shared with them, so that a provider still running at the end finds it alive.
class TrickledFile {
 public:
  TrickledFile(testsupport::HttpTestServer& server, const std::string& path, std::string body)
      : m_state(std::make_shared<State>(std::move(body))) {
    server.Get(downloadtest::RegexOf(path), [state = m_state](const httplib::Request& request,
                                                              httplib::Response& response) {
      Answer(state, request, response);
    });
  }
  ~TrickledFile() { Stop(); }

  const std::string& Body() const { return m_state->body; }
  void SetTrickling(bool trickling) {
    std::lock_guard<std::mutex> guard(m_state->lock);
    m_state->trickling = trickling;
  }
  void GrantByte() {
    std::lock_guard<std::mutex> guard(m_state->lock);
    ++m_state->granted;
    m_state->changed.notify_all();
  }
  // Lets a provider that still waits for its turn end.
  void Stop() {
    std::lock_guard<std::mutex> guard(m_state->lock);
    m_state->stopping = true;
    m_state->changed.notify_all();
  }
  static constexpr const char* kETag = "\"t1\"";

 private:
  struct State {
    explicit State(std::string bytes) : body(std::move(bytes)) {}
    const std::string body;
    // Guards trickling, granted and stopping, shared by the server's threads and the test.
    std::mutex lock;
    std::condition_variable changed;
    bool trickling = true;
    // The first byte goes without waiting.
    size_t granted = 1;
    bool stopping = false;
  };

  static void Answer(const std::shared_ptr<State>& state, const httplib::Request& request,
                     httplib::Response& response) {
    response.set_header("ETag", kETag);
    bool trickle = false;
    {
      std::lock_guard<std::mutex> guard(state->lock);
      trickle = state->trickling && request.version != "HTTP/1.0";
    }
    if (!trickle) return response.set_content(state->body, "application/octet-stream");
    response.set_content_provider(state->body.size(), "application/octet-stream",
                                  [state](size_t offset, size_t, httplib::DataSink& sink) {
                                    return Send(*state, offset, sink);
                                  });
  }

  static bool Send(State& state, size_t offset, httplib::DataSink& sink) {
    {
      std::unique_lock<std::mutex> guard(state.lock);
      state.changed.wait(guard, [&] { return state.stopping || state.granted > offset; });
      if (state.stopping) return false;
    }
    return sink.write(state.body.data() + offset, 1);
  }

  std::shared_ptr<State> m_state;
};

// Waits, without polling, until a file of a folder holds a number of bytes (inotify on the folder) or until the
// watch is ended.
class FileGrowthWatch {
 public:
  explicit FileGrowthWatch(const std::string& folder)
      : m_notify(inotify_init1(IN_CLOEXEC)), m_ended(eventfd(0, EFD_CLOEXEC)) {
    std::filesystem::create_directories(folder);
    inotify_add_watch(m_notify, folder.c_str(), IN_MODIFY | IN_CREATE);
  }
  ~FileGrowthWatch() {
    close(m_notify);
    close(m_ended);
  }
  FileGrowthWatch(const FileGrowthWatch&) = delete;
  FileGrowthWatch& operator=(const FileGrowthWatch&) = delete;

  // TRUE once the file holds at least size bytes; FALSE when the watch was ended before.
  bool WaitForSize(const std::string& path, size_t size) {
    for (;;) {
      std::error_code error;
      const auto now = std::filesystem::file_size(path, error);
      if (!error && now >= size) return true;
      pollfd waits[] = {{m_notify, POLLIN, 0}, {m_ended, POLLIN, 0}};
      if (poll(waits, 2, -1) < 0 || (waits[1].revents & POLLIN) != 0) return false;
      char events[4096];
      if (read(m_notify, events, sizeof events) < 0) return false;
    }
  }
  void End() {
    const uint64_t one = 1;
    EXPECT_EQ(write(m_ended, &one, sizeof one), static_cast<ssize_t>(sizeof one));
  }

 private:
  int m_notify;
  int m_ended;
};

SYSTEMTIME Noon() {
  SYSTEMTIME time = {};
  time.wYear = 2024;
  time.wMonth = 5;
  time.wDay = 14;
  time.wHour = 12;
  return time;
}

constexpr int kLowSpeedLimit = 1;
constexpr int kLowSpeedTime = 10;
constexpr size_t kTrickledBytes = 40;

class HttpFileDownloadLowSpeed : public DownloadTest {
 protected:
  HttpFileDownloadLowSpeed() : m_trickled(m_server, "/slow.bin", MakeBody(kTrickledBytes)) {}
  void SetUp() override {
    SetInternetSetting(kLowSpeedLimitKey, kLowSpeedLimit);
    SetInternetSetting(kLowSpeedTimeKey, kLowSpeedTime);
  }
  HRESULT Download() { return m_file.Download(Url("/slow.bin"), kFolder, FALSE, nullptr, 0); }

  // Downloads on a thread of its own while the test lets one byte go each time the file has taken all bytes sent
  // before it, moving the clock on by a step first.
  HRESULT TrickledDownload(ULONGLONG stepMs) {
    FileGrowthWatch watch(LinuxPath(""));
    HRESULT result = E_FAIL;
    std::thread downloading([&] {
      result = Download();
      watch.End();
    });
    for (size_t stored = 1; watch.WaitForSize(LinuxPath("slow.bin"), stored); ++stored) {
      m_clock.Advance(stepMs);
      m_trickled.GrantByte();
    }
    downloading.join();
    return result;
  }

  platform::TestClock m_clock{Noon(), 1000};
  TrickledFile m_trickled;
  CRkHttpFile m_file;
};

TEST_F(HttpFileDownloadLowSpeed, ServerKeepingThePaceIsFollowedToTheEnd) {
  // Two bytes a second against a limit of one.
  ASSERT_EQ(TrickledDownload(500), S_OK);
  EXPECT_EQ(ReadLocal("slow.bin"), m_trickled.Body());
  EXPECT_FALSE(HasRecord("slow.bin"));
}

TEST_F(HttpFileDownloadLowSpeed, TrickleBelowTheLimitStopsAndTheNextCallResumes) {
  // One byte every two seconds, half the limit: the byte judged when the period is over ends the download. The clock
  // may already have moved on for the next byte when the last one stored is judged.
  constexpr ULONGLONG kStepMs = 2000;
  constexpr size_t kStepsInPeriod = kLowSpeedTime * 1000 / kStepMs;
  ASSERT_EQ(TrickledDownload(kStepMs), QSA_E_NOT_CONNECTED);
  const std::string partial = ReadLocal("slow.bin");
  EXPECT_GE(partial.size(), kStepsInPeriod);
  EXPECT_LE(partial.size(), kStepsInPeriod + 1);
  EXPECT_EQ(partial, m_trickled.Body().substr(0, partial.size()));
  EXPECT_TRUE(HasRecord("slow.bin"));

  m_trickled.SetTrickling(false);
  ASSERT_EQ(Download(), S_OK);
  EXPECT_EQ(ReadLocal("slow.bin"), m_trickled.Body());
  EXPECT_FALSE(HasRecord("slow.bin"));
  EXPECT_EQ(m_server.LastRequest().Header("Range"), "bytes=" + std::to_string(partial.size()) + "-");
}

}  // namespace
