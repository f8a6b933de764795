#include "server/backend/SqliteStorage.h"

#include <sqlite3.h>

namespace backend
{

// A prepared statement; reset after every use so it can run again.
class SqliteStorage::Statement
{
  public:
    Statement(sqlite3* db, const char* sql) : m_db(db)
    {
        if (sqlite3_prepare_v2(db, sql, -1, &m_stmt, nullptr) != SQLITE_OK)
            throw StorageError(std::string("cannot prepare a statement: ") + sqlite3_errmsg(db));
    }
    ~Statement() { sqlite3_finalize(m_stmt); }

    Statement& Bind(int i, const std::string& v)
    {
        Check(sqlite3_bind_text(m_stmt, i, v.data(), int(v.size()), SQLITE_TRANSIENT));
        return *this;
    }
    Statement& Bind(int i, int64_t v)
    {
        Check(sqlite3_bind_int64(m_stmt, i, v));
        return *this;
    }
    /// Steps once: true while a row is there.
    bool Step()
    {
        int rc = sqlite3_step(m_stmt);
        if (rc == SQLITE_ROW) return true;
        if (rc == SQLITE_DONE) return false;
        std::string why = sqlite3_errmsg(m_db);
        Reset();
        throw StorageError("database statement failed: " + why);
    }
    void Run()
    {
        while (Step())
        {
        }
        Reset();
    }
    std::string Text(int col)
    {
        auto* p = reinterpret_cast<const char*>(sqlite3_column_text(m_stmt, col));
        return p ? std::string(p, size_t(sqlite3_column_bytes(m_stmt, col))) : std::string();
    }
    int64_t Int(int col) { return sqlite3_column_int64(m_stmt, col); }
    bool IsNull(int col) { return sqlite3_column_type(m_stmt, col) == SQLITE_NULL; }
    void Reset()
    {
        sqlite3_reset(m_stmt);
        sqlite3_clear_bindings(m_stmt);
    }

  private:
    void Check(int rc)
    {
        if (rc != SQLITE_OK) throw StorageError(std::string("cannot bind a value: ") + sqlite3_errmsg(m_db));
    }
    sqlite3* m_db;
    sqlite3_stmt* m_stmt = nullptr;
};

namespace
{

// Each entry brings the schema from its index to the next version. Never edit an
// entry that has shipped; add one.
const char* const kMigrations[] = {
    R"sql(
CREATE TABLE accounts(
  entity_id TEXT PRIMARY KEY,
  device_hash TEXT NOT NULL UNIQUE,
  created_at INTEGER NOT NULL,
  delete_after INTEGER);
CREATE TABLE sessions(
  ticket_hash TEXT PRIMARY KEY,
  entity_id TEXT NOT NULL REFERENCES accounts(entity_id) ON DELETE CASCADE,
  expires_at INTEGER NOT NULL);
CREATE INDEX sessions_entity ON sessions(entity_id);
CREATE TABLE objects(
  entity_id TEXT NOT NULL REFERENCES accounts(entity_id) ON DELETE CASCADE,
  name TEXT NOT NULL,
  data TEXT NOT NULL,
  version INTEGER NOT NULL,
  updated_at INTEGER NOT NULL,
  PRIMARY KEY(entity_id, name));
CREATE TABLE events(
  entity_id TEXT NOT NULL,
  event_id TEXT NOT NULL,
  received_at INTEGER NOT NULL,
  body TEXT NOT NULL,
  PRIMARY KEY(entity_id, event_id));
)sql",
};

// Holds the transaction open until Commit(); a throw on the way rolls it back.
class Transaction
{
  public:
    explicit Transaction(sqlite3* db) : m_db(db) { Run("BEGIN IMMEDIATE"); }
    ~Transaction()
    {
        if (!m_done) sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
    }
    void Commit()
    {
        Run("COMMIT");
        m_done = true;
    }

  private:
    void Run(const char* sql)
    {
        char* err = nullptr;
        if (sqlite3_exec(m_db, sql, nullptr, nullptr, &err) != SQLITE_OK)
        {
            std::string why = err ? err : "unknown error";
            sqlite3_free(err);
            throw StorageError(std::string(sql) + " failed: " + why);
        }
    }
    sqlite3* m_db;
    bool m_done = false;
};

} // namespace

