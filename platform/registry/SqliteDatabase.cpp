/*
 * Wraps one SQLite connection and its prepared statements. A SqliteStatement made from a C string
 * borrows a compiled statement from the connection's cache, or compiles a private one if that is
 * in use; its destructor gives it back or finalizes it. Errors from compiling and binding are held
 * until Step returns them, so callers check one result.
 */
#include "platform/registry/SqliteDatabase.h"

SqliteDatabase::~SqliteDatabase() {
  // Statements go first: sqlite3_close_v2 keeps the connection alive while any of them is
  // unfinalized.
  for (auto& entry : cache_) sqlite3_finalize(entry.second.stmt);
  sqlite3_close_v2(db_);
}

int SqliteDatabase::Open(const std::string& file) {
  // SQLITE_OPEN_NOMUTEX leaves out SQLite's own lock on the connection, so two threads must not
  // use it at once.
  return sqlite3_open_v2(file.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
}

int SqliteDatabase::Execute(const char* sql) { return sqlite3_exec(db_, sql, nullptr, nullptr, nullptr); }

SqliteDatabase::CachedStatement* SqliteDatabase::Borrow(const char* sql, int* status) const {
  CachedStatement& entry = cache_[sql];
  // Null with *status untouched means "in use", and the constructor compiles a private copy; null
  // with an error keeps it from trying again.
  if (entry.busy) return nullptr;
  if (entry.stmt == nullptr) {
    *status = sqlite3_prepare_v3(db_, sql, -1, SQLITE_PREPARE_PERSISTENT, &entry.stmt, nullptr);
    if (*status != SQLITE_OK) {
      sqlite3_finalize(entry.stmt);
      cache_.erase(sql);
      return nullptr;
    }
  }
  entry.busy = true;
  return &entry;
}

void SqliteDatabase::GiveBack(CachedStatement* cached) {
  // The reset ends the statement's read; left open, it would hold its snapshot and could keep a
  // checkpoint from finishing.
  sqlite3_reset(cached->stmt);
  sqlite3_clear_bindings(cached->stmt);
  cached->busy = false;
}

SqliteStatement::SqliteStatement(const SqliteDatabase& db, const char* sql) {
  cached_ = db.Borrow(sql, &status_);
  if (cached_ != nullptr) {
    stmt_ = cached_->stmt;
  } else if (status_ == SQLITE_OK) {
    status_ = sqlite3_prepare_v2(db.Handle(), sql, -1, &stmt_, nullptr);
  }
}

SqliteStatement::SqliteStatement(const SqliteDatabase& db, const std::string& sql) {
  status_ = sqlite3_prepare_v2(db.Handle(), sql.c_str(), -1, &stmt_, nullptr);
}

SqliteStatement::~SqliteStatement() {
  if (cached_ != nullptr) {
    SqliteDatabase::GiveBack(cached_);
  } else {
    sqlite3_finalize(stmt_);
  }
}

SqliteStatement& SqliteStatement::Bind(int index, int64_t value) {
  if (status_ == SQLITE_OK) status_ = sqlite3_bind_int64(stmt_, index, value);
  return *this;
}

SqliteStatement& SqliteStatement::Bind(int index, std::string_view blob) {
  // A zero-length blob is bound as such, never as NULL, so NOT NULL columns accept empty data.
  if (status_ == SQLITE_OK) {
    status_ = blob.empty() ? sqlite3_bind_zeroblob(stmt_, index, 0)
                           : sqlite3_bind_blob64(stmt_, index, blob.data(), blob.size(), SQLITE_TRANSIENT);
  }
  return *this;
}

int SqliteStatement::Step() {
  if (status_ != SQLITE_OK) return status_;
  return sqlite3_step(stmt_);
}

int64_t SqliteStatement::Int(int column) const { return sqlite3_column_int64(stmt_, column); }

std::string SqliteStatement::Blob(int column) const {
  const void* data = sqlite3_column_blob(stmt_, column);
  // Asked after the blob, so the size belongs to the form just fetched.
  const int size = sqlite3_column_bytes(stmt_, column);
  if (data == nullptr || size <= 0) return {};
  return std::string(static_cast<const char*>(data), static_cast<size_t>(size));
}
