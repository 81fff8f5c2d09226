/*
 * Works through the archive in three passes over one list, m_entries. Plan checks the entries and
 * fills the list, UnpackAll writes the files below the staging folder, and PlaceAll renames them
 * into the target. A pass runs only when the one before it succeeded, so a refused entry ends the
 * run before the target folder is even opened. The byte total from Plan is the scale for the
 * progress that UnpackFile advances, and the reporter can stop the run up to the end of unpacking.
 */
#include "ArchiveUnpacker.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

#include <memory>
#include <set>
#include <vector>

#include "ArchiveLimits.h"
#include "StagingFolder.h"
#include "platform/types/WideString.h"

namespace rkzip {

namespace {

// Bytes read from an entry and written at a time; progress is reported after each.
constexpr size_t kCopyBytes = 256 * 1024;

struct ArchiveCloser {
  void operator()(zip_t* archive) const { zip_discard(archive); }
};
struct EntryCloser {
  void operator()(zip_file_t* file) const { zip_fclose(file); }
};

// A folder or plain file by the entry's Unix mode, when it carries one; links, devices and pipes are refused.
bool IsPlainKind(zip_t* archive, uint64_t index) {
  zip_uint8_t system = 0;
  zip_uint32_t attributes = 0;
  if (zip_file_get_external_attributes(archive, index, 0, &system, &attributes) != 0) return false;
  if (system != ZIP_OPSYS_UNIX) return true;
  // The Unix mode sits in the upper 16 bits: 0x81A40000 gives 0x8000, a regular file, while
  // 0xA1FF0000 gives 0xA000, a link, and is refused. A mode without kind bits passes.
  const mode_t kind = (attributes >> 16) & S_IFMT;
  return kind == 0 || kind == S_IFREG || kind == S_IFDIR;
}

// Needs at least one component, which ParseEntryName guarantees. "a/b/c.txt" gives a and b;
// "c.txt" gives an empty list, for which OpenFolders returns the base folder itself.
std::vector<std::string> Parents(const EntryPath& path) {
  return std::vector<std::string>(path.components.begin(), path.components.end() - 1);
}

bool WriteAll(int fd, const char* data, size_t size) {
  // write may take fewer bytes than asked, so the rest is offered again.
  while (size > 0) {
    const ssize_t written = write(fd, data, size);
    if (written <= 0) return false;
    data += written;
    size -= static_cast<size_t>(written);
  }
  return true;
}

}  // namespace

ArchiveUnpacker::ArchiveUnpacker(std::string archive, std::string folder, std::u16string windowsFolder,
                                 ZipReporter& reporter)
    : m_archive(std::move(archive)),
      m_folder(std::move(folder)),
      m_windowsFolder(std::move(windowsFolder)),
      m_reporter(reporter) {}

bool ArchiveUnpacker::Run() {
  int error = 0;
  const std::unique_ptr<zip_t, ArchiveCloser> archive(zip_open(m_archive.c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &error));
  if (archive == nullptr || !Plan(archive.get())) return false;
  // Destroyed when Run returns, after PlaceAll, so files of a failed unpacking are removed with
  // it.
  const StagingFolder staging(m_folder);
  return staging.IsOpen() && UnpackAll(archive.get(), staging) && PlaceAll(staging);
}

bool ArchiveUnpacker::Plan(zip_t* archive) {
  const zip_int64_t count = zip_get_num_entries(archive, 0);
  // The sign is tested before the cast, which would turn -1 into a huge count.
  if (count < 0 || static_cast<uint64_t>(count) > kMaxEntries) return false;
  uint64_t total = 0;
  std::set<std::string> paths;
  for (uint64_t index = 0; index < static_cast<uint64_t>(count); ++index) {
    if (!PlanEntry(archive, index, total)) return false;
    std::string joined;
    // Joining the parsed components makes both separators alike: "a\b" and "a/b" both become
    // "a/b/" and count as the same path.
    for (const std::string& component : m_entries.back().path.components) joined += component + "/";
    // One path named twice would be unpacked over itself; a folder may be named again by its files.
    if (!m_entries.back().path.isFolder && !paths.insert(joined).second) return false;
  }
  m_totalBytes = total;
  return true;
}

bool ArchiveUnpacker::PlanEntry(zip_t* archive, uint64_t index, uint64_t& total) {
  zip_stat_t stat;
  zip_stat_init(&stat);
  const char* name = zip_get_name(archive, index, ZIP_FL_ENC_GUESS);
  if (name == nullptr || zip_stat_index(archive, index, 0, &stat) != 0 || !IsPlainKind(archive, index)) return false;
  const std::optional<EntryPath> path = ParseEntryName(name);
  // A field of stat holds a value only when its valid bit is set. An unknown size is refused
  // because UnpackFile checks the data against it.
  const bool known = (stat.valid & ZIP_STAT_SIZE) != 0;
  const bool plain = (stat.valid & ZIP_STAT_ENCRYPTION_METHOD) == 0 || stat.encryption_method == ZIP_EM_NONE;
  if (!path || !known || !plain || stat.size > kMaxEntryBytes || (path->isFolder && stat.size != 0)) return false;
  total += stat.size;
  if (total > kMaxArchiveBytes) return false;
  // -1 marks an entry without a time; UnpackFile then leaves the file's times alone.
  const int64_t modified = (stat.valid & ZIP_STAT_MTIME) != 0 ? static_cast<int64_t>(stat.mtime) : -1;
  m_entries.push_back({index, *path, name, stat.size, modified});
  return true;
}

bool ArchiveUnpacker::UnpackAll(zip_t* archive, const StagingFolder& staging) {
  if (!m_reporter.Progress(0, m_totalBytes)) return false;
  for (const Entry& entry : m_entries) {
    // Opening the folders also creates them, so a folder entry needs nothing more.
    const platform::UniqueFd folder =
        StagingFolder::OpenFolders(staging.StagingFd(), entry.path.isFolder ? entry.path.components : Parents(entry.path));
    if (!folder || (!entry.path.isFolder && !UnpackFile(archive, entry, folder.get()))) return false;
  }
  return m_reporter.Progress(m_totalBytes, m_totalBytes);
}

bool ArchiveUnpacker::UnpackFile(zip_t* archive, const Entry& entry, int folderFd) {
  const std::unique_ptr<zip_file_t, EntryCloser> source(zip_fopen_index(archive, entry.index, 0));
  const platform::UniqueFd target(openat(folderFd, entry.path.components.back().c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644));
  if (source == nullptr || !target) return false;
  std::vector<char> buffer(kCopyBytes);
  uint64_t written = 0;
  for (;;) {
    const zip_int64_t read = zip_fread(source.get(), buffer.data(), buffer.size());
    if (read < 0) return false;
    if (read == 0) break;
    written += static_cast<uint64_t>(read);
    // The size planned is a claim that the data must meet. With 10 planned and 12 read, the block
    // is refused before it is written; too few bytes fail after the loop.
    if (written > entry.size || !WriteAll(target.get(), buffer.data(), static_cast<size_t>(read))) return false;
    m_doneBytes += static_cast<uint64_t>(read);
    if (!m_reporter.Progress(m_doneBytes, m_totalBytes)) return false;
  }
  if (written != entry.size) return false;
  if (entry.modified >= 0) {
    // Set after the last write, which would otherwise move the modification time again. The access
    // time is left as it is.
    const timespec times[2] = {{0, UTIME_OMIT}, {static_cast<time_t>(entry.modified), 0}};
    futimens(target.get(), times);
  }
  return true;
}

// Moves every unpacked file from the staging folder to its place, replacing what was there, and reports it.
bool ArchiveUnpacker::PlaceAll(const StagingFolder& staging) {
  for (const Entry& entry : m_entries) {
    const std::vector<std::string> parents = entry.path.isFolder ? entry.path.components : Parents(entry.path);
    const platform::UniqueFd to = StagingFolder::OpenFolders(staging.TargetFd(), parents);
    if (!to) return false;
    std::u16string windowsPath = m_windowsFolder;
    // With "C:\out\" and the entry "a/b.txt" this builds "C:\out\a\b.txt\", and pop_back takes the
    // last backslash off.
    for (const std::string& component : entry.path.components) windowsPath += Utf8ToUtf16(component) + u"\\";
    windowsPath.pop_back();
    if (!entry.path.isFolder) {
      // Folders are made in the target rather than moved, so one that exists keeps its other
      // files; plain files are renamed.
      const platform::UniqueFd from = StagingFolder::OpenFolders(staging.StagingFd(), parents);
      const char* leaf = entry.path.components.back().c_str();
      if (!from || renameat(from.get(), leaf, to.get(), leaf) != 0) return false;
    }
    m_reporter.File(Utf8ToUtf16(entry.name), windowsPath);
  }
  return true;
}

}  // namespace rkzip
