// What an archive operation tells its caller through the callback (which may be null): the mode for the length of
// the operation, progress with the caller's wish to stop, and the files handled.
#pragma once

#include <cstdint>
#include <string>

#include "orvekqsa/IRkZip.h"

namespace rkzip {

class ZipReporter {
 public:
  // Announces the mode; the destructor resets it.
  ZipReporter(IRkZipCallback* callback, DWORD mode);
  ~ZipReporter();
  ZipReporter(const ZipReporter&) = delete;
  ZipReporter& operator=(const ZipReporter&) = delete;

  // Reports done of total as a share 0 to 100; false once the caller asked to stop (and from then on).
  bool Progress(uint64_t done, uint64_t total);
  bool Stopped() const { return m_stopped; }
  void File(const std::u16string& first, const std::u16string& second);

 private:
  IRkZipCallback* m_callback;
  bool m_stopped = false;
};

}  // namespace rkzip
