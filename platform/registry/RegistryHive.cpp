#include "platform/registry/RegistryHive.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

#include "platform/fs/FileChangeWatch.h"
#include "platform/types/NameFold.h"
#include "platform/kernel/Clock.h"
#include "platform/types/ErrorCodes.h"
#include "platform/types/WideString.h"

namespace {

// How long one SQLite call waits for another process's lock, and how often a whole write is tried again after that.
constexpr int kBusyTimeoutMs = 5000;
constexpr int kWriteAttempts = 20;
constexpr auto kRetryPause = std::chrono::milliseconds(20);

constexpr char16_t kSeparator = u'\\';

// Names are kept as UTF-16LE, exactly as written. Folded names are kept big-endian so that SQLite's byte order of
// blobs is the order of UTF-16 code units, which makes the index sort them as enumeration needs.
// A name blob of odd length is not one this hive wrote; its stray last byte is ignored.
std::u16string NameFromBlob(std::string_view bytes) {
  return Utf16FromLittleEndian(bytes.substr(0, bytes.size() / 2 * 2));
}

std::string FoldedBytes(std::u16string_view name) {
  std::string bytes;
  for (char16_t unit : FoldName(name)) {
    bytes.push_back(static_cast<char>(unit >> 8));
    bytes.push_back(static_cast<char>(unit & 0xff));
  }
  return bytes;
}

// The folded path of a child: the parent's folded path, a separator (none below the root) and the folded name.
std::string ChildFoldedPath(const std::string& parent, std::u16string_view name) {
  return parent.empty() ? FoldedBytes(name) : parent + FoldedBytes(std::u16string(1, kSeparator)) + FoldedBytes(name);
}

std::string ChildPath(const std::string& parent, std::u16string_view name) {
  return parent.empty() ? Utf16ToLittleEndian(name)
                        : parent + Utf16ToLittleEndian(std::u16string(1, kSeparator)) + Utf16ToLittleEndian(name);
}

int64_t Now() {
  FILETIME now{};
  GetSystemTimeAsFileTime(&now);
  return static_cast<int64_t>((static_cast<uint64_t>(now.dwHighDateTime) << 32) | now.dwLowDateTime);
}

FILETIME ToFileTime(int64_t value) {
  const uint64_t v = static_cast<uint64_t>(value);
  return FILETIME{static_cast<DWORD>(v & 0xffffffffu), static_cast<DWORD>(v >> 32)};
}

LONG OpenError(int rc) { return rc == SQLITE_NOTADB || rc == SQLITE_CORRUPT ? ERROR_BADDB : ERROR_CANTOPEN; }

// A hive holds the user's settings and account data: its file is made, or left, readable by its owner only, and
// SQLite gives its journal files the same permissions.
void KeepOwnerOnly(const std::string& file, int createFlag) {
  const int fd = open(file.c_str(), O_RDWR | createFlag | O_CLOEXEC, S_IRUSR | S_IWUSR);
  if (fd < 0) return;
  struct stat status {};
  if (fstat(fd, &status) == 0 && (status.st_mode & (S_IRWXG | S_IRWXO)) != 0) {
    fchmod(fd, status.st_mode & (S_IRUSR | S_IWUSR));
  }
  close(fd);
}

}  // namespace

LONG RegistryHive::Open(const std::string& file, std::shared_ptr<RegistryHive>* hive) {
  std::shared_ptr<RegistryHive> opened(new RegistryHive(file));
  KeepOwnerOnly(file, O_CREAT);
  for (const char* journal : {"-wal", "-shm"}) KeepOwnerOnly(file + journal, 0);
  const int rc = opened->db_.Open(file);
  if (rc != SQLITE_OK) {
    opened->RecordFailure();
    return OpenError(rc);
  }
  sqlite3_busy_timeout(opened->db_.Handle(), kBusyTimeoutMs);
  int mode = SQLITE_BUSY;
  for (int attempt = 0; attempt < kWriteAttempts && mode == SQLITE_BUSY; ++attempt) {
    mode = opened->db_.Execute("PRAGMA journal_mode=WAL");
    if (mode == SQLITE_BUSY) std::this_thread::sleep_for(kRetryPause);
  }
  if (mode != SQLITE_OK) {
    opened->RecordFailure();
    return OpenError(mode);
  }
  // A commit is synced to disk at the next checkpoint rather than at once, as Windows writes the registry lazily;
  // RegFlushKey forces the checkpoint.
  opened->db_.Execute("PRAGMA synchronous=NORMAL");
  const LONG schema = opened->CreateSchema();
  if (schema != ERROR_SUCCESS) return schema;
  *hive = std::move(opened);
  return ERROR_SUCCESS;
}

