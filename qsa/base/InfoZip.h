// The bridge to the outside ZIP library: loads it by name, runs its unpack or pack operation on the calling thread,
// and answers its callbacks (mode, progress with the thread's messages and Esc to cancel, the files it handled).
#pragma once

#include "orvekqsa/IRkZip.h"
#include "platform/mfc/CArray.h"
#include "platform/mfc/CString.h"
#include "platform/types/BaseTypes.h"

// One progress report handed to the caller's progress function.
struct TZipProgress {
  void* context;
  LONG value;
};

// What a caller may give the bridge for an unpack: its context and a progress function (non-zero: go on; 0: cancel).
struct TZipState {
  void* context;
  int (*progress)(const TZipProgress* progress);
};

class CInfoZip : public IRkZipCallback {
 public:
  CInfoZip();
  virtual ~CInfoZip();
  CInfoZip(const CInfoZip&) = delete;
  CInfoZip& operator=(const CInfoZip&) = delete;

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override;
  ULONG STDMETHODCALLTYPE AddRef() override;
  ULONG STDMETHODCALLTYPE Release() override;
  HRESULT STDMETHODCALLTYPE SetMode(DWORD mode) override;
  HRESULT STDMETHODCALLTYPE OnProgress(LONG progress) override;
  HRESULT STDMETHODCALLTYPE ResetMode() override;
  HRESULT STDMETHODCALLTYPE OnFile(const WCHAR* first, const WCHAR* second) override;
  // Fills the record with zeros; nothing for null.
  virtual void ClearState(TZipState* state);

  // Clears the state and the collected names.
  void Clear();
  BOOL ClearFileList();
  // Unpacks the archive (a bare name is looked for in the folder) into the folder, created when missing; an empty
  // folder is the current directory.
  BOOL Unzip(LPCWSTR archive, LPCWSTR folder);
  // Packs the files the pattern names into the archive; "*.*" stands for the current directory's files.
  BOOL Zip(LPCWSTR archive, const WCHAR* const* pattern);

  // The caller's context and progress function; Unzip clears them before it starts.
  TZipState& State() { return m_state; }
  // The names OnFile recorded since the last Clear.
  const CArray<CString>& GetFileList() const { return m_files; }
  DWORD GetMode() const { return m_mode; }

 private:
  DWORD m_mode = 0;
  LONG volatile m_references = 1;
  CArray<CString> m_files;
  TZipState m_state{};
};
