/*
 * Passes mode, progress and file names to the callback, on which it holds a reference from
 * constructor to destructor, and remembers a stop.
 */
#include "ZipReporter.h"

#include "platform/types/ErrorCodes.h"

namespace rkzip {

ZipReporter::ZipReporter(IRkZipCallback* callback, DWORD mode) : m_callback(callback) {
  if (m_callback != nullptr) {
    m_callback->AddRef();
    m_callback->SetMode(mode);
  }
}

ZipReporter::~ZipReporter() {
  if (m_callback == nullptr) return;
  m_callback->ResetMode();
  m_callback->Release();
}

bool ZipReporter::Progress(uint64_t done, uint64_t total) {
  if (m_stopped || m_callback == nullptr) return !m_stopped;
  // A total of 0 counts as complete, which avoids dividing by it; 199 of 200 gives 99.
  const LONG share = total == 0 ? 100 : static_cast<LONG>(done >= total ? 100 : done * 100 / total);
  m_stopped = FAILED(m_callback->OnProgress(share));
  return !m_stopped;
}

void ZipReporter::File(const std::u16string& first, const std::u16string& second) {
  if (m_callback != nullptr) m_callback->OnFile(first.c_str(), second.c_str());
}

}  // namespace rkzip
