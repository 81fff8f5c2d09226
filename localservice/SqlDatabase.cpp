/*
 * Wraps SQLite so that values are bound rather than pasted into the SQL and failures become
 * exceptions with SQLite's message. Running, querying and reading a number all go through
 * SqlStatement, which prepares and binds on construction and adds its work to the database's
 * counter on destruction. A statement points to the connection and counter of its database, so it
 * must be gone before the database is.
 */
#include "localservice/SqlDatabase.h"

#include <stdexcept>

namespace localservice {
namespace {

// Must directly follow the failing call, as a later call on the connection can replace the
// message.
[[noreturn]] void Fail(sqlite3* connection, std::string_view what) {
  throw std::runtime_error(std::string(what) + ": " + sqlite3_errmsg(connection));
}

}  // namespace

SqlStatement::SqlStatement(sqlite3* connection, std::string_view sql, const std::vector<SqlValue>& values,
                           int64_t& stepCount)
    : m_connection(connection), m_stepCount(&stepCount) {
  sqlite3_stmt* statement = nullptr;
  if (sqlite3_prepare_v2(connection, sql.data(), static_cast<int>(sql.size()), &statement, nullptr) != SQLITE_OK) {
    Fail(connection, "prepare");
  }
  // Owned before the binding starts, so that a bind that throws still finalizes the statement,
  // although ~SqlStatement does not run for a half-built object.
  m_statement.reset(statement);
  for (size_t i = 0; i < values.size(); ++i) {
    const int index = static_cast<int>(i) + 1;
    // SQLite counts parameters from 1, so values[0] goes to index 1. SQLITE_TRANSIENT makes it
    // copy the text, so the values may be gone before the first step.
    const int result = std::holds_alternative<int64_t>(values[i])
                           ? sqlite3_bind_int64(statement, index, std::get<int64_t>(values[i]))
                           : sqlite3_bind_text(statement, index, std::get<std::string>(values[i]).data(),
                                               static_cast<int>(std::get<std::string>(values[i]).size()),
                                               SQLITE_TRANSIENT);
    if (result != SQLITE_OK) Fail(connection, "bind");
  }
}

SqlStatement::~SqlStatement() {
  // A moved-from statement holds null and adds nothing, so the steps are counted once.
  if (m_statement) *m_stepCount += sqlite3_stmt_status(m_statement.get(), SQLITE_STMTSTATUS_VM_STEP, 0);
}

bool SqlStatement::Step() {
  const int result = sqlite3_step(m_statement.get());
  if (result == SQLITE_ROW) return true;
  if (result == SQLITE_DONE) return false;
  Fail(m_connection, "step");
}

int64_t SqlStatement::Integer(int column) const { return sqlite3_column_int64(m_statement.get(), column); }

std::string SqlStatement::Text(int column) const {
  const auto* text = sqlite3_column_text(m_statement.get(), column);
  // A NULL column gives an empty string. The byte count keeps text with embedded zeros whole; it
  // is asked after the text, whose fetch may convert the value.
  return text ? std::string(reinterpret_cast<const char*>(text),
                            static_cast<size_t>(sqlite3_column_bytes(m_statement.get(), column)))
              : std::string();
}

SqlDatabase::SqlDatabase(const std::filesystem::path& file) {
  sqlite3* connection = nullptr;
  const int result = sqlite3_open_v2(file.c_str(), &connection,
                                     SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
  // A failed open usually still yields a connection, which has to be closed; owning it first does
  // that when Fail throws.
  m_connection.reset(connection);
  if (result != SQLITE_OK) Fail(connection, "open " + file.string());
  sqlite3_busy_timeout(connection, 5000);
  Run("PRAGMA journal_mode=WAL");
  Run("PRAGMA synchronous=FULL");
  Run("PRAGMA foreign_keys=ON");
}

void SqlDatabase::Run(std::string_view sql, const std::vector<SqlValue>& values) {
  SqlStatement statement(m_connection.get(), sql, values, m_stepCount);
  while (statement.Step()) {
  }
}

SqlStatement SqlDatabase::Query(std::string_view sql, const std::vector<SqlValue>& values) {
  return SqlStatement(m_connection.get(), sql, values, m_stepCount);
}

int64_t SqlDatabase::Number(std::string_view sql, const std::vector<SqlValue>& values, int64_t fallback) {
  SqlStatement statement = Query(sql, values);
  return statement.Step() ? statement.Integer(0) : fallback;
}

int64_t SqlDatabase::LastInsertId() const { return sqlite3_last_insert_rowid(m_connection.get()); }

int SqlDatabase::Changes() const { return sqlite3_changes(m_connection.get()); }

int64_t SqlDatabase::TotalChanges() const { return sqlite3_total_changes64(m_connection.get()); }

// IMMEDIATE takes the write lock at the start, so a busy database shows here and not at the first
// write.
SqlTransaction::SqlTransaction(SqlDatabase& database) : m_database(database) { m_database.Run("BEGIN IMMEDIATE"); }

SqlTransaction::~SqlTransaction() {
  // Goes round Run, which throws on failure; a destructor must not.
  if (!m_done) sqlite3_exec(m_database.Connection(), "ROLLBACK", nullptr, nullptr, nullptr);
}

void SqlTransaction::Commit() {
  m_database.Run("COMMIT");
  // Set only after COMMIT succeeded; if it throws, the destructor still rolls back.
  m_done = true;
}

}  // namespace localservice