SqliteStorage::SqliteStorage(const std::filesystem::path& file)
{
    if (sqlite3_open_v2(file.c_str(), &m_db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                        nullptr) != SQLITE_OK)
    {
        std::string why = m_db ? sqlite3_errmsg(m_db) : "out of memory";
        sqlite3_close(m_db);
        m_db = nullptr;
        throw StorageError("cannot open the database " + file.string() + ": " + why);
    }
    sqlite3_busy_timeout(m_db, 5000);
    Exec("PRAGMA journal_mode=WAL");
    Exec("PRAGMA synchronous=NORMAL");
    Exec("PRAGMA foreign_keys=ON");
    Migrate();
}

SqliteStorage::~SqliteStorage()
{
    m_statements.clear();
    if (m_db) sqlite3_close(m_db);
}

void SqliteStorage::Exec(const char* sql)
{
    char* err = nullptr;
    if (sqlite3_exec(m_db, sql, nullptr, nullptr, &err) != SQLITE_OK)
    {
        std::string why = err ? err : sqlite3_errmsg(m_db);
        sqlite3_free(err);
        throw StorageError("database setup failed: " + why);
    }
}

SqliteStorage::Statement& SqliteStorage::Prepare(const char* sql)
{
    auto& slot = m_statements[sql];
    if (!slot) slot = std::make_unique<Statement>(m_db, sql);
    return *slot;
}

void SqliteStorage::Migrate()
{
    std::lock_guard lock(m_mutex);
    Exec("CREATE TABLE IF NOT EXISTS schema_version(version INTEGER NOT NULL)");
    Statement read(m_db, "SELECT version FROM schema_version");
    int version = read.Step() ? int(read.Int(0)) : 0;
    read.Reset();
    const int latest = int(std::size(kMigrations));
    if (version > latest)
        throw StorageError("the database has schema version " + std::to_string(version) +
                           ", newer than this program knows (" + std::to_string(latest) + ")");
    for (; version < latest; ++version)
    {
        Transaction tx(m_db);
        Exec(kMigrations[version]);
        Exec("DELETE FROM schema_version");
        Statement write(m_db, "INSERT INTO schema_version(version) VALUES(?)");
        write.Bind(1, int64_t(version + 1)).Run();
        tx.Commit();
    }
}

int SqliteStorage::SchemaVersion()
{
    std::lock_guard lock(m_mutex);
    Statement& s = Prepare("SELECT version FROM schema_version");
    int v = s.Step() ? int(s.Int(0)) : 0;
    s.Reset();
    return v;
}

void SqliteStorage::PurgeAccount(const std::string& entityId)
{
    // Sessions and objects go with the account (foreign keys); events carry no key
    // so their intake stays cheap, and are removed here by hand.
    Prepare("DELETE FROM events WHERE entity_id = ?").Bind(1, entityId).Run();
    Prepare("DELETE FROM accounts WHERE entity_id = ?").Bind(1, entityId).Run();
}

std::optional<std::string> SqliteStorage::SignIn(const std::string& deviceHash, bool create,
                                                 const std::string& newEntityId, int64_t now)
{
    std::lock_guard lock(m_mutex);
    Transaction tx(m_db);
    Statement& find = Prepare("SELECT entity_id, delete_after FROM accounts WHERE device_hash = ?");
    find.Bind(1, deviceHash);
    std::optional<std::string> entity;
    if (find.Step())
    {
        entity = find.Text(0);
        bool due = !find.IsNull(1) && find.Int(1) <= now;
        find.Reset();
        if (due)
        {
            PurgeAccount(*entity);
            entity.reset();
        }
    }
    else
        find.Reset();
    if (!entity && create)
    {
        Prepare("INSERT INTO accounts(entity_id, device_hash, created_at) VALUES(?, ?, ?)")
            .Bind(1, newEntityId)
            .Bind(2, deviceHash)
            .Bind(3, now)
            .Run();
        entity = newEntityId;
    }
    tx.Commit();
    return entity;
}

void SqliteStorage::AddSession(const std::string& ticketHash, const std::string& entityId, int64_t expiresAt)
{
    std::lock_guard lock(m_mutex);
    Prepare("INSERT INTO sessions(ticket_hash, entity_id, expires_at) VALUES(?, ?, ?)")
        .Bind(1, ticketHash)
        .Bind(2, entityId)
        .Bind(3, expiresAt)
        .Run();
}

