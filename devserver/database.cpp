/*
 * Runs the devserver's SQLite storage: error mapping, cached prepared statements, transactions, a
 * connection pool and schema migrations. Connection opens a file in WAL mode, registers
 * orvi_term_key and caches prepared statements by SQL text. prepare lends them out as Statement
 * objects, which reset themselves when destroyed. Transaction wraps BEGIN IMMEDIATE with rollback
 * unless committed. Database keeps idle connections, and Lease hands one out and returns it to the
 * pool when destroyed. migrate walks user_version forward through kMigrations, one transaction per
 * step.
 */
#include "database.h"

#include "text_fold.h"

#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <thread>

namespace orvi::devserver {

namespace {

// The mask keeps the primary code of an extended code, so every SQLITE_FULL variant becomes
// StorageFull and callers can tell "disk full" apart from other failures.
[[noreturn]] void failWith(int rc, const std::string &message) {
    if ((rc & 0xff) == SQLITE_FULL) throw StorageFull(message);
    throw DbError(message);
}

// A null handle still throws, with a generic code and message.
[[noreturn]] void fail(sqlite3 *db, const char *what) {
    failWith(db ? sqlite3_extended_errcode(db) : SQLITE_ERROR,
             std::string(what) + ": " + (db ? sqlite3_errmsg(db) : "no database"));
}

// Each entry moves the schema one version forward; entries are never edited once released,
// only appended.
const char *const kMigrations[] = {
    R"sql(
CREATE TABLE users(
    id INTEGER PRIMARY KEY,
    email TEXT NOT NULL UNIQUE COLLATE NOCASE,
    password_hash TEXT NOT NULL,
    totp_secret BLOB,
    totp_last_step INTEGER NOT NULL DEFAULT 0,
    created_at INTEGER NOT NULL
);
CREATE TABLE tokens(
    hash BLOB PRIMARY KEY,
    user_id INTEGER NOT NULL REFERENCES users(id) ON DELETE CASCADE,
    created_at INTEGER NOT NULL
) WITHOUT ROWID;
CREATE TABLE settings(
    user_id INTEGER PRIMARY KEY REFERENCES users(id) ON DELETE CASCADE,
    preferred_engine TEXT NOT NULL DEFAULT 'auto',
    byo_provider TEXT,
    byo_key BLOB
);
CREATE TABLE profiles(
    user_id INTEGER PRIMARY KEY REFERENCES users(id) ON DELETE CASCADE,
    full_name TEXT NOT NULL DEFAULT '',
    age INTEGER,
    phone TEXT NOT NULL DEFAULT '',
    parent_name TEXT NOT NULL DEFAULT '',
    parent_phone TEXT NOT NULL DEFAULT ''
);
CREATE TABLE pair_codes(
    id INTEGER PRIMARY KEY,
    code TEXT NOT NULL,
    device_id TEXT NOT NULL,
    device_name TEXT,
    created_at INTEGER NOT NULL,
    used_at INTEGER
);
CREATE INDEX pair_codes_by_code ON pair_codes(code);
CREATE TABLE devices(
    device_id TEXT PRIMARY KEY,
    user_id INTEGER NOT NULL REFERENCES users(id) ON DELETE CASCADE,
    name TEXT,
    bound_at INTEGER NOT NULL
);
CREATE INDEX devices_by_user ON devices(user_id);
CREATE TABLE vocab(
    id INTEGER PRIMARY KEY,
    user_id INTEGER NOT NULL REFERENCES users(id) ON DELETE CASCADE,
    term TEXT NOT NULL,
    term_key TEXT NOT NULL,
    meaning_vi TEXT NOT NULL DEFAULT '',
    ipa TEXT,
    source_type TEXT NOT NULL,
    source_sentence TEXT,
    examples TEXT,
    created_at INTEGER NOT NULL,
    UNIQUE(user_id, term_key)
);
CREATE INDEX vocab_newest ON vocab(user_id, created_at DESC, id DESC);
CREATE TABLE cards(
    id INTEGER PRIMARY KEY,
    vocab_id INTEGER NOT NULL UNIQUE REFERENCES vocab(id) ON DELETE CASCADE,
    user_id INTEGER NOT NULL,
    state INTEGER NOT NULL DEFAULT 0,
    stability REAL NOT NULL DEFAULT 0,
    difficulty REAL NOT NULL DEFAULT 0,
    due INTEGER NOT NULL,
    last_review INTEGER,
    reps INTEGER NOT NULL DEFAULT 0,
    lapses INTEGER NOT NULL DEFAULT 0
);
CREATE INDEX cards_by_due ON cards(user_id, due);
-- Reviews outlive their cards: deleting a word must not erase the streak it earned.
CREATE TABLE reviews(
    id INTEGER PRIMARY KEY,
    user_id INTEGER NOT NULL REFERENCES users(id) ON DELETE CASCADE,
    card_id INTEGER NOT NULL,
    grade INTEGER NOT NULL,
    reviewed_at INTEGER NOT NULL,
    local_day INTEGER NOT NULL
);
CREATE INDEX reviews_by_day ON reviews(user_id, local_day);
)sql",
    R"sql(
-- Failed sign-ins, second-factor codes and pairing codes, for the attempt limits.
CREATE TABLE attempts(
    id INTEGER PRIMARY KEY,
    kind TEXT NOT NULL,
    subject TEXT NOT NULL,
    at INTEGER NOT NULL
);
CREATE INDEX attempts_by_subject ON attempts(kind, subject, at);
CREATE INDEX attempts_by_time ON attempts(at);
)sql",
    R"sql(
-- Tokens end after 30 days without use.
ALTER TABLE tokens ADD COLUMN last_used_at INTEGER NOT NULL DEFAULT 0;
UPDATE tokens SET last_used_at = created_at;
CREATE INDEX tokens_by_use ON tokens(last_used_at);
-- Words are deduped with Unicode case folding now. A word whose new key another word of the
-- same learner already has keeps its old key: both stay, as they were.
UPDATE OR IGNORE vocab SET term_key = orvi_term_key(term);
)sql",
};