// Other processes learn of a write from the write-ahead log's events, but the log is written before the commit
// becomes visible (the index in shared memory changes without an event). A touch of the log after the commit gives
// their watches one more event, so an answer read in between never outlives the commit.
void RegistryHive::AnnounceCommit() const { utimensat(AT_FDCWD, (file_ + "-wal").c_str(), nullptr, 0); }

template <class Body>
LONG RegistryHive::Write(Body body) {
  std::lock_guard<std::mutex> lock(connectionLock_);
  cache_.Clear();
  for (int attempt = 0;; ++attempt) {
    const bool retry = attempt + 1 < kWriteAttempts;
    int rc = db_.Execute("BEGIN IMMEDIATE");
    if (rc == SQLITE_BUSY && retry) {
      std::this_thread::sleep_for(kRetryPause);
      continue;
    }
    if (rc != SQLITE_OK) return StoreError();
    const LONG result = body();
    if (result != ERROR_SUCCESS) {
      db_.Execute("ROLLBACK");
      return result;
    }
    rc = db_.Execute("COMMIT");
    if (rc == SQLITE_OK) {
      // Answers made from the registry before the commit are stale from now on, whatever the watches report.
      platform::NoteChange();
      AnnounceCommit();
      return ERROR_SUCCESS;
    }
    // The rollback replaces the connection's error, so the failure of the commit is taken first.
    const LONG failed = rc != SQLITE_BUSY || !retry ? StoreError() : ERROR_SUCCESS;
    db_.Execute("ROLLBACK");
    if (failed != ERROR_SUCCESS) return failed;
    std::this_thread::sleep_for(kRetryPause);
  }
}

std::string RegistryHive::LastStoreError() {
  std::lock_guard<std::mutex> lock(connectionLock_);
  return lastStoreError_;
}

// A connection that could not even be allocated (null) reads as SQLITE_NOMEM, "out of memory".
void RegistryHive::RecordFailure() {
  sqlite3* connection = db_.Handle();
  lastStoreError_ = "SQLite error " + std::to_string(sqlite3_errcode(connection)) + " (extended " +
                    std::to_string(sqlite3_extended_errcode(connection)) + "): " + sqlite3_errmsg(connection);
  std::fprintf(stderr, "[registry] %s: %s\n", file_.c_str(), lastStoreError_.c_str());
}

LONG RegistryHive::StoreError() {
  RecordFailure();
  return ERROR_REGISTRY_IO_FAILED;
}

LONG RegistryHive::Done(int rc) { return rc == SQLITE_DONE ? ERROR_SUCCESS : StoreError(); }

LONG RegistryHive::CreateSchema() {
  return Write([this]() -> LONG {
    const int rc = db_.Execute(
        "CREATE TABLE IF NOT EXISTS keys("
        " id INTEGER PRIMARY KEY AUTOINCREMENT,"
        " parent INTEGER,"
        " name BLOB NOT NULL,"
        " folded BLOB NOT NULL,"
        " path BLOB NOT NULL,"
        " folded_path BLOB NOT NULL UNIQUE,"
        " last_write INTEGER NOT NULL);"
        "CREATE INDEX IF NOT EXISTS keys_children ON keys(parent, folded);"
        "CREATE TABLE IF NOT EXISTS vals("
        " key INTEGER NOT NULL,"
        " name BLOB NOT NULL,"
        " folded BLOB NOT NULL,"
        " type INTEGER NOT NULL,"
        " data BLOB NOT NULL,"
        " PRIMARY KEY(key, folded)) WITHOUT ROWID;");
    if (rc != SQLITE_OK) return StoreError();
    SqliteStatement root(db_,
                         "INSERT OR IGNORE INTO keys(id, parent, name, folded, path, folded_path, last_write)"
                         " VALUES(?1, NULL, x'', x'', x'', x'', ?2)");
    return Done(root.Bind(1, kRootKey).Bind(2, Now()).Step());
  });
}

LONG RegistryHive::KeyFoldedPath(int64_t key, std::string* foldedPath) {
  SqliteStatement query(db_, "SELECT folded_path FROM keys WHERE id = ?1");
  const int rc = query.Bind(1, key).Step();
  if (rc == SQLITE_DONE) return ERROR_KEY_DELETED;
  if (rc != SQLITE_ROW) return StoreError();
  *foldedPath = query.Blob(0);
  return ERROR_SUCCESS;
}

