// The limits of a download: an answer without Content-Length stops at its cap, a sized one of any length goes
// through, and a server that trickles its bytes is left once the speed over the period falls below the limit; the
// partial file it leaves is continued by the next call. The platform clock moves only in step with the bytes sent.
#include <gtest/gtest.h>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>

#include "platform/system/Clock.h"
#include "platform/ui/MessagePost.h"
#include "platform/ui/Window.h"
#include "platform/ui/WindowClass.h"
#include "platform/ui/WindowLong.h"
#include "platform/ui/WindowMessages.h"
#include "platform/ui/WindowProcedure.h"
#include "platform/ui/WindowStyles.h"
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

constexpr UINT kByteSent = WM_APP + 11;

// A file whose download answer comes one byte at a time: after each byte the server posts kByteSent to a window of
// the downloading thread, which the download dispatches only while it waits for the network; there the clock moves
// on by one step and the server may send the next byte. The status query (HTTP/1.0) and every request once
// trickling is off get the file at once, ranges cut by the server library.
class TrickledFile {
 public:
  TrickledFile(testsupport::HttpTestServer& server, const std::string& path, std::string body)
      : m_body(std::move(body)) {
    server.Get(downloadtest::RegexOf(path),
               [this](const httplib::Request& request, httplib::Response& response) { Answer(request, response); });
  }
  ~TrickledFile() { Stop(); }

  const std::string& Body() const { return m_body; }
  void Attach(HWND window, platform::TestClock* clock, ULONGLONG stepMs) {
    m_window = window;
    m_clock = clock;
    m_stepMs = stepMs;
  }
  void SetTrickling(bool trickling) {
    std::lock_guard<std::mutex> guard(m_lock);
    m_trickling = trickling;
  }
  // On the downloading thread: the clock moves on and the next byte may go.
  void OnByteSent() {
    m_clock->Advance(m_stepMs);
    std::lock_guard<std::mutex> guard(m_lock);
    ++m_granted;
    m_changed.notify_all();
  }
  // Lets a provider that still waits for its turn end, before the server is stopped.
  void Stop() {
    std::lock_guard<std::mutex> guard(m_lock);
    m_stopping = true;
    m_changed.notify_all();
  }
  static constexpr const char* kETag = "\"t1\"";

 private:
  void Answer(const httplib::Request& request, httplib::Response& response) {
    response.set_header("ETag", kETag);
    bool trickle = false;
    {
      std::lock_guard<std::mutex> guard(m_lock);
      trickle = m_trickling && request.version != "HTTP/1.0";
    }
    if (!trickle) return response.set_content(m_body, "application/octet-stream");
    response.set_content_provider(m_body.size(), "application/octet-stream",
                                  [this](size_t offset, size_t, httplib::DataSink& sink) { return Send(offset, sink); });
  }

  bool Send(size_t offset, httplib::DataSink& sink) {
    {
      std::unique_lock<std::mutex> guard(m_lock);
      m_changed.wait(guard, [&] { return m_stopping || m_granted > offset; });
      if (m_stopping) return false;
    }
    if (!sink.write(m_body.data() + offset, 1)) return false;
    PostMessageW(m_window, kByteSent, 0, 0);
    return true;
  }

  const std::string m_body;
  HWND m_window = nullptr;
  platform::TestClock* m_clock = nullptr;
  ULONGLONG m_stepMs = 0;
  // Guards m_trickling, m_granted and m_stopping, shared by the server's threads and the downloading thread.
  std::mutex m_lock;
  std::condition_variable m_changed;
  bool m_trickling = true;
  size_t m_granted = 1;
  bool m_stopping = false;
};

LRESULT CALLBACK TrickleProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == kByteSent) {
    reinterpret_cast<TrickledFile*>(GetWindowLongPtrW(window, GWLP_USERDATA))->OnByteSent();
    return 0;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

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
// Long enough that bytes the server got ahead with while the download read the head never carry it to the end.
constexpr size_t kTrickledBytes = 200;

class HttpFileDownloadLowSpeed : public DownloadTest {
 protected:
  HttpFileDownloadLowSpeed() : m_trickled(m_server, "/slow.bin", MakeBody(kTrickledBytes)) {
    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = TrickleProcedure;
    windowClass.lpszClassName = u"OrvekTrickleTest";
    RegisterClassW(&windowClass);
    m_window = CreateWindowExW(0, u"OrvekTrickleTest", u"", WS_OVERLAPPEDWINDOW, 0, 0, 10, 10, nullptr, nullptr,
                               nullptr, nullptr);
    SetWindowLongPtrW(m_window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&m_trickled));
  }
  ~HttpFileDownloadLowSpeed() override {
    m_trickled.Stop();
    DestroyWindow(m_window);
  }
  void SetUp() override {
    ASSERT_NE(m_window, nullptr);
    SetInternetSetting(kLowSpeedLimitKey, kLowSpeedLimit);
    SetInternetSetting(kLowSpeedTimeKey, kLowSpeedTime);
  }
  HRESULT Download() { return m_file.Download(Url("/slow.bin"), kFolder, FALSE, nullptr, 0); }

  platform::TestClock m_clock{Noon(), 1000};
  TrickledFile m_trickled;
  HWND m_window = nullptr;
  CRkHttpFile m_file;
};

TEST_F(HttpFileDownloadLowSpeed, ServerKeepingThePaceIsFollowedToTheEnd) {
  // Two bytes a second against a limit of one.
  m_trickled.Attach(m_window, &m_clock, 500);
  ASSERT_EQ(Download(), S_OK);
  EXPECT_EQ(ReadLocal("slow.bin"), m_trickled.Body());
  EXPECT_FALSE(HasRecord("slow.bin"));
}

TEST_F(HttpFileDownloadLowSpeed, TrickleBelowTheLimitStopsAndTheNextCallResumes) {
  // One byte every two seconds: half the limit.
  m_trickled.Attach(m_window, &m_clock, 2000);
  ASSERT_EQ(Download(), QSA_E_NOT_CONNECTED);
  const std::string partial = ReadLocal("slow.bin");
  ASSERT_GT(partial.size(), 0u);
  ASSERT_LT(partial.size(), kTrickledBytes);
  EXPECT_EQ(partial, m_trickled.Body().substr(0, partial.size()));
  EXPECT_TRUE(HasRecord("slow.bin"));

  m_trickled.SetTrickling(false);
  ASSERT_EQ(Download(), S_OK);
  EXPECT_EQ(ReadLocal("slow.bin"), m_trickled.Body());
  EXPECT_FALSE(HasRecord("slow.bin"));
  EXPECT_EQ(m_server.LastRequest().Header("Range"), "bytes=" + std::to_string(partial.size()) + "-");
}

}  // namespace
