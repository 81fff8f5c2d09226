// Shared fixtures of the download tests: a served file with its version validator whose answers to byte ranges a
// test chooses, an application with the settings store below a temporary ORVEK_ROOT, and the local files of drive
// C: read back as bytes.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>

#include "qsa/base/SettingsTestSupport.h"
#include "qsa/transport/DownloadResumeRecord.h"
#include "qsa/transport/RkHttpFile.h"
#include "support/HttpTestServer.h"
#include "support/TempRoot.h"

namespace downloadtest {

inline std::u16string Text(const CString& text) { return std::u16string(text.GetString(), text.GetLength()); }

// Bytes of every value, in an order that shows a shifted or repeated run.
inline std::string MakeBody(size_t size) {
  std::string body(size, '\0');
  for (size_t i = 0; i < size; ++i) body[i] = static_cast<char>((i * 7 + i / 251) & 0xFF);
  return body;
}

// How the served file answers a request with a Range header.
enum class RangeAnswer {
  // 206 with the range cut from the file, when If-Range (if sent) names the current version; else 200.
  kHonour,
  // 200 with the whole file.
  kIgnore,
  // 206 whose Content-Range starts at 0 whatever was asked.
  kWrongStart,
  // 416 Range Not Satisfiable.
  kUnsatisfiable,
};

// The route pattern that matches exactly the path.
inline std::string RegexOf(const std::string& path) {
  std::string pattern;
  for (char ch : path) {
    if (std::string("\\^$.|?*+()[]{}").find(ch) != std::string::npos) pattern += '\\';
    pattern += ch;
  }
  return pattern;
}

// A file served at one path of a test server with an ETag and a Last-Modified date.
class ServedFile {
 public:
  ServedFile(testsupport::HttpTestServer& server, const std::string& path, std::string body)
      : m_body(std::move(body)) {
    server.Get(RegexOf(path), [this](const httplib::Request& request, httplib::Response& response) {
      Answer(request, response);
    });
  }

  const std::string& Body() const { return m_body; }
  void SetRangeAnswer(RangeAnswer answer) { m_rangeAnswer = answer; }
  // The whole answers stop after this many bytes, as a server whose connection drops; 0 for never.
  void DropAfter(size_t bytes) { m_dropAfter = bytes; }
  // Answers without Content-Length (chunked).
  void SetUnsized(bool unsized) { m_unsized = unsized; }
  void SetContentType(const std::string& type) { m_contentType = type; }
  static constexpr const char* kETag = "\"v1\"";
  static constexpr const char* kLastModified = "Tue, 15 Nov 1994 08:12:31 GMT";

 private:
  void Answer(const httplib::Request& request, httplib::Response& response) {
    response.set_header("ETag", kETag);
    response.set_header("Last-Modified", kLastModified);
    if (!request.has_header("Range")) return AnswerWhole(response);
    switch (m_rangeAnswer.load()) {
      case RangeAnswer::kHonour:
        if (request.has_header("If-Range") && request.get_header_value("If-Range") != kETag) {
          return AnswerChunked(response, 200, m_body);
        }
        // The server library cuts the range and sets 206 and Content-Range itself.
        return response.set_content(m_body, m_contentType);
      case RangeAnswer::kIgnore:
        return AnswerChunked(response, 200, m_body);
      case RangeAnswer::kWrongStart:
        response.set_header("Content-Range", "bytes 0-" + std::to_string(m_body.size() - 1) + "/" +
                                                 std::to_string(m_body.size()));
        return AnswerChunked(response, 206, m_body);
      case RangeAnswer::kUnsatisfiable:
        response.status = 416;
        response.set_header("Content-Range", "bytes */" + std::to_string(m_body.size()));
        return;
    }
  }

  void AnswerWhole(httplib::Response& response) {
    if (m_unsized) return AnswerChunked(response, 200, m_body);
    const size_t drop = m_dropAfter;
    if (drop == 0) return response.set_content(m_body, m_contentType);
    response.set_content_provider(m_body.size(), m_contentType,
                                  [this, drop](size_t offset, size_t, httplib::DataSink& sink) {
                                    if (offset >= drop) return false;
                                    sink.write(m_body.data() + offset, drop - offset);
                                    return true;
                                  });
  }

  // A chunked answer is never cut by the server library's own range handling.
  void AnswerChunked(httplib::Response& response, int status, const std::string& bytes) {
    response.status = status;
    response.set_chunked_content_provider(m_contentType, [bytes](size_t, httplib::DataSink& sink) {
      sink.write(bytes.data(), bytes.size());
      sink.done();
      return true;
    });
  }

  const std::string m_body;
  std::atomic<RangeAnswer> m_rangeAnswer{RangeAnswer::kHonour};
  std::atomic<size_t> m_dropAfter{0};
  std::atomic<bool> m_unsized{false};
  std::string m_contentType = "application/octet-stream";
};

class DownloadTest : public ::testing::Test {
 protected:
  // The folder downloads go to, as the component names it and as Linux does.
  static constexpr const WCHAR* kFolder = u"C:\\downloads\\";

  std::string LinuxPath(const std::string& relative) const { return m_root.DriveC() + "/downloads/" + relative; }
  std::string ReadLocal(const std::string& name) const {
    std::ifstream in(LinuxPath(name), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  bool Exists(const std::string& name) const { return std::filesystem::exists(LinuxPath(name)); }
  void WriteLocal(const std::string& name, const std::string& bytes) const {
    std::filesystem::create_directories(LinuxPath(""));
    std::ofstream(LinuxPath(name), std::ios::binary | std::ios::trunc) << bytes;
  }
  // The note a download of url would have left beside the file.
  void WriteRecord(const std::string& name, const std::u16string& url, const char* validator) const {
    std::filesystem::create_directories(LinuxPath(""));
    CDownloadResumeRecord record(CString(kFolder) + Utf8ToUtf16(name).c_str());
    ASSERT_TRUE(record.Save(CString(url), CString(Utf8ToUtf16(validator))));
  }
  bool HasRecord(const std::string& name) const { return Exists(name + ".orvek-partial"); }
  CString Url(const std::string& path) const { return CString(m_server.WideUrl(path)); }
  // The requests that carried the Range header.
  size_t RangedRequests() const {
    size_t count = 0;
    for (const testsupport::RecordedRequest& request : m_server.Requests()) count += request.HasHeader("Range");
    return count;
  }
  void SetInternetSetting(const WCHAR* key, int value) {
    ASSERT_TRUE(m_app.WriteProfileInt(u"Internet_Settings", key, value));
  }

  testsupport::TempRoot m_root;
  settingstest::SettingsApp m_app;
  testsupport::HttpTestServer m_server;
};

}  // namespace downloadtest
