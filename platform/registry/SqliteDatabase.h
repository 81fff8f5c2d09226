// Scoped owners of one SQLite connection and its prepared statements, with the error carried back as the SQLite
// result code; the registry hive builds its queries on them.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <string>
#include <string_view>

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
  sqlite3* db_ = nullptr;
};

class SqliteStatement {
 public:
  SqliteStatement(const SqliteDatabase& db, const char* sql);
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
  sqlite3_stmt* stmt_ = nullptr;
  int status_ = SQLITE_OK;
};