std::optional<std::string> SqliteStorage::SessionEntity(const std::string& ticketHash, int64_t now)
{
    std::lock_guard lock(m_mutex);
    Statement& s = Prepare("SELECT entity_id FROM sessions WHERE ticket_hash = ? AND expires_at > ?");
    s.Bind(1, ticketHash).Bind(2, now);
    std::optional<std::string> entity;
    if (s.Step()) entity = s.Text(0);
    s.Reset();
    return entity;
}

std::vector<StoredObject> SqliteStorage::ListObjects(const std::string& entityId)
{
    std::lock_guard lock(m_mutex);
    Statement& s = Prepare("SELECT name, data, version FROM objects WHERE entity_id = ? ORDER BY name");
    s.Bind(1, entityId);
    std::vector<StoredObject> out;
    while (s.Step())
        out.push_back({s.Text(0), s.Text(1), s.Int(2)});
    s.Reset();
    return out;
}

int64_t SqliteStorage::WriteObject(const std::string& entityId, const std::string& name,
                                   const std::string& data, int64_t now)
{
    std::lock_guard lock(m_mutex);
    Statement& s =
        Prepare("INSERT INTO objects(entity_id, name, data, version, updated_at) VALUES(?, ?, ?, 1, ?) "
                "ON CONFLICT(entity_id, name) DO UPDATE SET data = excluded.data, "
                "version = objects.version + 1, updated_at = excluded.updated_at "
                "RETURNING version");
    s.Bind(1, entityId).Bind(2, name).Bind(3, data).Bind(4, now);
    int64_t version = s.Step() ? s.Int(0) : 0;
    s.Run();
    return version;
}

DeletionState SqliteStorage::Deletion(const std::string& entityId, int64_t now)
{
    std::lock_guard lock(m_mutex);
    Statement& s = Prepare("SELECT delete_after FROM accounts WHERE entity_id = ?");
    s.Bind(1, entityId);
    DeletionState state = DeletionState::None;
    if (s.Step() && !s.IsNull(0))
        state = s.Int(0) <= now ? DeletionState::Processing : DeletionState::Pending;
    s.Reset();
    return state;
}

void SqliteStorage::MarkForDeletion(const std::string& entityId, int64_t deleteAfter)
{
    std::lock_guard lock(m_mutex);
    Prepare("UPDATE accounts SET delete_after = ? WHERE entity_id = ? AND delete_after IS NULL")
        .Bind(1, deleteAfter)
        .Bind(2, entityId)
        .Run();
}

bool SqliteStorage::CancelDeletion(const std::string& entityId)
{
    std::lock_guard lock(m_mutex);
    Prepare("UPDATE accounts SET delete_after = NULL WHERE entity_id = ? AND delete_after IS NOT NULL")
        .Bind(1, entityId)
        .Run();
    return sqlite3_changes(m_db) > 0;
}

int SqliteStorage::Purge(int64_t now)
{
    std::lock_guard lock(m_mutex);
    Transaction tx(m_db);
    std::vector<std::string> due;
    Statement& s =
        Prepare("SELECT entity_id FROM accounts WHERE delete_after IS NOT NULL AND delete_after <= ?");
    s.Bind(1, now);
    while (s.Step())
        due.push_back(s.Text(0));
    s.Reset();
    for (const std::string& id : due)
        PurgeAccount(id);
    Prepare("DELETE FROM sessions WHERE expires_at <= ?").Bind(1, now).Run();
    tx.Commit();
    return int(due.size());
}

int SqliteStorage::AddEvents(const std::string& entityId, const std::vector<IncomingEvent>& events,
                             int64_t now)
{
    std::lock_guard lock(m_mutex);
    Transaction tx(m_db);
    Statement& s =
        Prepare("INSERT OR IGNORE INTO events(entity_id, event_id, received_at, body) VALUES(?, ?, ?, ?)");
    int added = 0;
    for (const IncomingEvent& e : events)
    {
        s.Bind(1, entityId).Bind(2, e.id).Bind(3, now).Bind(4, e.body).Run();
        added += sqlite3_changes(m_db);
    }
    tx.Commit();
    return added;
}

int64_t SqliteStorage::CountEvents(const std::string& entityId)
{
    std::lock_guard lock(m_mutex);
    Statement& s = Prepare("SELECT COUNT(*) FROM events WHERE entity_id = ?");
    s.Bind(1, entityId);
    int64_t n = s.Step() ? s.Int(0) : 0;
    s.Reset();
    return n;
}

} // namespace backend
