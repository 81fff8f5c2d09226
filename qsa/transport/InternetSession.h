// The Internet session of every request the component makes: it opens the Internet layer with a user agent, applies
// the connect timeout and retries of the Internet settings, logs the layer's status notifications and keeps the
// calling thread's windows alive by dispatching their messages while a request waits. Lives on one request's stack.
#pragma once

#include "platform/inet/WinInet.h"
#include "platform/mfc/CString.h"
#include "platform/types/BaseTypes.h"

class CRkInternetSession {
 public:
  // Opens the session with the pre-configured access type. A session whose handle could not be opened stays usable
  // as an object but has a null handle (the reason is logged and kept in GetLastError), so every request on it fails.
  explicit CRkInternetSession(const CString& userAgent);
  CRkInternetSession(const CRkInternetSession&) = delete;
  CRkInternetSession& operator=(const CRkInternetSession&) = delete;
  // Closes the session handle and every handle below it.
  virtual ~CRkInternetSession();

  HINTERNET GetHandle() const { return m_hSession; }
  operator HINTERNET() const { return m_hSession; }
  // The context value that connections and requests of this session pass to the layer, so that their status
  // notifications reach this object.
  DWORD_PTR GetContext() const;
  BOOL IsRequestComplete() const { return m_bRequestComplete; }

  virtual void Close();
  // Called for every status of a request made through this session: logs the status text (all but the four
  // notifications of sending and receiving) and dispatches the calling thread's waiting messages.
  virtual void OnStatusCallback(HINTERNET handle, DWORD_PTR context, DWORD status, LPVOID information,
                                DWORD informationLength);
  // Writes one status text into the log at level 7.
  void NotifyStatus(const CString& text);

  // The text of a status notification; logged is FALSE for the notifications that are not written.
  CString FormatStatus(DWORD status, LPVOID information, DWORD informationLength, BOOL* logged) const;

 private:
  void ApplySettings();
  // NotifyStatus; a text that carries nothing from outside (fixed words and numbers) skips the redaction pass.
  void WriteStatus(const CString& text, bool fromOutside);

  HINTERNET m_hSession = nullptr;
  BOOL m_bRequestComplete = FALSE;
};

// The system's text of the error without its line break, or the Internet layer's text when the system has none.
CString FormatLastErrorText(DWORD error);

// Writes the text as UTF-8 (without a terminating zero) through the file object's Write(const void*, UINT); nothing
// for a null file, an empty text or a text that cannot be converted.
CStringA ToUtf8Bytes(const CString& text);
template <class File>
void WriteUtf8String(File* file, const CString& text) {
  if (file == nullptr || text.IsEmpty()) return;
  const CStringA bytes = ToUtf8Bytes(text);
  if (bytes.GetLength() > 0) file->Write(bytes.GetString(), static_cast<UINT>(bytes.GetLength()));
}
// The number of bytes of the text in UTF-8; 0 for an empty text or one that cannot be converted.
DWORD GetUtf8Length(const CString& text);