LONG RegistryHive::FindPath(int64_t key, const RegistryPath& path, int64_t* found, std::string* foldedPath) {
  std::string folded;
  const LONG status = KeyFoldedPath(key, &folded);
  if (status != ERROR_SUCCESS) return status;
  if (path.empty()) {
    *found = key;
    *foldedPath = folded;
    return ERROR_SUCCESS;
  }
  for (const std::u16string& component : path) folded = ChildFoldedPath(folded, component);
  SqliteStatement query(db_, "SELECT id FROM keys WHERE folded_path = ?1");
  const int rc = query.Bind(1, folded).Step();
  if (rc == SQLITE_DONE) return ERROR_FILE_NOT_FOUND;
  if (rc != SQLITE_ROW) return StoreError();
  *found = query.Int(0);
  *foldedPath = std::move(folded);
  return ERROR_SUCCESS;
}

LONG RegistryHive::Touch(int64_t key) {
  SqliteStatement update(db_, "UPDATE keys SET last_write = ?1 WHERE id = ?2");
  return Done(update.Bind(1, Now()).Bind(2, key).Step());
}

LONG RegistryHive::OpenKey(int64_t key, const RegistryPath& path, int64_t* found) {
  std::lock_guard<std::mutex> lock(connectionLock_);
  cache_.Refresh(db_);
  std::string relative;
  for (const std::u16string& component : path) relative = ChildFoldedPath(relative, component);
  LONG status = ERROR_SUCCESS;
  if (cache_.FindKey(key, relative, &status, found)) return status;
  std::string folded;
  status = FindPath(key, path, found, &folded);
  cache_.StoreKey(key, relative, status, *found);
  return status;
}

LONG RegistryHive::KeyExists(int64_t key) {
  std::lock_guard<std::mutex> lock(connectionLock_);
  cache_.Refresh(db_);
  LONG status = ERROR_SUCCESS;
  int64_t same = key;
  if (cache_.FindKey(key, std::string(), &status, &same)) return status;
  std::string folded;
  status = KeyFoldedPath(key, &folded);
  cache_.StoreKey(key, std::string(), status, key);
  return status;
}

LONG RegistryHive::Flush(int64_t key) {
  std::lock_guard<std::mutex> lock(connectionLock_);
  std::string folded;
  const LONG exists = KeyFoldedPath(key, &folded);
  if (exists != ERROR_SUCCESS) return exists;
  // A full checkpoint waits (within the busy time-out) for other connections to finish, copies the whole log into
  // the database file and syncs it.
  const int rc = sqlite3_wal_checkpoint_v2(db_.Handle(), nullptr, SQLITE_CHECKPOINT_FULL, nullptr, nullptr);
  return rc == SQLITE_OK ? ERROR_SUCCESS : StoreError();
}

LONG RegistryHive::CreateKey(int64_t key, const RegistryPath& path, int64_t* created, bool* isNew) {
  return Write([&]() -> LONG {
    SqliteStatement start(db_, "SELECT path, folded_path FROM keys WHERE id = ?1");
    int rc = start.Bind(1, key).Step();
    if (rc == SQLITE_DONE) return ERROR_KEY_DELETED;
    if (rc != SQLITE_ROW) return StoreError();
    std::string currentPath = start.Blob(0);
    std::string currentFolded = start.Blob(1);
    int64_t current = key;
    bool madeLast = false;
    for (const std::u16string& component : path) {
      const std::string childFolded = ChildFoldedPath(currentFolded, component);
      const std::string childPath = ChildPath(currentPath, component);
      SqliteStatement find(db_, "SELECT id, path FROM keys WHERE folded_path = ?1");
      rc = find.Bind(1, childFolded).Step();
      if (rc == SQLITE_ROW) {
        current = find.Int(0);
        currentPath = find.Blob(1);
        madeLast = false;
      } else if (rc == SQLITE_DONE) {
        SqliteStatement insert(db_,
                               "INSERT INTO keys(parent, name, folded, path, folded_path, last_write)"
                               " VALUES(?1, ?2, ?3, ?4, ?5, ?6)");
        rc = insert.Bind(1, current)
                 .Bind(2, Utf16ToLittleEndian(component))
                 .Bind(3, FoldedBytes(component))
                 .Bind(4, childPath)
                 .Bind(5, childFolded)
                 .Bind(6, Now())
                 .Step();
        if (rc != SQLITE_DONE) return StoreError();
        const LONG touched = Touch(current);
        if (touched != ERROR_SUCCESS) return touched;
        current = sqlite3_last_insert_rowid(db_.Handle());
        currentPath = childPath;
        madeLast = true;
      } else {
        return StoreError();
      }
      currentFolded = childFolded;
    }
    *created = current;
    *isNew = madeLast;
    return ERROR_SUCCESS;
  });
}

