// One registry hive in one SQLite database: keys by id with their names in original case and folded for lookups,
// typed values with their bytes as written, last-write times. Every write is one IMMEDIATE transaction, retried
// while another process holds the database, so concurrent writers in several processes never lose a change.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "platform/registry/RegistryReadCache.h"
#include "platform/registry/SqliteDatabase.h"
#include "platform/types/BaseTypes.h"

struct RegistryValue {
  DWORD type = 0;
  std::string data;  // the value's bytes exactly as stored
};

struct RegistryKeyInfo {
  DWORD subKeys = 0;
  DWORD maxSubKeyChars = 0;
  DWORD values = 0;
  DWORD maxValueNameChars = 0;
  DWORD maxValueBytes = 0;
  FILETIME lastWrite{};
};

// A relative key path split at its backslashes; every component is non-empty.
using RegistryPath = std::vector<std::u16string>;

class RegistryHive {
 public:
  static constexpr int64_t kRootKey = 1;

  // Opens or creates the database file; the result is a Win32 error code.
  static LONG Open(const std::string& file, std::shared_ptr<RegistryHive>* hive);
  ~RegistryHive() = default;
  RegistryHive(const RegistryHive&) = delete;
  RegistryHive& operator=(const RegistryHive&) = delete;

  const std::string& File() const { return file_; }
  // The SQLite result code, extended code and message of this hive's last failure ("" before any): the Win32 error
  // alone cannot tell a full disk from a corrupt file or a lock held too long.
  std::string LastStoreError();

  // ERROR_KEY_DELETED when `key` no longer exists, ERROR_FILE_NOT_FOUND when the path below it does not.
  LONG OpenKey(int64_t key, const RegistryPath& path, int64_t* found);
  LONG CreateKey(int64_t key, const RegistryPath& path, int64_t* created, bool* isNew);
  LONG KeyExists(int64_t key);
  // Makes every write the hive has acknowledged, in any process, durable: commits reach the disk only at a
  // checkpoint of the write-ahead log, which this forces.
  LONG Flush(int64_t key);

  LONG QueryValue(int64_t key, std::u16string_view name, RegistryValue* value);
  LONG SetValue(int64_t key, std::u16string_view name, DWORD type, std::string_view data);
  LONG DeleteValue(int64_t key, std::u16string_view name);

  // Deletes the key at `path` below `key` (the key itself for an empty path); refuses one that has subkeys.
  LONG DeleteKey(int64_t key, const RegistryPath& path);
  // Deletes every value and subkey below the key at `path`, and that key too unless `keepKey`.
  LONG DeleteTree(int64_t key, const RegistryPath& path, bool keepKey);

  LONG EnumKey(int64_t key, DWORD index, std::u16string* name, FILETIME* lastWrite);
  LONG EnumValue(int64_t key, DWORD index, std::u16string* name, RegistryValue* value);
  LONG QueryInfo(int64_t key, RegistryKeyInfo* info);

 private:
  explicit RegistryHive(std::string file) : file_(std::move(file)) {}
  template <class Body>
  LONG Write(Body body);
  // Keeps the connection's last failure and reports it on stderr, the layer's diagnostic channel; answers
  // ERROR_REGISTRY_IO_FAILED, which is what every failure of the store means to a caller.
  LONG StoreError();
  LONG Done(int rc);
  void RecordFailure();
  LONG CreateSchema();
  LONG FindPath(int64_t key, const RegistryPath& path, int64_t* found, std::string* foldedPath);
  LONG KeyFoldedPath(int64_t key, std::string* foldedPath);
  LONG ReadValue(int64_t key, const std::string& foldedName, RegistryValue* value);
  void AnnounceCommit() const;
  LONG Touch(int64_t key);
  LONG RemoveKeyRows(int64_t key, const std::string& foldedPath, bool keepKey);

  const std::string file_;
  // Serialises this process's use of the one connection; other processes are kept apart by SQLite's own locks.
  std::mutex connectionLock_;
  SqliteDatabase db_;
  // The answers of OpenKey, KeyExists and QueryValue; the connection's lock covers it.
  RegistryReadCache cache_{file_};
  // What RecordFailure kept; the connection's lock covers it.
  std::string lastStoreError_;
};
