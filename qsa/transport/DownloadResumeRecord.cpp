/*
 * Keeps a three-line UTF-8 note (marker, address, validator) and compares it with the version a
 * download is about to fetch. Load and Save must agree on this layout. Either one sets m_loaded on
 * success, and Matches is false until then. Load clears the old values first, so a failed read
 * leaves nothing that matches.
 */
#include "qsa/transport/DownloadResumeRecord.h"

#include <string>
#include <vector>

#include "platform/fs/FileManagement.h"
#include "platform/types/WideString.h"
#include "qsa/transport/LocalFile.h"

namespace {

// The first line of every note, so that a file of another kind with the same name is never taken for one.
constexpr char kRecordMagic[] = "orvek-partial 1";

std::string ToUtf8(const CString& text) {
  return Utf16ToUtf8(std::u16string_view(text.GetString(), static_cast<size_t>(text.GetLength())));
}

BOOL HasLineBreak(const CString& text) { return text.FindOneOf(u"\r\n") >= 0; }

// The note's lines without their line feeds; FALSE when the text does not end with one.
BOOL SplitLines(const std::string& text, std::vector<std::string>& lines) {
  // A missing final line feed means the note was cut short. Its presence also ensures that every
  // find in the loop succeeds.
  if (text.empty() || text.back() != '\n') return FALSE;
  size_t start = 0;
  while (start < text.size()) {
    const size_t end = text.find('\n', start);
    // Empty lines are kept, so a note with an empty validator still has three lines.
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return TRUE;
}

}  // namespace

CDownloadResumeRecord::CDownloadResumeRecord(const CString& filePath) : m_path(filePath + kResumeRecordSuffix) {}

BOOL CDownloadResumeRecord::Load() {
  m_loaded = FALSE;
  m_address.Empty();
  m_validator.Empty();
  CRkLocalFile file;
  if (!file.OpenForReading(m_path)) return FALSE;
  // One byte more than the limit is asked for, so that an overlong file shows as such instead of
  // passing as a truncated note.
  std::string bytes(kMaxResumeRecordBytes + 1, '\0');
  DWORD read = 0;
  if (!ReadFile(file.GetHandle(), bytes.data(), kMaxResumeRecordBytes + 1, &read, nullptr)) return FALSE;
  if (read > kMaxResumeRecordBytes) return FALSE;
  bytes.resize(read);
  std::vector<std::string> lines;
  if (!SplitLines(bytes, lines) || lines.size() != 3 || lines[0] != kRecordMagic || lines[1].empty()) return FALSE;
  bool replaced = false;
  const std::u16string address = Utf8ToUtf16(lines[1], &replaced);
  if (replaced) return FALSE;
  const std::u16string validator = Utf8ToUtf16(lines[2], &replaced);
  if (replaced) return FALSE;
  m_address = CString(address);
  m_validator = CString(validator);
  m_loaded = TRUE;
  return TRUE;
}

BOOL CDownloadResumeRecord::Save(const CString& address, const CString& validator) {
  // An empty validator may be stored, but an empty address may not, because Load refuses it.
  if (address.IsEmpty() || HasLineBreak(address) || HasLineBreak(validator)) return FALSE;
  const std::string text = std::string(kRecordMagic) + "\n" + ToUtf8(address) + "\n" + ToUtf8(validator) + "\n";
  if (text.size() > kMaxResumeRecordBytes) return FALSE;
  CRkLocalFile file;
  if (!file.OpenForWriting(m_path, CREATE_ALWAYS)) return FALSE;
  if (!file.WriteAll(text.data(), static_cast<DWORD>(text.size()))) {
    // Closed before the delete, since Windows refuses or defers deleting a file that is still
    // open.
    file.Close();
    Remove();
    return FALSE;
  }
  m_address = address;
  m_validator = validator;
  m_loaded = TRUE;
  return TRUE;
}

void CDownloadResumeRecord::Remove() const { DeleteFileW(m_path.GetString()); }

BOOL CDownloadResumeRecord::Matches(const CString& address, const CString& validator) const {
  return m_loaded && m_address.Compare(address.GetString()) == 0 && m_validator.Compare(validator.GetString()) == 0;
}
