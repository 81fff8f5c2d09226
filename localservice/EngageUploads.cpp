/*
 * Takes one uploaded file from the request to its place in the session's folder and records it.
 * Receive checks the session and the file's numbers, lets ReadBody stream the body into an
 * IncomingUpload, has that put in place, and only then tells the sessions. The helpers report a
 * refusal by throwing UploadRefusal, which Receive turns into the answer; the unwinding removes
 * the temporary file on the way.
 */
#include "localservice/EngageUploads.h"

#include <fcntl.h>
#include <openssl/evp.h>
#include <unistd.h>

#include <cctype>
#include <charconv>
#include <memory>

#include "localservice/Credentials.h"
#include "localservice/MultipartReader.h"
#include "localservice/XmlWriter.h"

namespace localservice {
namespace {

constexpr const char* kFilePart = "userfile";

// A refused upload: the HTTP status, the answer's status and its text.
struct UploadRefusal {
  int httpStatus;
  int status;
  std::string text;
};

// The file being received with its running hash; removed again unless it was put in place.
class IncomingUpload {
 public:
  explicit IncomingUpload(const std::filesystem::path& folder)
      : m_path(folder / (RandomToken() + ".part")), m_hash(EVP_MD_CTX_new(), EVP_MD_CTX_free) {
    // O_EXCL makes the open fail on a name already in use, so two uploads never write into one
    // temporary file.
    m_descriptor = ::open(m_path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (m_descriptor < 0 || !m_hash || EVP_DigestInit_ex(m_hash.get(), EVP_sha256(), nullptr) != 1) {
      throw UploadRefusal{500, 1, "cannot store the file"};
    }
  }
  ~IncomingUpload() {
    if (m_descriptor >= 0) ::close(m_descriptor);
    std::error_code ignored;
    if (!m_placed) std::filesystem::remove(m_path, ignored);
  }
  IncomingUpload(const IncomingUpload&) = delete;
  IncomingUpload& operator=(const IncomingUpload&) = delete;

  // False once the file is too big or cannot be written; later bytes are dropped.
  bool Write(const char* data, size_t length) {
    // Dropped bytes are counted as well, so Bytes() is the stored size only while neither TooBig()
    // nor Failed() holds. A file of exactly kMaxUploadBytes passes; the chunk that goes beyond it
    // is neither hashed nor written.
    m_bytes += static_cast<int64_t>(length);
    if (m_bytes > EngageUploads::kMaxUploadBytes) m_tooBig = true;
    if (m_tooBig || m_failed) return false;
    m_failed = EVP_DigestUpdate(m_hash.get(), data, length) != 1;
    while (!m_failed && length > 0) {
      const ssize_t written = ::write(m_descriptor, data, length);
      m_failed = written <= 0;
      // A write may take fewer bytes than asked: with 100 to go and 60 written, the loop goes on
      // with the last 40. On a failure the rest is dropped.
      data += written > 0 ? written : 0;
      length -= written > 0 ? static_cast<size_t>(written) : length;
    }
    return !m_failed;
  }
  bool TooBig() const { return m_tooBig; }
  bool Failed() const { return m_failed; }
  int64_t Bytes() const { return m_bytes; }

  // Makes the bytes durable, puts the file at target and answers its hash.
  std::string PlaceAt(const std::filesystem::path& target) {
    // Can be called only once, after the last Write: it closes the descriptor and finishes the
    // hash.
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    const bool finished = ::fsync(m_descriptor) == 0 && ::close(m_descriptor) == 0 &&
                          EVP_DigestFinal_ex(m_hash.get(), digest, &length) == 1;
    m_descriptor = -1;
    std::error_code error;
    // The temporary file lies in the target's own folder, so the rename stays within one file
    // system and replaces an earlier upload in one step.
    if (finished) std::filesystem::rename(m_path, target, error);
    if (!finished || error) throw UploadRefusal{500, 1, "cannot store the file"};
    m_placed = true;
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string hex;
    // The high half of each byte comes first: 0x3f gives "3f", and the 32 bytes of SHA-256 give 64
    // digits.
    for (unsigned int i = 0; i < length; ++i) hex += {kDigits[digest[i] >> 4], kDigits[digest[i] & 0x0f]};
    return hex;
  }

 private:
  std::filesystem::path m_path;
  std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> m_hash;
  int m_descriptor = -1;
  int64_t m_bytes = 0;
  bool m_tooBig = false;
  bool m_failed = false;
  bool m_placed = false;
};

size_t Index(const httplib::Request& request, const char* name) {
  const std::string text = request.get_param_value(name);
  size_t index = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), index);
  // The whole text must be a number: "12" passes, while "", "-1", "12x" and a value too big for
  // size_t are refused.
  if (text.empty() || error != std::errc() || end != text.data() + text.size()) {
    throw UploadRefusal{400, 1, std::string("the upload address has no ") + name + " number"};
  }
  return index;
}

// Letters, digits, dots, dashes and underscores of a file name; the rest becomes "_".
std::string SafeName(const std::string& name) {
  std::string safe;
  for (const char c : name)
    safe.push_back(std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '-' ? c : '_');
  return safe;
}

// Reads the body into the file: the multipart body's file part, or the body itself.
UploadForm ReadBody(const httplib::Request& request, const httplib::ContentReader& reader, IncomingUpload& file) {
  const auto boundary = MultipartReader::Boundary(request.get_header_value("Content-Type"));
  bool read = false;
  if (!boundary) {
    // Only a failed write stops the reading. A body that is too big is read to its end and
    // dropped, so that the 413 below can be answered.
    read = reader([&](const char* data, size_t length) { return file.Write(data, length) || !file.Failed(); });
  } else {
    // cpp-httplib would split a multipart body by its own reading, which refuses bodies whose closing boundary ends
    // them without a line break: the request stops saying it is multipart so that the body comes as it is. The
    // request is the server's own object, not a constant one.
    const_cast<httplib::Request&>(request).headers.erase("Content-Type");
    int fileParts = 0;
    bool inFilePart = false;
    MultipartReader parts(
        *boundary,
        [&](const std::string& name, const std::string&) {
          inFilePart = name == kFilePart;
          fileParts += inFilePart;
          // A second userfile part is turned down here, and the count of two also fails the check
          // after the reading.
          return fileParts <= 1;
        },
        [&](const char* data, size_t length) { return !inFilePart || file.Write(data, length) || !file.Failed(); });
    bool wellFormed = true;
    read = reader([&](const char* data, size_t length) {
      // After the first error the parts are fed no more, but the rest of the body is still read.
      wellFormed = wellFormed && parts.Feed(data, length);
      return true;
    });
    // A body that broke off is left to the last check, and one that is too big to the 413, since
    // its parts may be in order.
    if (read && (!wellFormed || !parts.Complete() || fileParts != 1) && !file.TooBig()) {
      throw UploadRefusal{400, 3, "the multipart body holds no single whole userfile part"};
    }
  }
  if (file.TooBig()) throw UploadRefusal{413, 1, "the file is too big"};
  // Must come before the check of read: a failed write stops a plain body's reader as well, and
  // would otherwise be answered as a broken-off body.
  if (file.Failed()) throw UploadRefusal{500, 1, "cannot store the file"};
  if (!read) throw UploadRefusal{400, 3, "the body broke off"};
  // The header is gone by now for a multipart body, so the boundary read at the start tells the
  // form.
  return boundary ? UploadForm::kMultipart : UploadForm::kStream;
}

}  // namespace

