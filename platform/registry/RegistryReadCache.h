// What one hive's connection last read: keys found by path, whether keys exist, and values. It holds while nobody
// wrote the database: the hive's files are watched for writes by other connections and processes (SQLite's
// data_version is asked instead when they cannot be watched), and every write of this connection drops it.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <utility>

#include "platform/fs/FileChangeWatch.h"
#include "platform/registry/SqliteDatabase.h"
#include "platform/types/BaseTypes.h"

struct RegistryValue;

class RegistryReadCache {
 public:
  explicit RegistryReadCache(std::string file) : file_(std::move(file)) {}

  // Drops whatever another connection may have changed; called under the connection's lock before each cached read.
  void Refresh(const SqliteDatabase& db);
  // Drops everything; called by each write of this connection.
  void Clear();

  // The result of looking up the folded relative path below `parent` (empty for the key itself).
  bool FindKey(int64_t parent, const std::string& foldedPath, LONG* status, int64_t* key) const;
  void StoreKey(int64_t parent, const std::string& foldedPath, LONG status, int64_t key);
  bool FindValue(int64_t key, const std::string& foldedName, LONG* status, RegistryValue* value) const;
  void StoreValue(int64_t key, const std::string& foldedName, LONG status, const RegistryValue& value);

 private:
  struct KeyAnswer {
    LONG status;
    int64_t key;
  };
  struct ValueAnswer {
    LONG status;
    DWORD type;
    std::string data;
  };

  // More answers than the settings of an application need; the cache starts over when it is full.
  static constexpr size_t kMaxAnswers = 4096;

  platform::ChangeDependencies WatchFiles() const;
  bool Full() const { return keys_.size() + values_.size() >= kMaxAnswers; }

  const std::string file_;
  platform::ChangeDependencies watched_;
  bool watching_ = false;
  int64_t dataVersion_ = -1;
  std::map<std::pair<int64_t, std::string>, KeyAnswer> keys_;
  std::map<std::pair<int64_t, std::string>, ValueAnswer> values_;
};
