// Reads a multipart/form-data body as it streams in: each part's name and file name, then its bytes, without
// holding more than one chunk. It takes bodies whose closing boundary ends them without a line break, as the
// component's uploads do.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace localservice {

class MultipartReader {
 public:
  // A part begins: its form name and file name (empty without one); false stops the reading.
  using PartStart = std::function<bool(const std::string& name, const std::string& fileName)>;
  // Bytes of the current part; false stops the reading.
  using PartBytes = std::function<bool(const char* data, size_t length)>;

  // Caps on what is held while looking for a part's end.
  static constexpr size_t kMaxBoundary = 70;
  static constexpr size_t kMaxHeaderBytes = 8 * 1024;
  static constexpr size_t kMaxPreambleBytes = 1024;

  // The boundary of a Content-Type value "multipart/form-data; boundary=..."; nullopt for anything else.
  static std::optional<std::string> Boundary(std::string_view contentType);

  MultipartReader(const std::string& boundary, PartStart onPart, PartBytes onBytes);
  // False once the body is malformed or a callback said stop; later calls change nothing.
  bool Feed(const char* data, size_t length);
  // True when the closing boundary was read.
  bool Complete() const { return m_state == State::kDone; }

 private:
  enum class State { kPreamble, kAfterDelimiter, kHeaders, kBody, kDone, kFailed };
  bool Step();
  bool ReadHeaders(std::string_view headers);
  bool PassOn(size_t length);

  const std::string m_delimiter;
  PartStart m_onPart;
  PartBytes m_onBytes;
  State m_state = State::kPreamble;
  std::string m_pending;
  size_t m_preambleBytes = 0;
};

}  // namespace localservice
