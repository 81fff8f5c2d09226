#include "qsa/base/BasicLogLogOutFile.h"

#include <string>

#include "platform/fs/FileAttributes.h"

namespace {

constexpr WCHAR kByteOrderMark = 0xFEFF;
constexpr WCHAR kLineEnd[] = u"\r\n";
constexpr DWORD kLineEndBytes = 2 * sizeof(WCHAR);

constexpr WCHAR kBanner[] =
    u"\r\n"
    u"---------------------------------------------------------\r\n"
    u"   START OF NEW LOGGING INSTANCE\r\n"
    u"---------------------------------------------------------\r\n"
    u"\r\n";

bool IsLineBreak(WCHAR c) { return c == u'\r' || c == u'\n'; }

}  // namespace

C_BasicLog_LogOut_File::C_BasicLog_LogOut_File(LPCWSTR fileName, int level, int minSize, int maxSize,
                                               LPCWSTR liveFolder)
    : m_store(fileName, liveFolder), m_fileName(m_store.GetLiveName()), m_level(level), m_minSize(minSize), m_maxSize(maxSize) {
  m_store.Restore();
  if (level >= kBannerLevel) WriteBanner();
}

C_BasicLog_LogOut_File::~C_BasicLog_LogOut_File() { m_store.Store(); }

void C_BasicLog_LogOut_File::SetLevel(int level) {
  m_level.store(level, std::memory_order_relaxed);
  LevelsChanged();
}

void C_BasicLog_LogOut_File::WriteLine(int level, LPCWSTR text) {
  if (GetLevel() < level || text == nullptr) return;
  C_BasicLog_FileStream file = OpenForAppend();
  if (!file) return;
  file.WriteAll(text, static_cast<DWORD>(std::char_traits<WCHAR>::length(text) * sizeof(WCHAR)));
  file.WriteAll(kLineEnd, kLineEndBytes);
}

C_BasicLog_FileStream C_BasicLog_LogOut_File::OpenForAppend() {
  if (!C_BasicLog_FileStream::CreatePrivateFile(m_fileName)) return C_BasicLog_FileStream();
  C_BasicLog_FileStream file = C_BasicLog_FileStream::OpenExisting(m_fileName);
  const LONGLONG length = file.GetLength();
  if (length < 0) return C_BasicLog_FileStream();
  if (length == 0) {
    file.WriteAll(&kByteOrderMark, sizeof kByteOrderMark);
    return file;
  }
  const bool cutting = (m_minSize != 0 || m_maxSize != 0) && m_minSize < m_maxSize;
  if (cutting && length > m_maxSize) CutBack(file, length);
  file.SeekToEnd();
  return file;
}

void C_BasicLog_LogOut_File::CutBack(C_BasicLog_FileStream& file, LONGLONG length) {
  // The text is read in whole characters, which start at even offsets behind the byte-order mark.
  LONGLONG position = (length - (m_minSize > 0 ? m_minSize : 0)) & ~LONGLONG{1};
  if (!file.Seek(position)) return;
  WCHAR c = 0;
  bool broken = false;
  while (file.Read(&c, sizeof c) == sizeof c) {
    position += sizeof c;
    if (IsLineBreak(c)) {
      broken = true;
    } else if (broken) {
      position -= sizeof c;
      break;
    }
  }
  if (!broken) position = length;
  std::basic_string<BYTE> block(kCutBlockBytes, 0);
  LONGLONG target = sizeof kByteOrderMark;
  for (LONGLONG source = position; source < length;) {
    if (!file.Seek(source)) return;
    const DWORD read = file.Read(block.data(), kCutBlockBytes);
    if (read == 0 || !file.Seek(target) || !file.WriteAll(block.data(), read)) return;
    source += read;
    target += read;
  }
  if (file.Seek(0) && file.WriteAll(&kByteOrderMark, sizeof kByteOrderMark) && file.Seek(target)) file.Truncate();
}

void C_BasicLog_LogOut_File::WriteBanner() {
  C_BasicLog_FileStream file = OpenForAppend();
  if (file) file.WriteAll(kBanner, sizeof kBanner - sizeof(WCHAR));
}
