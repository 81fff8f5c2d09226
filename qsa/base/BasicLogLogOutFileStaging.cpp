#include "qsa/base/BasicLogLogOutFileStaging.h"

#include <atomic>

#include "platform/kernel/Process.h"
#include "qsa/base/BasicLogLogOutFileStream.h"
#include "qsa/base/FileHelpers.h"

namespace {

// Names tried before giving up, should folders of earlier runs with the same process id still be there.
constexpr int kNameAttempts = 16;

// Numbers the folders of the process, so that two outputs never meet in one.
std::atomic<unsigned> g_nextFolder{0};

}  // namespace

C_BasicLog_StagingFolder::C_BasicLog_StagingFolder(const CString& parent) {
  CString base = parent;
  AppendMissingBackslash(base);
  for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
    CString candidate;
    candidate.Format(u"%slogrestore.%lu.%lu", base.GetString(), GetCurrentProcessId(),
                     static_cast<ULONG>(g_nextFolder.fetch_add(1)));
    if (C_BasicLog_FileStream::CreatePrivateFolder(candidate)) {
      m_path = candidate + u"\\";
      return;
    }
  }
}

C_BasicLog_StagingFolder::~C_BasicLog_StagingFolder() {
  if (IsReady()) DeleteDirectoryTree(m_path.Left(m_path.GetLength() - 1), TRUE);
}
