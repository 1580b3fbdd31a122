#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace orvi::devserver {

class DbError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The disk (or the database's own page limit) has no room for a write.
class StorageFull : public DbError {
public:
    using DbError::DbError;
};

// A prepared statement borrowed from its connection's cache; it is reset and its bindings
// cleared when the borrower lets go. Values are only ever bound, never spliced into SQL.
class Statement {
public:
    Statement(sqlite3 *db, sqlite3_stmt *stmt) : m_db(db), m_stmt(stmt) {}
    Statement(const Statement &) = delete;
    Statement &operator=(const Statement &) = delete;
    Statement(Statement &&other) noexcept : m_db(other.m_db), m_stmt(other.m_stmt) { other.m_stmt = nullptr; }
    ~Statement();

    Statement &bind(int index, std::int64_t value);
    Statement &bind(int index, int value) { return bind(index, static_cast<std::int64_t>(value)); }
    Statement &bind(int index, double value);
    Statement &bind(int index, std::string_view value);
    Statement &bind(int index, const char *value) { return bind(index, std::string_view(value)); }
    Statement &bind(int index, const std::string &value) { return bind(index, std::string_view(value)); }
    Statement &bind(int index, const std::optional<std::string> &value);
    Statement &bindBlob(int index, std::string_view bytes);
    Statement &bindNull(int index);

    // Steps once: true while a row is available.
    bool step();
    // Runs a statement that returns no rows.
    void run();

    std::int64_t int64(int column) const;
    double real(int column) const;
    std::string text(int column) const;
    std::optional<std::string> optText(int column) const;
    std::optional<std::int64_t> optInt64(int column) const;
    std::string blob(int column) const;
    bool isNull(int column) const;

private:
    sqlite3 *m_db;
    sqlite3_stmt *m_stmt;
};

class Connection {
public:
    explicit Connection(const std::string &path);
    ~Connection();
    Connection(const Connection &) = delete;
    Connection &operator=(const Connection &) = delete;

    Statement prepare(const char *sql);
    void exec(const char *sql);
    std::int64_t lastInsertId() const;
    int changes() const;

private:
    sqlite3 *m_db = nullptr;
    std::unordered_map<std::string, sqlite3_stmt *> m_cache;
};

// BEGIN IMMEDIATE takes the write lock up front, so two writers never deadlock on an upgrade.
class Transaction {
public:
    explicit Transaction(Connection &c) : m_conn(c) { m_conn.exec("BEGIN IMMEDIATE"); }
    ~Transaction();
    void commit();

private:
    Connection &m_conn;
    bool m_done = false;
};

class Database;

// A connection lent to one request; it goes back to the pool when the lease ends.
class Lease {
public:
    Lease(Database &db, std::unique_ptr<Connection> c) : m_db(&db), m_conn(std::move(c)) {}
    Lease(Lease &&) = default;
    ~Lease();
    Connection &operator*() { return *m_conn; }
    Connection *operator->() { return m_conn.get(); }

private:
    Database *m_db;
    std::unique_ptr<Connection> m_conn;
};

// SQLite in WAL mode with a small pool of connections: readers run side by side, writers
// queue on SQLite's own lock with a busy timeout.
class Database {
public:
    explicit Database(std::string path);
    // Creates the schema on a new file and applies every migration the file has not seen
    // (up to version `upTo` only, for tests of a migration).
    void migrate(std::optional<std::int64_t> upTo = std::nullopt);
    Lease acquire();

private:
    friend class Lease;
    void release(std::unique_ptr<Connection> c);

    std::string m_path;
    std::mutex m_mutex;
    std::vector<std::unique_ptr<Connection>> m_idle;
};

} // namespace orvi::devserver
