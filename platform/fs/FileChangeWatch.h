// Tells the caches of file-system answers (mapped paths, parsed ini files, registry reads) when a name they depend
// on may have changed, by inotify: a folder is watched for entries of one name, matched without regard to case, and
// every event for that name moves its counters on. Pending events are read without blocking at each check.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// What a cached answer depends on: the counters of the watched names with the values they had when it was made.
class ChangeDependencies {
 public:
  // Starts watching `name` in `folder` (an empty folder is "/"). Call it before looking at the file system, so
  // that a change made meanwhile counts. A folder that cannot be watched makes the whole set count as changed.
  void Add(const std::string& folder, std::u16string_view name);
  // True while no event touched any of the names since they were added (and the events were checked).
  bool Unchanged() const;
  // True when one of the names was made, removed or renamed (or its folder went) since it was added, as opposed to
  // files changed in place: whatever was looked at may be another file now, even one with the same inode number.
  bool Replaced() const;
  bool Empty() const { return counters_.empty() && complete_; }

 private:
  // Events of any kind for a name, and those that make, remove or rename it.
  struct Counters {
    std::atomic<uint64_t> events{0};
    std::atomic<uint64_t> replacements{0};
  };
  struct Seen {
    std::shared_ptr<const Counters> counters;
    uint64_t events;
    uint64_t replacements;
  };
  friend class FileChangeWatcher;
  std::vector<Seen> counters_;
  uint64_t epoch_ = 0;
  bool complete_ = true;
};

// Reads the pending events, so that every change made before the call is seen by the caches; inside a
// ChangeSnapshot of this thread it does nothing.
void CheckForChanges();

// A count of the process that moves on whenever an event touches any watched name, events were lost, or
// NoteChange was called. An answer made only from watched names holds while the count stands still.
uint64_t ChangeGeneration();
// Moves the count on for a change that no watch of this process reports at once: a registry write of its own.
void NoteChange();
// Called by a cache layer that answers from something no watch covers (a path relative to the working folder, a
// folder that cannot be watched, a database asked directly), so that the answer in making is not kept by count.
void NoteUnwatchedAnswer();

// One check for a run of lookups on this thread: a settings lookup across many files sees the file system as it
// was when the snapshot began, with one system call instead of one a file.
class ChangeSnapshot {
 public:
  ChangeSnapshot();
  ~ChangeSnapshot();
  ChangeSnapshot(const ChangeSnapshot&) = delete;
  ChangeSnapshot& operator=(const ChangeSnapshot&) = delete;

  // The change count once the snapshot's events were read.
  uint64_t Generation() const { return generation_; }
  // True while every answer given on this thread since the snapshot began rests on watched names alone.
  bool AllWatched() const;

 private:
  uint64_t generation_;
  uint64_t unwatched_;
};

}  // namespace platform