LONG RegistryHive::QueryValue(int64_t key, std::u16string_view name, RegistryValue* value) {
  std::lock_guard<std::mutex> lock(connectionLock_);
  cache_.Refresh(db_);
  const std::string foldedName = FoldedBytes(name);
  LONG status = ERROR_SUCCESS;
  if (cache_.FindValue(key, foldedName, &status, value)) return status;
  status = ReadValue(key, foldedName, value);
  cache_.StoreValue(key, foldedName, status, *value);
  return status;
}

LONG RegistryHive::ReadValue(int64_t key, const std::string& foldedName, RegistryValue* value) {
  SqliteStatement query(db_, "SELECT type, data FROM vals WHERE key = ?1 AND folded = ?2");
  const int rc = query.Bind(1, key).Bind(2, foldedName).Step();
  if (rc == SQLITE_ROW) {
    value->type = static_cast<DWORD>(query.Int(0));
    value->data = query.Blob(1);
    return ERROR_SUCCESS;
  }
  if (rc != SQLITE_DONE) return StoreError();
  std::string folded;
  const LONG exists = KeyFoldedPath(key, &folded);
  return exists == ERROR_SUCCESS ? ERROR_FILE_NOT_FOUND : exists;
}

LONG RegistryHive::SetValue(int64_t key, std::u16string_view name, DWORD type, std::string_view data) {
  return Write([&]() -> LONG {
    std::string folded;
    const LONG exists = KeyFoldedPath(key, &folded);
    if (exists != ERROR_SUCCESS) return exists;
    // A value written again keeps the spelling of its name from the first write, as Windows keeps it.
    SqliteStatement upsert(db_,
                           "INSERT INTO vals(key, name, folded, type, data) VALUES(?1, ?2, ?3, ?4, ?5)"
                           " ON CONFLICT(key, folded) DO UPDATE SET type = excluded.type, data = excluded.data");
    const int rc = upsert.Bind(1, key)
                       .Bind(2, Utf16ToLittleEndian(name))
                       .Bind(3, FoldedBytes(name))
                       .Bind(4, static_cast<int64_t>(type))
                       .Bind(5, data)
                       .Step();
    if (rc != SQLITE_DONE) return StoreError();
    return Touch(key);
  });
}

LONG RegistryHive::DeleteValue(int64_t key, std::u16string_view name) {
  return Write([&]() -> LONG {
    std::string folded;
    const LONG exists = KeyFoldedPath(key, &folded);
    if (exists != ERROR_SUCCESS) return exists;
    SqliteStatement remove(db_, "DELETE FROM vals WHERE key = ?1 AND folded = ?2");
    if (remove.Bind(1, key).Bind(2, FoldedBytes(name)).Step() != SQLITE_DONE) return StoreError();
    if (db_.Changes() == 0) return ERROR_FILE_NOT_FOUND;
    return Touch(key);
  });
}

LONG RegistryHive::RemoveKeyRows(int64_t key, const std::string& foldedPath, bool keepKey) {
  // Descendants are the keys whose folded path continues the key's path after a separator: a range of the unique
  // index, between the path followed by '\' and the path followed by the next code unit, ']'. Below the root they
  // are all keys but the root.
  const bool root = key == kRootKey;
  const char* descendants = root ? "SELECT id FROM keys WHERE id != ?3"
                                 : "SELECT id FROM keys WHERE folded_path > ?1 AND folded_path < ?2 AND id != ?3";
  const std::string below = foldedPath + std::string("\0\\", 2);
  const std::string after = foldedPath + std::string("\0]", 2);
  SqliteStatement values(db_, (std::string("DELETE FROM vals WHERE key = ?3 OR key IN (") + descendants + ")"));
  if (values.Bind(1, below).Bind(2, after).Bind(3, key).Step() != SQLITE_DONE) return StoreError();
  SqliteStatement keys(db_, (std::string("DELETE FROM keys WHERE id IN (") + descendants + ")"));
  if (keys.Bind(1, below).Bind(2, after).Bind(3, key).Step() != SQLITE_DONE) return StoreError();
  if (keepKey) return Touch(key);
  SqliteStatement parentOf(db_, "SELECT parent FROM keys WHERE id = ?1");
  if (parentOf.Bind(1, key).Step() != SQLITE_ROW) return StoreError();
  const int64_t parent = parentOf.Int(0);
  SqliteStatement self(db_, "DELETE FROM keys WHERE id = ?1");
  if (self.Bind(1, key).Step() != SQLITE_DONE) return StoreError();
  return Touch(parent);
}

