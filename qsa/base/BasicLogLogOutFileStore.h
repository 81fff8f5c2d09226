// How a log file is kept between runs, chosen by the configured name's extension: the plain file itself, or an
// encrypted file (optionally packed in an archive) that is restored into a live plain file in the browser cache
// folder when a run starts and stored from it again when the run ends. Every file it writes is made in a folder only
// the owner may enter and moved into place once it is complete and the owner's alone.
#pragma once

#include "platform/mfc/CString.h"
#include "platform/types/BaseTypes.h"

class C_BasicLog_LogOutFileStore {
 public:
  enum EMode { eModePlain = 0, eModePacked = 1, eModeEncrypted = 2 };

  // Works out mode, stored name and live name; touches no file. The live file of the encrypted and packed modes
  // lies in liveFolder, or in the browser cache folder when that is null.
  explicit C_BasicLog_LogOutFileStore(LPCWSTR configuredName, LPCWSTR liveFolder = nullptr);

  EMode GetMode() const { return m_mode; }
  // The encrypted file; empty in the plain mode.
  const CString& GetStoredName() const { return m_storedName; }
  // The plain file lines are appended to.
  const CString& GetLiveName() const { return m_liveName; }
  // The file the log is kept in between runs: the live file (plain), the stored name (encrypted) or the archive
  // (packed).
  CString GetKeptName() const;
  // Where a stored log goes that could not be brought back into the live file, replacing an older one:
  // "<stored name without extension>.unreadable.CRP".
  CString GetAsideName() const;

  // Brings the previous run's log into the live file when the live file does not exist yet. A stored log that
  // cannot be restored (unreadable, or the live file is there already) is set aside, never deleted.
  void Restore();
  // Encrypts the live file into the stored name (and packs it in the packed mode), deleting each source once its
  // successor is complete; a failure leaves the live (or encrypted) file for the next run.
  void Store();

 private:
  // Unpacks the configured archive into its folder, keeping only the encrypted log; deletes the archive then.
  void Unpack();
  // Decrypts the stored log into the live file; FALSE when that did not work (the live file is then missing).
  BOOL DecryptIntoLive();
  void SetAside();
  // Packs the encrypted log into the archive through the staging folder; deletes the encrypted log then.
  void Pack(const CString& staging);
  // Makes a file written in a staging folder the owner's alone and moves it onto the target.
  static BOOL PlaceFrom(const CString& staged, const CString& target);

  CString m_configuredName;
  EMode m_mode = eModePlain;
  CString m_storedName;
  CString m_liveName;
};
