/*
 * Keeps one random GUID text per user in a small file and hands it out on request. Get reads the
 * file first and makes a new key only when that yields nothing valid. Creating fails if the file
 * already exists, so when two processes start together one of them writes and the other reads the
 * winner's key. No key is returned that was not read from or fully written to the file.
 */
#include "qsa/core/RkScrambleKey.h"

#include "platform/fs/FileAttributes.h"
#include "platform/fs/FileHandle.h"
#include "platform/fs/FileManagement.h"
#include "platform/kernel/Handle.h"
#include "platform/types/ErrorCodes.h"
#include "platform/types/Guid.h"
#include "platform/types/LastError.h"
#include "qsa/base/FileHelpers.h"
#include "qsa_helper/BasicLogLevel.h"
#include "qsa_helper/BasicLogLog.h"

namespace {

constexpr WCHAR kKeyFileName[] = u"UserData.key";

// Closes a file handle when the scope ends.
class CFileHandleScope {
 public:
  // Takes over the handle, which must not be closed elsewhere.
  explicit CFileHandleScope(HANDLE handle) : m_handle(handle) {}
  ~CFileHandleScope() {
    if (IsOpen()) CloseHandle(m_handle);
  }
  CFileHandleScope(const CFileHandleScope&) = delete;
  CFileHandleScope& operator=(const CFileHandleScope&) = delete;
  bool IsOpen() const { return m_handle != INVALID_HANDLE_VALUE; }
  HANDLE Get() const { return m_handle; }

 private:
  HANDLE m_handle;
};

// The length fits the braced form: 32 digits, 4 hyphens and 2 braces make 38 characters.
BOOL IsGuidText(const CString& text) {
  CLSID parsed{};
  return text.GetLength() == CRkScrambleKey::kChars && SUCCEEDED(CLSIDFromString(text.GetString(), &parsed));
}

}  // namespace

CString CRkScrambleKey::NewGuidText() {
  GUID guid{};
  WCHAR text[CRkScrambleKey::kChars + 1] = {};
  // The count passed to StringFromGUID2 includes the closing null, hence 39.
  if (FAILED(CoCreateGuid(&guid)) || StringFromGUID2(guid, text, CRkScrambleKey::kChars + 1) == 0) return CString();
  return CString(text);
}

CString CRkScrambleKey::FilePath() { return GetCompanyDataFolder(FALSE) + kKeyFileName; }

CString CRkScrambleKey::Get() {
  const CString path = FilePath();
  CString key = Read(path);
  if (!key.IsEmpty()) return key;
  // A file that holds no key is not the user's key: it is replaced.
  DeleteFileW(path.GetString());
  key = NewGuidText();
  // CreateFileW makes no folders, so the path has to exist before Create.
  if (key.IsEmpty() || !CreateDirectoryPath(GetDirectoryFromPath(path.GetString()).GetString())) return CString();
  if (Create(path, key)) return key;
  // Another process may have made it meanwhile.
  key = Read(path);
  if (key.IsEmpty()) LogPrintf(g_pBasicLog, LOG_ERR, u"UserData: the scramble key %s cannot be stored", path);
  return key;
}

CString CRkScrambleKey::Read(const CString& path) {
  CFileHandleScope file(
      CreateFileW(path.GetString(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file.IsOpen()) return CString();
  // The spare byte does two jobs: it ends the text with a null, and it exposes a longer file,
  // which reads as 39 bytes and is refused.
  char bytes[kChars + 1] = {};
  DWORD read = 0;
  if (!ReadFile(file.Get(), bytes, sizeof bytes, &read, nullptr) || read != kChars) return CString();
  const CString key(bytes);
  return IsGuidText(key) ? key : CString();
}

BOOL CRkScrambleKey::Create(const CString& path, const CString& key) {
  // CREATE_NEW never overwrites an existing key, and share mode 0 keeps others out while it is
  // written.
  CFileHandleScope file(CreateFileW(path.GetString(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_ENCRYPTED,
                                    nullptr));
  if (!file.IsOpen()) return FALSE;
  const CStringA bytes(key);
  DWORD written = 0;
  // Exactly 38 bytes are stored, without a closing null, as Read expects.
  const BOOL stored = WriteFile(file.Get(), bytes.GetString(), kChars, &written, nullptr) && written == kChars;
  return stored;
}
