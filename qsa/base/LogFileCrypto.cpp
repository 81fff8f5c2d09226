#include "qsa/base/LogFileCrypto.h"

#include <cstring>
#include <vector>

#include "platform/fs/FileManagement.h"
#include "platform/mfc/CString.h"
#include "qsa/base/LogFileCipher.h"
#include "qsa/base/ReplacingFile.h"

namespace {

// Bytes read, encrypted and written at a time.
constexpr DWORD kChunkBytes = 64 * 1024;
constexpr ULONGLONG kFrameBytes =
    CLogFileCipher::kSaltBytes + CLogFileCipher::kVerifierBytes + CLogFileCipher::kCodeBytes;

// A source file open for reading, closed when it goes.
class SourceFile {
 public:
  explicit SourceFile(LPCWSTR path)
      : m_file(path == nullptr ? INVALID_HANDLE_VALUE
                               : CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr)) {}
  ~SourceFile() {
    if (IsOpen()) CloseHandle(m_file);
  }
  SourceFile(const SourceFile&) = delete;
  SourceFile& operator=(const SourceFile&) = delete;

  bool IsOpen() const { return m_file != INVALID_HANDLE_VALUE; }
  bool Size(ULONGLONG& size) const {
    LARGE_INTEGER length{};
    if (!GetFileSizeEx(m_file, &length)) return false;
    size = static_cast<ULONGLONG>(length.QuadPart);
    return true;
  }
  // Up to size bytes; 0 at the end or on a read error.
  DWORD Read(void* buffer, DWORD size) const {
    DWORD read = 0;
    return ReadFile(m_file, buffer, size, &read, nullptr) ? read : 0;
  }
  bool ReadExactly(void* buffer, DWORD size) const { return Read(buffer, size) == size; }

 private:
  HANDLE m_file;
};

const BYTE* PasswordBytes(LPCSTR password) { return reinterpret_cast<const BYTE*>(password); }

bool IsUsablePassword(LPCSTR password) {
  return password != nullptr && std::strlen(password) <= CLogFileCipher::kMaxPasswordBytes;
}

// Compares every byte whatever the first difference, so the time taken tells nothing about the code.
bool CodesEqual(const BYTE* a, const BYTE* b, size_t size) {
  volatile BYTE difference = 0;
  for (size_t i = 0; i < size; ++i) difference = difference | static_cast<BYTE>(a[i] ^ b[i]);
  return difference == 0;
}

bool EncryptData(const SourceFile& source, CLogFileCipher& cipher, CReplacingFile& target) {
  std::vector<BYTE> chunk(kChunkBytes);
  for (;;) {
    const DWORD read = source.Read(chunk.data(), kChunkBytes);
    if (read == 0) return true;
    if (!cipher.Crypt(chunk.data(), read) || !cipher.Authenticate(chunk.data(), read) ||
        !target.Write(chunk.data(), read)) {
      return false;
    }
  }
}

int Encrypt(LPCSTR password, LPCWSTR sourcePath, LPCWSTR targetPath) {
  if (!IsUsablePassword(password) || targetPath == nullptr) return kEncryptLogCannotOpen;
  const SourceFile source(sourcePath);
  if (!source.IsOpen()) return kEncryptLogCannotOpen;
  CReplacingFile target(targetPath);
  BYTE salt[CLogFileCipher::kSaltBytes];
  if (!target.IsOpen() || !CLogFileCipher::MakeSalt(salt)) return kEncryptLogCannotOpen;
  CLogFileCipher cipher(PasswordBytes(password), std::strlen(password), salt);
  BYTE code[CLogFileCipher::kCodeBytes];
  const bool written = cipher.IsValid() && target.Write(salt, sizeof salt) &&
                       target.Write(cipher.Verifier(), CLogFileCipher::kVerifierBytes) &&
                       EncryptData(source, cipher, target) && cipher.FinishCode(code) &&
                       target.Write(code, sizeof code) && target.Commit();
  return written ? kEncryptLogDone : kEncryptLogCannotOpen;
}

// Decrypts the data bytes into target; false when the target cannot be written. A read that ends early leaves the
// code to show it.
bool DecryptData(const SourceFile& source, ULONGLONG dataBytes, CLogFileCipher& cipher, CReplacingFile& target) {
  std::vector<BYTE> chunk(kChunkBytes);
  while (dataBytes > 0) {
    const DWORD wanted = dataBytes < kChunkBytes ? static_cast<DWORD>(dataBytes) : kChunkBytes;
    const DWORD read = source.Read(chunk.data(), wanted);
    if (read == 0) return true;
    if (!cipher.Authenticate(chunk.data(), read) || !cipher.Crypt(chunk.data(), read) ||
        !target.Write(chunk.data(), read)) {
      return false;
    }
    dataBytes -= read;
  }
  return true;
}

int Tampered(LPCWSTR targetPath) {
  DeleteFileW(targetPath);
  return kDecryptLogTampered;
}

int Decrypt(LPCSTR password, LPCWSTR sourcePath, LPCWSTR targetPath) {
  if (!IsUsablePassword(password) || targetPath == nullptr) return kDecryptLogCannotOpen;
  const SourceFile source(sourcePath);
  ULONGLONG length = 0;
  if (!source.IsOpen() || !source.Size(length)) return kDecryptLogCannotOpen;
  CReplacingFile target(targetPath);
  if (!target.IsOpen()) return kDecryptLogCannotOpen;
  BYTE salt[CLogFileCipher::kSaltBytes];
  BYTE verifier[CLogFileCipher::kVerifierBytes];
  if (length < kFrameBytes || !source.ReadExactly(salt, sizeof salt) || !source.ReadExactly(verifier, sizeof verifier)) {
    return target.Commit() ? kDecryptLogWrongPassword : kDecryptLogCannotOpen;
  }
  CLogFileCipher cipher(PasswordBytes(password), std::strlen(password), salt);
  if (!cipher.IsValid()) return kDecryptLogCannotOpen;
  if (!CodesEqual(verifier, cipher.Verifier(), sizeof verifier)) {
    return target.Commit() ? kDecryptLogWrongPassword : kDecryptLogCannotOpen;
  }
  if (!DecryptData(source, length - kFrameBytes, cipher, target)) return kDecryptLogCannotOpen;
  BYTE stored[CLogFileCipher::kCodeBytes];
  BYTE computed[CLogFileCipher::kCodeBytes];
  if (!source.ReadExactly(stored, sizeof stored) || !cipher.FinishCode(computed) ||
      !CodesEqual(stored, computed, sizeof stored)) {
    return Tampered(targetPath);
  }
  return target.Commit() ? kDecryptLogDone : kDecryptLogCannotOpen;
}

// The whole of an 8-bit path in the ANSI code page; null stays null.
struct WidePath {
  explicit WidePath(LPCSTR path) : isNull(path == nullptr), text(path == nullptr ? "" : path) {}
  LPCWSTR Get() const { return isNull ? nullptr : text.GetString(); }
  bool isNull;
  CString text;
};

}  // namespace

int EncryptLogFile(LPCSTR password, LPCWSTR source, LPCWSTR target) { return Encrypt(password, source, target); }

int EncryptLogFile(LPCSTR password, LPCSTR source, LPCSTR target) {
  return Encrypt(password, WidePath(source).Get(), WidePath(target).Get());
}

int DecryptLogFile(LPCSTR password, LPCWSTR source, LPCWSTR target) { return Decrypt(password, source, target); }

int DecryptLogFile(LPCSTR password, LPCSTR source, LPCSTR target) {
  return Decrypt(password, WidePath(source).Get(), WidePath(target).Get());
}
