#include "localservice/UploadReceiver.h"

#include <fcntl.h>
#include <unistd.h>

#include <filesystem>

#include "localservice/Credentials.h"
#include "localservice/MultipartReader.h"
#include "localservice/ServiceFault.h"

namespace localservice {
namespace {

constexpr const char* kFilePart = "userfile";

// A file being received; removed again unless it was handed on.
class IncomingFile {
 public:
  explicit IncomingFile(const std::filesystem::path& folder) : m_path(folder / (RandomToken() + ".part")) {
    m_descriptor = ::open(m_path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (m_descriptor < 0) throw ServiceFault(kUploadFailed);
  }
  ~IncomingFile() {
    if (m_descriptor >= 0) ::close(m_descriptor);
    std::error_code ignored;
    std::filesystem::remove(m_path, ignored);
  }
  IncomingFile(const IncomingFile&) = delete;
  IncomingFile& operator=(const IncomingFile&) = delete;

  bool Write(const char* data, size_t length) {
    while (length > 0) {
      const ssize_t written = ::write(m_descriptor, data, length);
      if (written <= 0) return false;
      data += written;
      length -= static_cast<size_t>(written);
    }
    return true;
  }
  // Makes the bytes durable and closes the file, so that it can be renamed into place.
  bool Finish() {
    const bool synced = ::fsync(m_descriptor) == 0;
    const bool closed = ::close(m_descriptor) == 0;
    m_descriptor = -1;
    return synced && closed;
  }
  const std::filesystem::path& Path() const { return m_path; }

 private:
  std::filesystem::path m_path;
  int m_descriptor = -1;
};

}  // namespace

UploadReceiver::UploadReceiver(AlbumStore& store, UploadTickets& tickets) : m_store(store), m_tickets(tickets) {}

int64_t UploadReceiver::Store(const std::string& ticketText, const httplib::Request& request,
                              const httplib::ContentReader& reader) {
  const auto ticket = m_tickets.Take(ticketText);
  if (!ticket) throw ServiceFault(kTicketNotFound);
  const auto boundary = MultipartReader::Boundary(request.get_header_value("Content-Type"));
  if (!boundary) throw ServiceFault(kUploadFailed);
  // cpp-httplib splits a multipart body only by its own reading, which refuses the component's bodies (their
  // closing boundary ends them without a line break); the request stops saying it is multipart, so that its body
  // comes here as it is. The request is the server's own object, not a constant one.
  const_cast<httplib::Request&>(request).headers.erase("Content-Type");
  IncomingFile file(m_store.IncomingFolder());
  int64_t received = 0;
  int fileParts = 0;
  bool inFilePart = false;
  bool writeFailed = false;
  MultipartReader parts(
      *boundary,
      [&](const std::string& name, const std::string&) {
        inFilePart = name == kFilePart;
        fileParts += inFilePart;
        return fileParts <= 1;
      },
      [&](const char* data, size_t length) {
        if (!inFilePart) return true;
        received += static_cast<int64_t>(length);
        // Bytes past the announced size are read but not kept: the answer says why the upload failed.
        if (received <= ticket->fileSize && !file.Write(data, length)) writeFailed = true;
        return true;
      });
  // The body is read to its end even when its parts are wrong, so that the answer reaches the client.
  bool wellFormed = true;
  const bool read = reader([&](const char* data, size_t length) {
    wellFormed = wellFormed && parts.Feed(data, length);
    return true;
  });
  if (!read || !wellFormed || !parts.Complete()) throw ServiceFault(kUploadFailed);
  if (writeFailed || fileParts != 1 || received > ticket->fileSize) throw ServiceFault(kUploadFailed);
  if (received < ticket->fileSize) throw ServiceFault(kUploadTooSmall);
  if (!file.Finish()) throw ServiceFault(kUploadFailed);
  const NewMedia media{ticket->name, ticket->description, ticket->mediaType, file.Path(), ticket->fileSize};
  return m_store.AddMedia(ticket->userId, media).id;
}

void UploadReceiver::Receive(const std::string& ticket, const httplib::Request& request, httplib::Response& response,
                             const httplib::ContentReader& reader) {
  std::string answer = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
  try {
    answer += "<media>" + std::to_string(Store(ticket, request, reader)) + "</media>\n";
  } catch (const ServiceFault& fault) {
    answer += "<error>" + std::to_string(fault.Id()) + "</error>\n";
  } catch (const std::exception&) {
    answer += "<error>" + std::to_string(kUploadFailed) + "</error>\n";
  }
  response.set_content(answer, "text/xml; charset=UTF-8");
}

}  // namespace localservice
