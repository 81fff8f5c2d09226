/*
 * Keeps answers read from a hive's database, successes and definite "not found" results alike, and
 * decides when they are stale. RegistryHive calls Refresh, then a Find method; on a miss it
 * queries the database and passes the answer to the matching Store method. Nothing here locks, so
 * the caller holds the connection's lock across that whole sequence.
 */
#include "platform/registry/RegistryReadCache.h"

#include "platform/registry/RegistryHive.h"
#include "platform/types/ErrorCodes.h"
#include "platform/types/WideString.h"

namespace {

// The answers worth keeping: what the database says, never a failure to ask it.
bool Keepable(LONG status) {
  return status == ERROR_SUCCESS || status == ERROR_FILE_NOT_FOUND || status == ERROR_KEY_DELETED;
}

// The counter moves when another connection commits, not on this connection's own commits, so
// those must call Clear themselves.
int64_t DataVersion(const SqliteDatabase& db) {
  SqliteStatement query(db, "PRAGMA data_version");
  return query.Step() == SQLITE_ROW ? query.Int(0) : -1;
}

}  // namespace

platform::ChangeDependencies RegistryReadCache::WatchFiles() const {
  platform::ChangeDependencies watched;
  const size_t slash = file_.rfind('/');
  if (slash == std::string::npos) return watched;
  const std::string folder = file_.substr(0, slash);
  const std::u16string name = Utf8ToUtf16(file_.substr(slash + 1));
  // A commit writes the write-ahead log (or, in another journal mode, the database and its journal).
  for (const char16_t* suffix : {u"", u"-wal", u"-journal"}) watched.Add(folder, name + suffix);
  return watched;
}

void RegistryReadCache::Refresh(const SqliteDatabase& db) {
  platform::CheckForChanges();
  if (watching_ && watched_.Unchanged()) return;
  // The new watch is in place before the old answers go and before the caller reads again, so a
  // commit during that read shows up at the next Refresh.
  watched_ = WatchFiles();
  watching_ = !watched_.Empty() && watched_.Unchanged();
  if (watching_) {
    Clear();
    return;
  }
  platform::NoteUnwatchedAnswer();
  const int64_t version = DataVersion(db);
  // A failed query (-1) clears even after an earlier failure: two equal -1s prove nothing about
  // the data.
  if (version < 0 || version != dataVersion_) Clear();
  dataVersion_ = version;
}

void RegistryReadCache::Clear() {
  keys_.clear();
  values_.clear();
}

bool RegistryReadCache::FindKey(int64_t parent, const std::string& foldedPath, LONG* status, int64_t* key) const {
  const auto found = keys_.find({parent, foldedPath});
  if (found == keys_.end()) return false;
  *status = found->second.status;
  if (*status == ERROR_SUCCESS) *key = found->second.key;
  return true;
}

void RegistryReadCache::StoreKey(int64_t parent, const std::string& foldedPath, LONG status, int64_t key) {
  if (!Keepable(status)) return;
  // Both maps count towards the limit: with 4096 answers held, the next store empties both and
  // leaves one.
  if (Full()) Clear();
  keys_.insert_or_assign({parent, foldedPath}, KeyAnswer{status, status == ERROR_SUCCESS ? key : 0});
}

bool RegistryReadCache::FindValue(int64_t key, const std::string& foldedName, LONG* status,
                                  RegistryValue* value) const {
  const auto found = values_.find({key, foldedName});
  if (found == values_.end()) return false;
  *status = found->second.status;
  if (*status == ERROR_SUCCESS) *value = RegistryValue{found->second.type, found->second.data};
  return true;
}

void RegistryReadCache::StoreValue(int64_t key, const std::string& foldedName, LONG status,
                                   const RegistryValue& value) {
  if (!Keepable(status)) return;
  if (Full()) Clear();
  values_.insert_or_assign({key, foldedName}, ValueAnswer{status, value.type, value.data});
}