// orvi_term_key(text): the dedupe key of a saved word, for migrations.
void termKeyFunction(sqlite3_context *ctx, int, sqlite3_value **argv) {
    // SQL NULL in gives NULL out. The length is read after the text pointer so that it measures
    // the UTF-8 form just produced, and SQLITE_TRANSIENT makes SQLite copy the key before the
    // local string dies.
    const auto *text = reinterpret_cast<const char *>(sqlite3_value_text(argv[0]));
    if (!text) {
        sqlite3_result_null(ctx);
        return;
    }
    const std::string key =
        termKey(std::string_view(text, static_cast<size_t>(sqlite3_value_bytes(argv[0]))));
    sqlite3_result_text(ctx, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
}

} // namespace

// Resetting and clearing bindings leaves the shared cached statement ready for its next borrower.
// A moved-from Statement holds null and does nothing.
Statement::~Statement() {
    if (m_stmt) {
        sqlite3_reset(m_stmt);
        sqlite3_clear_bindings(m_stmt);
    }
}

Statement &Statement::bind(int index, std::int64_t value) {
    if (sqlite3_bind_int64(m_stmt, index, value) != SQLITE_OK) fail(m_db, "bind");
    return *this;
}

Statement &Statement::bind(int index, double value) {
    if (sqlite3_bind_double(m_stmt, index, value) != SQLITE_OK) fail(m_db, "bind");
    return *this;
}

// SQLITE_TRANSIENT copies the bytes, so the viewed buffer may go away before step runs.
Statement &Statement::bind(int index, std::string_view value) {
    if (sqlite3_bind_text(m_stmt, index, value.data(), static_cast<int>(value.size()), SQLITE_TRANSIENT) !=
        SQLITE_OK)
        fail(m_db, "bind");
    return *this;
}

// An empty optional binds SQL NULL, while an empty string binds ''.
Statement &Statement::bind(int index, const std::optional<std::string> &value) {
    return value ? bind(index, std::string_view(*value)) : bindNull(index);
}

Statement &Statement::bindBlob(int index, std::string_view bytes) {
    if (sqlite3_bind_blob(m_stmt, index, bytes.data(), static_cast<int>(bytes.size()), SQLITE_TRANSIENT) !=
        SQLITE_OK)
        fail(m_db, "bind");
    return *this;
}

