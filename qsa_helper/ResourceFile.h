// A resource of another module (a program or library file) read like a file, and the string resources of that
// module. The module is opened as data: none of its code runs, and a module already in the process only gains a load.
#pragma once

#include "platform/mfc/CFile.h"
#include "platform/mfc/CFileException.h"
#include "platform/mfc/CString.h"
#include "platform/types/BaseTypes.h"

class CResourceFile : public CFile {
 public:
  // The longest string LoadString reads, terminator included.
  static constexpr int kMaxStringChars = 4095;

  // Opens the module file as data; when that fails every Open fails and LoadString gives empty texts.
  explicit CResourceFile(LPCWSTR moduleFile);
  // Frees the module when it was loaded here.
  ~CResourceFile() override;

  // The string resource of the module, cut to kMaxStringChars - 1 characters; empty without module or string.
  CString LoadString(UINT id);

  // Finds the named resource of the type, else of type RT_HTML (each miss logged at level 7), and makes it the one
  // read, from its start. The flags are not used. On failure the record (when given) gets fileNotFound and system
  // error -1.
  virtual BOOL Open(LPCWSTR name, UINT openFlags, CFileException* error, LPCWSTR type);
  // Origin 0 sets the position, 1 moves it by the offset, 2 sets it to the length minus the offset. Answers the
  // length while the position is before the end; at or past the end it throws CFileException (badSeek), the position
  // keeping its new value.
  virtual ULONGLONG Seek(LONG offset, UINT origin);

  ULONGLONG GetLength() const override;
  // At most what is left after the position; 0 at or past the end.
  UINT Read(void* buffer, UINT count) override;
  void Write(const void* buffer, UINT count) override;
  void Flush() override;
  // Clears the open flag; the module stays until destruction.
  void Close() override;
  UINT GetBufferPtr(UINT command, UINT count = 0, void** bufferStart = nullptr, void** bufferMax = nullptr) override;

 private:
  // Sets the record as a missing resource does.
  static void SetNotFound(CFileException* error);

  UINT m_open = 0;
  HMODULE m_module = nullptr;
  BOOL m_freeModule = FALSE;
  HRSRC m_resource = nullptr;
  HGLOBAL m_loadedResource = nullptr;
  const BYTE* m_data = nullptr;
  DWORD m_position = 0;
  ULONGLONG m_length = 0;
};
