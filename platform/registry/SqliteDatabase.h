// Scoped owners of one SQLite connection and its prepared statements, with the error carried back as the SQLite
// result code; the registry hive builds its queries on them.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>

class SqliteDatabase {
 public:
  SqliteDatabase() = default;
  ~SqliteDatabase();
  SqliteDatabase(const SqliteDatabase&) = delete;
  SqliteDatabase& operator=(const SqliteDatabase&) = delete;

  // Opens (creating when missing) the database file; returns the SQLite result code.
  int Open(const std::string& file);
  // Runs statements that return no rows.
  int Execute(const char* sql);
  sqlite3* Handle() const { return db_; }
  int64_t Changes() const { return sqlite3_changes64(db_); }

 private:
  friend class SqliteStatement;
  struct CachedStatement {
    sqlite3_stmt* stmt = nullptr;
    bool busy = false;
  };

  // The prepared statement of a fixed query text, made once and marked busy; null with the result code when it
  // cannot be prepared, or null when an enclosing statement uses it (the caller then prepares one of its own).
  CachedStatement* Borrow(const char* sql, int* status) const;
  static void GiveBack(CachedStatement* cached);

  sqlite3* db_ = nullptr;
  // Fixed query texts and their statements; the callers' own lock on the connection covers it.
  mutable std::unordered_map<std::string, CachedStatement> cache_;
};

class SqliteStatement {
 public:
  // A statement of a fixed query text: prepared once for the connection and reused, since preparing costs more than
  // running the small queries of the registry.
  SqliteStatement(const SqliteDatabase& db, const char* sql);
  // A statement of a text built at run time, prepared for this use only.
  SqliteStatement(const SqliteDatabase& db, const std::string& sql);
  ~SqliteStatement();
  SqliteStatement(const SqliteStatement&) = delete;
  SqliteStatement& operator=(const SqliteStatement&) = delete;

  // The result of preparing; SQLITE_OK when the statement can run.
  int Status() const { return status_; }
  SqliteStatement& Bind(int index, int64_t value);
  SqliteStatement& Bind(int index, std::string_view blob);
  // SQLITE_ROW while rows come, SQLITE_DONE at the end, else the error.
  int Step();
  int64_t Int(int column) const;
  std::string Blob(int column) const;

 private:
  SqliteDatabase::CachedStatement* cached_ = nullptr;
  sqlite3_stmt* stmt_ = nullptr;
  int status_ = SQLITE_OK;
};
