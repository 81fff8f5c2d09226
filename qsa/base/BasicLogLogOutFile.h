// The log output that appends every line to a file at once, so the file is complete even if the process dies. The
// configured name's extension chooses how the log is kept between runs: ".LOG" plain, ".CRP" encrypted, anything
// else encrypted and packed; the last two keep the run's live plain file in the browser cache folder.
#pragma once

#include <atomic>

#include "platform/mfc/CString.h"
#include "qsa/base/BasicLogLogOutFileStore.h"
#include "qsa/base/BasicLogLogOutFileStream.h"
#include "qsa_helper/BasicLogLogOut.h"

class C_BasicLog_LogOut_File : public C_BasicLog_LogOut {
 public:
  // Outputs at this level or above start the live file with a banner.
  static constexpr int kBannerLevel = 255;
  static constexpr DWORD kMaxDepth = 255;
  // Bytes copied at a time while the file is cut back.
  static constexpr DWORD kCutBlockBytes = 65536;

  // Restores the previous run's log into the live file (encrypted and packed modes) and writes the banner. The live
  // file of those modes lies in liveFolder, or in the browser cache folder when that is null.
  C_BasicLog_LogOut_File(LPCWSTR fileName, int level, int minSize, int maxSize, LPCWSTR liveFolder = nullptr);
  // Stores the live file again: encrypted into the stored name, and packed in the packed mode.
  ~C_BasicLog_LogOut_File() override;

  BOOL IsSuspended() override { return FALSE; }
  void WriteLine(int level, LPCWSTR text) override;
  DWORD GetMaxDepth() override { return kMaxDepth; }
  int GetLevel() override { return m_level.load(std::memory_order_relaxed); }
  void SetLevel(int level) override;
  BOOL AnnouncesLevelChanges() override { return TRUE; }

  // The live file open at its end, created with a byte-order mark when it is missing or empty, and cut back to the
  // text after the first line break in its last minimum-size bytes (behind a new byte-order mark) when it has
  // grown past the maximum; not open when it cannot be opened.
  C_BasicLog_FileStream OpenForAppend();

  const CString& GetFileName() const { return m_fileName; }
  const CString& GetStoredName() const { return m_store.GetStoredName(); }
  CString GetKeptName() const { return m_store.GetKeptName(); }
  C_BasicLog_LogOutFileStore::EMode GetMode() const { return m_store.GetMode(); }

 private:
  // Cuts the open file back as OpenForAppend describes; a failure leaves it where the cutting stood.
  void CutBack(C_BasicLog_FileStream& file, LONGLONG length);
  void WriteBanner();

  C_BasicLog_LogOutFileStore m_store;
  // The live plain file lines are appended to.
  CString m_fileName;
  std::atomic<int> m_level;
  const int m_minSize;
  const int m_maxSize;
};
