/*
 * Packs in two phases: it first lists every file to take, then has libzip write them. Run splits
 * the pattern into folder and name and maps the archive's path, Collect fills m_files folder by
 * folder, and Write adds one source per listed file. libzip reads and compresses the files only in
 * zip_close, so progress and stop requests are handled there. A failure in either phase fails the
 * whole run.
 */
#include "ArchivePacker.h"

#include <sys/stat.h>
#include <zip.h>

#include <memory>

#include "ArchiveLimits.h"
#include "platform/fs/DriveMap.h"
#include "platform/fs/FindFile.h"
#include "platform/fs/FullPath.h"
#include "platform/types/WideString.h"

namespace rkzip {

namespace {

// Folder levels below the pattern's folder that are searched.
constexpr int kMaxFolderDepth = 64;

bool HasWildcard(std::u16string_view name) { return name.find_first_of(u"*?") != std::u16string_view::npos; }

bool IsDots(const WCHAR* name) {
  return (name[0] == u'.' && name[1] == u'\0') || (name[0] == u'.' && name[1] == u'.' && name[2] == u'\0');
}

// Compares device and inode, so two spellings of one path or two hard links count as the same
// file. When either path does not exist the answer is false.
bool SameFile(const std::string& a, const std::string& b) {
  struct stat first {};
  struct stat second {};
  return stat(a.c_str(), &first) == 0 && stat(b.c_str(), &second) == 0 && first.st_dev == second.st_dev &&
         first.st_ino == second.st_ino;
}

// The entries of a FindFirstFileW search, closed when the object goes.
class Search {
 public:
  explicit Search(const std::u16string& pattern) : m_handle(FindFirstFileW(pattern.c_str(), &m_data)) {}
  ~Search() {
    if (m_handle != INVALID_HANDLE_VALUE) FindClose(m_handle);
  }
  // A copy would close the same search handle twice.
  Search(const Search&) = delete;
  Search& operator=(const Search&) = delete;

  // The next entry, or null after the last.
  const WIN32_FIND_DATAW* Next() {
    // The result points into the object's own buffer, which the next call overwrites.
    if (m_handle == INVALID_HANDLE_VALUE) return nullptr;
    if (m_first) {
      m_first = false;
      return &m_data;
    }
    return FindNextFileW(m_handle, &m_data) ? &m_data : nullptr;
  }

 private:
  // Must stay declared before the handle: members are initialized in this order, and the search
  // that yields the handle already fills this record.
  WIN32_FIND_DATAW m_data{};
  HANDLE m_handle;
  bool m_first = true;
};

struct ArchiveDiscarder {
  // zip_discard frees the archive without writing its changes to disk.
  void operator()(zip_t* archive) const {
    if (archive != nullptr) zip_discard(archive);
  }
};

void ReportProgress(zip_t*, double share, void* reporter) {
  // The share runs from 0 to 1 and is reported in thousandths, so 0.5 becomes 500 of 1000.
  static_cast<ZipReporter*>(reporter)->Progress(static_cast<uint64_t>(share * 1000), 1000);
}

// A nonzero answer makes libzip cancel the zip_close in progress.
int AskStop(zip_t*, void* reporter) { return static_cast<ZipReporter*>(reporter)->Stopped() ? 1 : 0; }

}  // namespace

ArchivePacker::ArchivePacker(std::u16string archive, std::u16string pattern, bool subfolders, ZipReporter& reporter)
    : m_archive(std::move(archive)), m_pattern(std::move(pattern)), m_subfolders(subfolders), m_reporter(reporter) {}

bool ArchivePacker::Run() {
  const std::u16string full = platform::FullWindowsPath(m_pattern);
  const size_t separator = full.rfind(u'\\');
  const platform::LinuxPath archive = platform::MapToLinux(platform::FullWindowsPath(m_archive));
  // `C:\Photos\*.jpg` splits into `C:\Photos\` and `*.jpg`. A pattern that ends in a backslash
  // names no file and is refused.
  if (separator == std::u16string::npos || separator + 1 == full.size() || !archive) return false;
  m_archiveLinux = archive.path;
  m_namePattern = full.substr(separator + 1);
  if (!Collect(full.substr(0, separator + 1), std::string(), 0) || m_files.empty()) return false;
  return Write(archive.path);
}

// The prefix grows with each level and uses forward slashes, as ZIP names do: `a.jpg` in subfolder
// `2020` becomes `2020/a.jpg`.
bool ArchivePacker::Collect(const std::u16string& folder, const std::string& prefix, int depth) {
  Search matches(folder + m_namePattern);
  while (const WIN32_FIND_DATAW* found = matches.Next()) {
    if ((found->dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) != 0) continue;
    const std::u16string path = folder + found->cFileName;
    const platform::LinuxPath linux = platform::MapToLinux(path);
    if (!linux) return false;
    // An earlier archive in the searched folder may match the pattern itself and must not be
    // packed into its successor.
    if (SameFile(linux.path, m_archiveLinux)) continue;
    if (m_files.size() >= kMaxEntries) return false;
    m_files.push_back({path, linux.path, prefix + Utf16ToUtf8(found->cFileName)});
  }
  if (!m_subfolders || !HasWildcard(m_namePattern)) return true;
  // Too deep a tree fails the pack instead of silently leaving files out.
  if (depth >= kMaxFolderDepth) return false;
  // Folders need a search of their own, since a folder's name seldom fits a file pattern such as
  // `*.jpg`.
  Search folders(folder + u"*");
  while (const WIN32_FIND_DATAW* found = folders.Next()) {
    const bool plainFolder = (found->dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 &&
                             (found->dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0;
    if (!plainFolder || IsDots(found->cFileName)) continue;
    const std::u16string name = found->cFileName;
    if (!Collect(folder + name + u"\\", prefix + Utf16ToUtf8(name) + "/", depth + 1)) return false;
  }
  return true;
}

bool ArchivePacker::Write(const std::string& archivePath) {
  int error = 0;
  std::unique_ptr<zip_t, ArchiveDiscarder> archive(zip_open(archivePath.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error));
  if (archive == nullptr) return false;
  for (const File& file : m_files) {
    zip_source_t* source = zip_source_file(archive.get(), file.linuxPath.c_str(), 0, -1);
    if (source == nullptr) return false;
    if (zip_file_add(archive.get(), file.entryName.c_str(), source, ZIP_FL_ENC_UTF_8) < 0) {
      // libzip takes over the source only when the add succeeds; after a failure it still has to
      // be freed here.
      zip_source_free(source);
      return false;
    }
  }
  zip_register_progress_callback_with_state(archive.get(), 0.01, ReportProgress, nullptr, &m_reporter);
  zip_register_cancel_callback_with_state(archive.get(), AskStop, nullptr, &m_reporter);
  if (zip_close(archive.get()) != 0) return false;
  // A successful zip_close has already freed the archive, so the pointer is let go without the
  // deleter. After a failed close the deleter still has to discard it.
  archive.release();
  if (m_reporter.Stopped()) return false;
  // Files are reported only now, once the archive is complete, so a failed pack names none.
  for (const File& file : m_files) m_reporter.File(file.windowsPath, Utf8ToUtf16(file.entryName));
  return true;
}

}  // namespace rkzip