EngageUploads::EngageUploads(EngageSessions& sessions, const AlbumPages& pages, std::filesystem::path folder,
                             RoadFault fault)
    : m_sessions(sessions),
      m_pages(pages),
      m_folder(std::move(folder)),
      m_failEveryUpload(fault == RoadFault::kUploadFails) {}

HttpAnswer EngageUploads::Receive(const std::string& sessionId, const httplib::Request& request,
                                  const httplib::ContentReader& reader, const std::string& baseUrl) {
  try {
    const auto record = m_sessions.Find(sessionId);
    if (!record) throw UploadRefusal{404, 2, "unknown album session"};
    ReceivedUpload upload;
    upload.album = Index(request, "album");
    upload.file = Index(request, "file");
    // The album is checked first because the second test indexes with it. This also keeps numbers
    // outside the engaged files out of the completeness count below.
    if (upload.album >= record->albums.size() || upload.file >= record->albums[upload.album].files.size()) {
      throw UploadRefusal{404, 1, "the session engaged no such file"};
    }
    upload.width = request.get_param_value("width");
    upload.height = request.get_param_value("height");
    const std::filesystem::path folder = m_folder / sessionId;
    std::filesystem::create_directories(folder);
    IncomingUpload file(folder);
    upload.form = ReadBody(request, reader, file);
    // The fault strikes after the whole body was received, and the temporary file goes as for a
    // real failure.
    if (m_failEveryUpload) throw UploadRefusal{500, 1, "cannot store the file"};
    upload.bytes = file.Bytes();
    // The numbers keep files of the same name apart, and a repeat gets the same path: file 2 of
    // album 0, "a b.jpg", is stored as "0-2-a_b.jpg".
    upload.storedAt = folder / (std::to_string(upload.album) + "-" + std::to_string(upload.file) + "-" +
                                SafeName(record->albums[upload.album].files[upload.file].name));
    upload.sha256 = file.PlaceAt(upload.storedAt);
    m_sessions.AddUpload(sessionId, upload);
    XmlWriter answer;
    answer.Open("zem").Open("response", {{"status", "0"}});
    // The record read at the start is a copy from before this upload, and other uploads may have
    // come since, so completeness needs a fresh one.
    const auto now = m_sessions.Find(sessionId);
    if (now && now->uploads.size() == now->FileCount()) {
      answer.Open("show", {{"url", m_pages.DoneUrl(*now, baseUrl)}}).Close();
    }
    return {200, answer.Finish()};
  } catch (const UploadRefusal& refusal) {
    return {refusal.httpStatus, StatusDocument(refusal.status, refusal.text)};
  } catch (const std::filesystem::filesystem_error&) {
    // Thrown by create_directories when the session's folder cannot be made.
    return {500, StatusDocument(1, "cannot store the file")};
  }
}

}  // namespace localservice