LONG RegistryHive::DeleteKey(int64_t key, const RegistryPath& path) {
  return Write([&]() -> LONG {
    int64_t target = 0;
    std::string folded;
    const LONG found = FindPath(key, path, &target, &folded);
    if (found != ERROR_SUCCESS) return found;
    if (target == kRootKey) return ERROR_ACCESS_DENIED;
    SqliteStatement children(db_, "SELECT 1 FROM keys WHERE parent = ?1 LIMIT 1");
    const int rc = children.Bind(1, target).Step();
    if (rc == SQLITE_ROW) return ERROR_ACCESS_DENIED;
    if (rc != SQLITE_DONE) return StoreError();
    return RemoveKeyRows(target, folded, false);
  });
}

LONG RegistryHive::DeleteTree(int64_t key, const RegistryPath& path, bool keepKey) {
  return Write([&]() -> LONG {
    int64_t target = 0;
    std::string folded;
    const LONG found = FindPath(key, path, &target, &folded);
    if (found != ERROR_SUCCESS) return found;
    if (target == kRootKey && !keepKey) return ERROR_ACCESS_DENIED;
    return RemoveKeyRows(target, folded, keepKey);
  });
}

LONG RegistryHive::EnumKey(int64_t key, DWORD index, std::u16string* name, FILETIME* lastWrite) {
  std::lock_guard<std::mutex> lock(connectionLock_);
  SqliteStatement query(db_, "SELECT name, last_write FROM keys WHERE parent = ?1 ORDER BY folded LIMIT 1 OFFSET ?2");
  const int rc = query.Bind(1, key).Bind(2, static_cast<int64_t>(index)).Step();
  if (rc == SQLITE_ROW) {
    *name = NameFromBlob(query.Blob(0));
    *lastWrite = ToFileTime(query.Int(1));
    return ERROR_SUCCESS;
  }
  if (rc != SQLITE_DONE) return StoreError();
  std::string folded;
  const LONG exists = KeyFoldedPath(key, &folded);
  return exists == ERROR_SUCCESS ? ERROR_NO_MORE_ITEMS : exists;
}

LONG RegistryHive::EnumValue(int64_t key, DWORD index, std::u16string* name, RegistryValue* value) {
  std::lock_guard<std::mutex> lock(connectionLock_);
  SqliteStatement query(db_, "SELECT name, type, data FROM vals WHERE key = ?1 ORDER BY folded LIMIT 1 OFFSET ?2");
  const int rc = query.Bind(1, key).Bind(2, static_cast<int64_t>(index)).Step();
  if (rc == SQLITE_ROW) {
    *name = NameFromBlob(query.Blob(0));
    value->type = static_cast<DWORD>(query.Int(1));
    value->data = query.Blob(2);
    return ERROR_SUCCESS;
  }
  if (rc != SQLITE_DONE) return StoreError();
  std::string folded;
  const LONG exists = KeyFoldedPath(key, &folded);
  return exists == ERROR_SUCCESS ? ERROR_NO_MORE_ITEMS : exists;
}

LONG RegistryHive::QueryInfo(int64_t key, RegistryKeyInfo* info) {
  std::lock_guard<std::mutex> lock(connectionLock_);
  // One read transaction, so the counts and the time describe the same state of the key.
  if (db_.Execute("BEGIN") != SQLITE_OK) return StoreError();
  LONG status = ERROR_SUCCESS;
  {
    SqliteStatement self(db_, "SELECT last_write FROM keys WHERE id = ?1");
    SqliteStatement keys(db_, "SELECT count(*), coalesce(max(length(name)), 0) FROM keys WHERE parent = ?1");
    SqliteStatement values(db_,
                           "SELECT count(*), coalesce(max(length(name)), 0), coalesce(max(length(data)), 0)"
                           " FROM vals WHERE key = ?1");
    const int rc = self.Bind(1, key).Step();
    if (rc == SQLITE_DONE) {
      status = ERROR_KEY_DELETED;
    } else if (rc != SQLITE_ROW || keys.Bind(1, key).Step() != SQLITE_ROW || values.Bind(1, key).Step() != SQLITE_ROW) {
      status = StoreError();
    } else {
      info->lastWrite = ToFileTime(self.Int(0));
      info->subKeys = static_cast<DWORD>(keys.Int(0));
      info->maxSubKeyChars = static_cast<DWORD>(keys.Int(1) / 2);
      info->values = static_cast<DWORD>(values.Int(0));
      info->maxValueNameChars = static_cast<DWORD>(values.Int(1) / 2);
      info->maxValueBytes = static_cast<DWORD>(values.Int(2));
    }
  }
  db_.Execute("COMMIT");
  return status;
}
