#include "localservice/MediaDownload.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <ctime>
#include <memory>
#include <optional>

#include "localservice/ServiceFault.h"

namespace localservice {
namespace {

constexpr size_t kChunkBytes = 64 * 1024;

// An open media file shared by the content provider's calls; closed with the last of them.
struct OpenFile {
  explicit OpenFile(int fd) : descriptor(fd) {}
  ~OpenFile() { ::close(descriptor); }
  OpenFile(const OpenFile&) = delete;
  OpenFile& operator=(const OpenFile&) = delete;
  int descriptor;
};

// Counts what one answer sends and charges it to the owner's traffic: before the last chunk goes out, so that a
// client cannot ask again before it is counted, or at the end of an answer that was broken off.
class TrafficMeter {
 public:
  TrafficMeter(AlbumStore& store, int64_t userId, int64_t length) : m_store(store), m_userId(userId), m_length(length) {}
  ~TrafficMeter() {
    try {
      if (!m_charged && m_sent > 0) m_store.ChargeTraffic(m_userId, m_sent);
    } catch (const std::exception&) {
      // A store that fails here fails the next request too; the answer itself has been sent.
    }
  }
  TrafficMeter(const TrafficMeter&) = delete;
  TrafficMeter& operator=(const TrafficMeter&) = delete;

  void Sending(int64_t bytes) {
    m_sent += bytes;
    if (m_sent == m_length && !m_charged) {
      m_store.ChargeTraffic(m_userId, m_sent);
      m_charged = true;
    }
  }

 private:
  AlbumStore& m_store;
  const int64_t m_userId;
  const int64_t m_length;
  int64_t m_sent = 0;
  bool m_charged = false;
};

void Refuse(httplib::Response& response, int status, int errorId) {
  response.status = status;
  response.set_content("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<error>" + std::to_string(errorId) + "</error>\n",
                       "text/xml; charset=UTF-8");
}

std::string HttpDate(time_t time) {
  std::tm parts{};
  gmtime_r(&time, &parts);
  char text[64];
  std::strftime(text, sizeof text, "%a, %d %b %Y %H:%M:%S GMT", &parts);
  return text;
}

struct Span {
  int64_t offset;
  int64_t length;
  bool partial;
};

// The part of a file of that size one range asks for (cut at the end of the file); the whole file without a range
// or with several; nullopt for a range that lies past the end.
std::optional<Span> RequestedSpan(const httplib::Ranges& ranges, int64_t size) {
  if (ranges.size() != 1) return Span{0, size, false};
  const auto [first, last] = ranges.front();
  if (first < 0) {
    if (last <= 0) return std::nullopt;
    const int64_t length = std::min<int64_t>(last, size);
    return Span{size - length, length, true};
  }
  if (first >= size || (last >= 0 && last < first)) return std::nullopt;
  const int64_t end = last >= 0 ? std::min<int64_t>(last + 1, size) : size;
  return Span{first, end - first, true};
}

const char* ContentType(const std::string& mediaType, const std::string& quality) {
  if (mediaType == "image" || quality == "thumbnail") return "image/jpeg";
  if (mediaType == "audio") return "audio/mpeg";
  if (mediaType == "video") return "video/x-ms-wmv";
  if (mediaType == "flash") return "video/x-flv";
  return "application/octet-stream";
}

}  // namespace

MediaDownload::MediaDownload(AlbumStore& store) : m_store(store) {}

void MediaDownload::Serve(const std::string& accessKey, const std::string& quality, const httplib::Request& request,
                          httplib::Response& response) {
  int64_t userId = 0;
  const auto media = m_store.MediaByKey(accessKey, userId);
  if (!media) return Refuse(response, 404, kMediaNotFound);
  const int fd = ::open(m_store.MediaFile(media->id).c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return Refuse(response, 404, kMediaFileNotFound);
  const auto file = std::make_shared<OpenFile>(fd);
  struct stat status {};
  if (::fstat(fd, &status) != 0) return Refuse(response, 500, kMediaFileNotFound);
  const auto size = static_cast<int64_t>(status.st_size);
  // The range is answered here; cpp-httplib would cut the answer once more by the request's ranges, so they are
  // taken out of the request (its own object, not a constant one).
  const httplib::Ranges ranges = request.ranges;
  const_cast<httplib::Request&>(request).ranges.clear();
  const auto span = RequestedSpan(ranges, size);
  if (!span) {
    response.set_header("Content-Range", "bytes */" + std::to_string(size));
    return Refuse(response, 416, kParameterError);
  }
  const int64_t offset = span->offset;
  const int64_t length = span->length;
  if (request.method != "HEAD" && m_store.TrafficLeft(userId) < length) return Refuse(response, 403, kNoTrafficLeft);
  if (span->partial) {
    response.status = 206;
    response.set_header("Content-Range", "bytes " + std::to_string(offset) + "-" + std::to_string(offset + length - 1) +
                                             "/" + std::to_string(size));
  }
  const auto meter = std::make_shared<TrafficMeter>(m_store, userId, length);
  response.set_header("Accept-Ranges", "bytes");
  response.set_header("Last-Modified", HttpDate(status.st_mtime));
  response.set_content_provider(
      static_cast<size_t>(length), ContentType(media->mediaType, quality),
      [file, offset, meter](size_t position, size_t wanted, httplib::DataSink& sink) {
        char buffer[kChunkBytes];
        const ssize_t got = ::pread(file->descriptor, buffer, std::min(wanted, kChunkBytes),
                                    static_cast<off_t>(offset + static_cast<int64_t>(position)));
        if (got <= 0) return false;
        meter->Sending(got);
        return sink.write(buffer, static_cast<size_t>(got));
      });
}

}  // namespace localservice
