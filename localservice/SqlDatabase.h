// A thin owner of one SQLite connection: prepared statements with bound values, and scoped transactions that roll
// back unless committed. Not thread-safe; the store that owns it serialises its use.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace localservice {

using SqlValue = std::variant<int64_t, std::string>;

class SqlStatement {
 public:
  // The steps the statement's program takes are added to stepCount when it goes.
  SqlStatement(sqlite3* connection, std::string_view sql, const std::vector<SqlValue>& values, int64_t& stepCount);
  ~SqlStatement();
  SqlStatement(SqlStatement&&) = default;
  // Steps once: true while a row is there.
  bool Step();
  int64_t Integer(int column) const;
  std::string Text(int column) const;

 private:
  struct Finalize {
    void operator()(sqlite3_stmt* statement) const { sqlite3_finalize(statement); }
  };
  sqlite3* m_connection;
  int64_t* m_stepCount;
  std::unique_ptr<sqlite3_stmt, Finalize> m_statement;
};

class SqlDatabase {
 public:
  explicit SqlDatabase(const std::filesystem::path& file);
  // Runs a statement to its end.
  void Run(std::string_view sql, const std::vector<SqlValue>& values = {});
  SqlStatement Query(std::string_view sql, const std::vector<SqlValue>& values = {});
  // The single integer a query answers, or the fallback without a row.
  int64_t Number(std::string_view sql, const std::vector<SqlValue>& values, int64_t fallback = 0);
  int64_t LastInsertId() const;
  int Changes() const;
  // Rows changed through this connection since it was opened; it grows with every change.
  int64_t TotalChanges() const;
  // The steps the programs of the finished statements took: the database's work, whatever the machine's speed.
  int64_t StepCount() const { return m_stepCount; }
  sqlite3* Connection() const { return m_connection.get(); }

 private:
  struct Close {
    void operator()(sqlite3* connection) const { sqlite3_close(connection); }
  };
  std::unique_ptr<sqlite3, Close> m_connection;
  int64_t m_stepCount = 0;
};

class SqlTransaction {
 public:
  explicit SqlTransaction(SqlDatabase& database);
  ~SqlTransaction();
  SqlTransaction(const SqlTransaction&) = delete;
  SqlTransaction& operator=(const SqlTransaction&) = delete;
  void Commit();

 private:
  SqlDatabase& m_database;
  bool m_done = false;
};

}  // namespace localservice