Statement &Statement::bindNull(int index) {
    if (sqlite3_bind_null(m_stmt, index) != SQLITE_OK) fail(m_db, "bind");
    return *this;
}

// Any result other than a row or completion throws, including busy after the connection's timeout
// runs out.
bool Statement::step() {
    const int rc = sqlite3_step(m_stmt);
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) return false;
    fail(m_db, "step");
}

void Statement::run() {
    while (step()) {
    }
}

std::int64_t Statement::int64(int column) const {
    return sqlite3_column_int64(m_stmt, column);
}
double Statement::real(int column) const {
    return sqlite3_column_double(m_stmt, column);
}

// A NULL column reads as an empty string; optText tells the two apart. The byte count is taken
// after the text pointer so that it matches the converted value.
std::string Statement::text(int column) const {
    const auto *p = reinterpret_cast<const char *>(sqlite3_column_text(m_stmt, column));
    return p ? std::string(p, static_cast<size_t>(sqlite3_column_bytes(m_stmt, column))) : std::string();
}

std::optional<std::string> Statement::optText(int column) const {
    if (isNull(column)) return std::nullopt;
    return text(column);
}

std::optional<std::int64_t> Statement::optInt64(int column) const {
    if (isNull(column)) return std::nullopt;
    return int64(column);
}

// A zero-length blob comes back from SQLite as a null pointer and is returned as an empty string.
std::string Statement::blob(int column) const {
    const auto *p = static_cast<const char *>(sqlite3_column_blob(m_stmt, column));
    return p ? std::string(p, static_cast<size_t>(sqlite3_column_bytes(m_stmt, column))) : std::string();
}

bool Statement::isNull(int column) const {
    return sqlite3_column_type(m_stmt, column) == SQLITE_NULL;
}

