#include "platform/fs/FileChangeWatch.h"

#include <sys/inotify.h>
#include <unistd.h>

#include <mutex>
#include <unordered_map>

#include "platform/fs/FileNameMatch.h"
#include "platform/fs/UniqueFd.h"
#include "platform/types/WideString.h"

namespace {

// Every change of a folder's entries, of a file's bytes or attributes below it, and of the folder itself.
constexpr uint32_t kWatchMask = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_MODIFY | IN_CLOSE_WRITE |
                                IN_ATTRIB | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;
constexpr uint32_t kFolderGone = IN_IGNORED | IN_DELETE_SELF | IN_MOVE_SELF | IN_UNMOUNT;
constexpr uint32_t kNameReplaced = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO;
// Room for many events per read; the kernel never splits one.
constexpr size_t kEventBufferBytes = 16384;

thread_local int t_snapshots = 0;
// Answers given on this thread that rest on something no watch covers.
thread_local uint64_t t_unwatched = 0;

std::u16string Folded(std::u16string_view name) {
  std::u16string folded(name);
  for (char16_t& c : folded) c = platform::FoldFileNameCase(c);
  return folded;
}

}  // namespace

namespace platform {

// The one inotify instance of the process and the counters of the names watched through it.
class FileChangeWatcher {
 public:
  using Counters = ChangeDependencies::Counters;

  static FileChangeWatcher& Instance() {
    static FileChangeWatcher watcher;
    return watcher;
  }

  // The counters of `name` in `folder`, null when the folder cannot be watched.
  std::shared_ptr<const Counters> Watch(const std::string& folder, std::u16string_view name) {
    std::lock_guard<std::mutex> hold(lock_);
    if (!fd_) return nullptr;
    const int wd = inotify_add_watch(fd_.get(), folder.empty() ? "/" : folder.c_str(), kWatchMask);
    if (wd < 0) return nullptr;
    std::shared_ptr<Counters>& counters = folders_[wd][Folded(name)];
    if (!counters) counters = std::make_shared<Counters>();
    return counters;
  }

  void Poll() {
    std::lock_guard<std::mutex> hold(lock_);
    if (!fd_) return;
    alignas(inotify_event) char buffer[kEventBufferBytes];
    for (;;) {
      const ssize_t got = read(fd_.get(), buffer, sizeof buffer);
      if (got <= 0) return;
      for (ssize_t at = 0; at < got;) {
        const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
        Dispatch(*event);
        at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
      }
    }
  }

  uint64_t Epoch() const { return epoch_.load(); }
  uint64_t Generation() const { return generation_.load(std::memory_order_acquire); }
  void MoveGeneration() { generation_.fetch_add(1, std::memory_order_acq_rel); }

 private:
  using Names = std::unordered_map<std::u16string, std::shared_ptr<Counters>>;

  FileChangeWatcher() : fd_(inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {}

  void Count(Counters& counters, bool replaced) {
    ++counters.events;
    if (replaced) ++counters.replacements;
    MoveGeneration();
  }

  void Dispatch(const inotify_event& event) {
    if (event.mask & IN_Q_OVERFLOW) {
      ++epoch_;
      MoveGeneration();
    }
    const auto folder = folders_.find(event.wd);
    if (folder == folders_.end()) return;
    if (event.mask & kFolderGone) {
      for (auto& name : folder->second) Count(*name.second, true);
      if (event.mask & IN_IGNORED) folders_.erase(folder);
      return;
    }
    if (event.len == 0) return;
    const auto name = folder->second.find(Folded(Utf8ToUtf16(event.name)));
    if (name != folder->second.end()) Count(*name->second, (event.mask & kNameReplaced) != 0);
  }

  // Guards the watched folders and the reading of events, so a check returns only after every pending event has
  // moved its counters.
  std::mutex lock_;
  UniqueFd fd_;
  std::unordered_map<int, Names> folders_;
  // Moves on when events were lost, which counts as a replacement of everything.
  std::atomic<uint64_t> epoch_{1};
  // Moves on with every counted event, every loss of events and every change noted by this process.
  std::atomic<uint64_t> generation_{1};
};

void ChangeDependencies::Add(const std::string& folder, std::u16string_view name) {
  FileChangeWatcher& watcher = FileChangeWatcher::Instance();
  if (counters_.empty()) epoch_ = watcher.Epoch();
  std::shared_ptr<const Counters> counters = watcher.Watch(folder, name);
  if (counters == nullptr) {
    complete_ = false;
    NoteUnwatchedAnswer();
    return;
  }
  const uint64_t replacements = counters->replacements.load();
  const uint64_t events = counters->events.load();
  counters_.push_back(Seen{std::move(counters), events, replacements});
}

bool ChangeDependencies::Unchanged() const {
  if (!complete_) return false;
  if (!counters_.empty() && epoch_ != FileChangeWatcher::Instance().Epoch()) return false;
  for (const Seen& seen : counters_) {
    if (seen.counters->events.load() != seen.events) return false;
  }
  return true;
}

bool ChangeDependencies::Replaced() const {
  if (!complete_) return true;
  if (!counters_.empty() && epoch_ != FileChangeWatcher::Instance().Epoch()) return true;
  for (const Seen& seen : counters_) {
    if (seen.counters->replacements.load() != seen.replacements) return true;
  }
  return false;
}

void CheckForChanges() {
  if (t_snapshots == 0) FileChangeWatcher::Instance().Poll();
}

uint64_t ChangeGeneration() { return FileChangeWatcher::Instance().Generation(); }

void NoteChange() { FileChangeWatcher::Instance().MoveGeneration(); }

void NoteUnwatchedAnswer() { ++t_unwatched; }

ChangeSnapshot::ChangeSnapshot() {
  CheckForChanges();
  ++t_snapshots;
  generation_ = ChangeGeneration();
  unwatched_ = t_unwatched;
}

ChangeSnapshot::~ChangeSnapshot() { --t_snapshots; }

bool ChangeSnapshot::AllWatched() const { return t_unwatched == unwatched_; }

}  // namespace platform
