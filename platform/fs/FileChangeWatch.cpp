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
// Room for many events per read; the kernel never splits one.
constexpr size_t kEventBufferBytes = 16384;

thread_local int t_snapshots = 0;

std::u16string Folded(std::u16string_view name) {
  std::u16string folded(name);
  for (char16_t& c : folded) c = platform::FoldFileNameCase(c);
  return folded;
}

// The one inotify instance of the process and the counters of the names watched through it.
class Watcher {
 public:
  using Counter = std::atomic<uint64_t>;

  static Watcher& Instance() {
    static Watcher watcher;
    return watcher;
  }

  // The counter of `name` in `folder`, null when the folder cannot be watched.
  std::shared_ptr<const Counter> Watch(const std::string& folder, std::u16string_view name) {
    std::lock_guard<std::mutex> hold(lock_);
    if (!fd_) return nullptr;
    const int wd = inotify_add_watch(fd_.get(), folder.empty() ? "/" : folder.c_str(), kWatchMask);
    if (wd < 0) return nullptr;
    std::shared_ptr<Counter>& counter = folders_[wd][Folded(name)];
    if (!counter) counter = std::make_shared<Counter>(0);
    return counter;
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

 private:
  using Names = std::unordered_map<std::u16string, std::shared_ptr<Counter>>;

  Watcher() : fd_(inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {}

  void Dispatch(const inotify_event& event) {
    if (event.mask & IN_Q_OVERFLOW) ++epoch_;
    const auto folder = folders_.find(event.wd);
    if (folder == folders_.end()) return;
    if (event.mask & kFolderGone) {
      for (auto& name : folder->second) ++*name.second;
      if (event.mask & IN_IGNORED) folders_.erase(folder);
      return;
    }
    if (event.len == 0) return;
    const auto name = folder->second.find(Folded(Utf8ToUtf16(event.name)));
    if (name != folder->second.end()) ++*name->second;
  }

  // Guards the watched folders and the reading of events, so a check returns only after every pending event has
  // moved its counter.
  std::mutex lock_;
  platform::UniqueFd fd_;
  std::unordered_map<int, Names> folders_;
  // Moves on when events were lost, which counts as a change of everything.
  std::atomic<uint64_t> epoch_{1};
};

}  // namespace

namespace platform {

void ChangeDependencies::Add(const std::string& folder, std::u16string_view name) {
  Watcher& watcher = Watcher::Instance();
  if (counters_.empty()) epoch_ = watcher.Epoch();
  std::shared_ptr<const std::atomic<uint64_t>> counter = watcher.Watch(folder, name);
  if (counter == nullptr) {
    complete_ = false;
    return;
  }
  const uint64_t value = counter->load();
  counters_.push_back(Seen{std::move(counter), value});
}

bool ChangeDependencies::Unchanged() const {
  if (!complete_) return false;
  if (!counters_.empty() && epoch_ != Watcher::Instance().Epoch()) return false;
  for (const Seen& seen : counters_) {
    if (seen.counter->load() != seen.value) return false;
  }
  return true;
}

void CheckForChanges() {
  if (t_snapshots == 0) Watcher::Instance().Poll();
}

ChangeSnapshot::ChangeSnapshot() {
  CheckForChanges();
  ++t_snapshots;
}

ChangeSnapshot::~ChangeSnapshot() { --t_snapshots; }

}  // namespace platform