Connection::Connection(const std::string &path) {
    // NOMUTEX drops SQLite's per-connection locking, so each Connection must be used by one thread
    // at a time, which the one-request leases provide.
    if (sqlite3_open_v2(path.c_str(), &m_db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                        nullptr) != SQLITE_OK) {
        std::string msg = m_db ? sqlite3_errmsg(m_db) : "out of memory";
        sqlite3_close(m_db);
        throw DbError("open " + path + ": " + msg);
    }
    // Writers wait up to 10 seconds for another writer's lock before a step fails as busy.
    sqlite3_busy_timeout(m_db, 10000);
    // The function is registered before any migration runs, because a migration step calls
    // orvi_term_key.
    sqlite3_create_function_v2(m_db, "orvi_term_key", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr,
                               termKeyFunction, nullptr, nullptr, nullptr);
    // Turning WAL on for a new file needs a moment alone with it; a second process starting
    // at the same time is told "locked" at once, without the busy timeout.
    for (int attempt = 0;; ++attempt) {
        // The retry waits 10 ms between tries and gives up after 1001 tries, about 10 seconds, the
        // same span as the busy timeout. Errors other than busy or locked fail at once.
        const int rc = sqlite3_exec(m_db, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr);
        if (rc == SQLITE_OK) break;
        if ((rc != SQLITE_BUSY && rc != SQLITE_LOCKED) || attempt == 1000) {
            const std::string msg = sqlite3_errmsg(m_db);
            sqlite3_close(m_db);
            throw DbError("open " + path + ": " + msg);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    exec("PRAGMA synchronous=NORMAL; PRAGMA foreign_keys=ON;");
}

Connection::~Connection() {
    // Every cached statement must be finalized before the close, or SQLite keeps the handle open.
    for (auto &[sql, stmt] : m_cache)
        sqlite3_finalize(stmt);
    sqlite3_close(m_db);
}

// The cache is keyed by SQL text. Two Statement objects alive at once for the same text share one
// sqlite3_stmt, so each borrower should let go before that text is prepared again. PERSISTENT
// tells SQLite the statement will be reused for a long time.
Statement Connection::prepare(const char *sql) {
    auto it = m_cache.find(sql);
    if (it == m_cache.end()) {
        sqlite3_stmt *stmt = nullptr;
        if (sqlite3_prepare_v3(m_db, sql, -1, SQLITE_PREPARE_PERSISTENT, &stmt, nullptr) != SQLITE_OK)
            fail(m_db, "prepare");
        it = m_cache.emplace(sql, stmt).first;
    }
    return Statement(m_db, it->second);
}

// Runs one or more semicolon-separated statements with nothing bound, so it is only for SQL fixed
// in the code. The primary result code is kept, so a full disk still maps to StorageFull.
void Connection::exec(const char *sql) {
    char *err = nullptr;
    if (const int rc = sqlite3_exec(m_db, sql, nullptr, nullptr, &err); rc != SQLITE_OK) {
        std::string msg = err ? err : "unknown error";
        sqlite3_free(err);
        failWith(rc, msg);
    }
}

std::int64_t Connection::lastInsertId() const {
    return sqlite3_last_insert_rowid(m_db);
}
// Counts rows changed by the most recent INSERT, UPDATE or DELETE on this connection;
// fillDemoWords uses it to see whether ON CONFLICT DO NOTHING skipped a row.
int Connection::changes() const {
    return sqlite3_changes(m_db);
}

// Any transaction not committed, whether by an early return or an exception, is rolled back.
// Errors are swallowed because a destructor that throws during unwinding terminates the program.
Transaction::~Transaction() {
    if (!m_done) {
        try {
            m_conn.exec("ROLLBACK");
        } catch (...) {
        }
    }
}

// If COMMIT throws, m_done stays false and the destructor rolls back.
void Transaction::commit() {
    m_conn.exec("COMMIT");
    m_done = true;
}

// A moved-from lease holds no connection and returns nothing to the pool.
Lease::~Lease() {
    if (m_conn) m_db->release(std::move(m_conn));
}

// Nothing is opened here; the first acquire opens the first connection.
Database::Database(std::string path) : m_path(std::move(path)) {}

void Database::migrate(std::optional<std::int64_t> upTo) {
    Lease lease = acquire();
    Connection &c = *lease;
    // Clamping makes an upTo beyond the list mean "all". An upTo below the stored version changes
    // nothing and commits.
    const auto count = static_cast<std::int64_t>(std::size(kMigrations));
    const std::int64_t target = std::min(upTo.value_or(count), count);
    for (;;) {
        // The version is read under the write lock: another process starting on the same
        // folder may have moved it since this one looked.
        Transaction tx(c);
        // Example: a new file reads 0 with three migrations listed, applies entries 0, 1 and 2 in
        // three transactions, then reads 3 and returns.
        std::int64_t version = 0;
        {
            // The inner block destroys the statement, resetting it, before the migration SQL runs
            // on the same connection.
            auto st = c.prepare("PRAGMA user_version");
            if (st.step()) version = st.int64(0);
        }
        if (version > count)
            throw DbError("the database is newer than this build (schema " + std::to_string(version) + ")");
        if (version >= target) {
            tx.commit();
            return;
        }
        // The schema change and its new version number commit together, so a crash leaves the file
        // at one version or the next, never in between.
        c.exec(kMigrations[version]);
        // PRAGMA takes no bound parameters; the value is our own integer.
        c.exec(("PRAGMA user_version = " + std::to_string(version + 1)).c_str());
        tx.commit();
    }
}

// The most recently returned connection is reused first. There is no upper bound: when none is
// idle, a new connection is opened outside the mutex, so its open, which may wait up to 10 seconds
// for WAL, does not block other threads.
Lease Database::acquire() {
    {
        std::lock_guard lock(m_mutex);
        if (!m_idle.empty()) {
            auto c = std::move(m_idle.back());
            m_idle.pop_back();
            return Lease(*this, std::move(c));
        }
    }
    return Lease(*this, std::make_unique<Connection>(m_path));
}

// Connections are only ever added back, never closed, so the pool grows to the highest number of
// leases held at once.
void Database::release(std::unique_ptr<Connection> c) {
    std::lock_guard lock(m_mutex);
    m_idle.push_back(std::move(c));
}

} // namespace orvi::devserver
