/*
 * Keeps accounts, sessions, objects, events and node heartbeats in SQLite and runs the threads
 * behind them. A method that changes data wraps its SQL in a lambda: Change holds the caller until
 * WriterLoop has committed it, ChangeThen answers through a callback instead. Methods that only
 * read borrow a connection through ReadLease and see committed data. Statements are cached per
 * connection and must be reset before their next use. The queue, the stop flag and the checkpoint
 * request share m_queueMutex; the idle readers have m_readMutex.
 */
#include "server/backend/SqliteStorage.h"

#include <spdlog/spdlog.h>
#include <sqlite3.h>

#include <exception>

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

    // Parameters count from 1. SQLITE_TRANSIENT makes SQLite copy the bytes, so v may die before
    // the statement runs. An empty string is bound as empty text, not NULL.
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
        // Copied before Reset, whose own SQLite calls may replace the message. The reset leaves a
        // cached statement usable after the failure.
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
        // Text first, then its byte count, which belongs to the converted text. NULL becomes an
        // empty string; callers that must tell the two apart ask IsNull.
        auto* p = reinterpret_cast<const char*>(sqlite3_column_text(m_stmt, col));
        return p ? std::string(p, size_t(sqlite3_column_bytes(m_stmt, col))) : std::string();
    }
    int64_t Int(int col) { return sqlite3_column_int64(m_stmt, col); }
    bool IsNull(int col) { return sqlite3_column_type(m_stmt, col) == SQLITE_NULL; }
    // SQLite refuses new bindings on a statement that was stepped and not reset, and an unfinished
    // SELECT keeps its read snapshot open. sqlite3_reset only repeats the error of the last step,
    // which Step has already thrown.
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
const char* const kSqliteMigrations[] = {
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
    R"sql(
CREATE TABLE nodes(
  node_id TEXT PRIMARY KEY,
  last_seen INTEGER NOT NULL);
)sql",
};

// Runs SQL without parameters, possibly several statements at once as in the migrations. SQLite
// allocates err, so it is copied and freed before the throw. The message quotes only the first 40
// characters, which keeps a whole migration out of it.
void Exec(sqlite3* db, const char* sql)
{
    char* err = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &err) != SQLITE_OK)
    {
        std::string why = err ? err : sqlite3_errmsg(db);
        sqlite3_free(err);
        throw StorageError(std::string(sql).substr(0, 40) + " failed: " + why);
    }
}

// A failed open usually still hands back a handle, which holds the message and must be closed.
// SQLITE_OPEN_NOMUTEX turns off SQLite's lock per connection, so two threads must never use one
// connection at the same time.
sqlite3* Open(const std::filesystem::path& file)
{
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                        nullptr) != SQLITE_OK)
    {
        std::string why = db ? sqlite3_errmsg(db) : "out of memory";
        sqlite3_close(db);
        throw StorageError("cannot open the database " + file.string() + ": " + why);
    }
    // A connection that meets a lock, such as that of a second process, retries for up to 5
    // seconds before it reports the database as busy.
    sqlite3_busy_timeout(db, 5000);
    return db;
}

// The most changes one commit carries; a bound on how long the first of them waits.
constexpr size_t kMaxBatch = 256;
// WAL pages (4 KiB) after which the checkpoint thread copies them back; SQLite's
// own automatic checkpoints use the same figure.
constexpr int kCheckpointPages = 1000;

} // namespace

// One SQLite connection with its prepared statements, used by one thread at a time.
struct SqliteStorage::Connection
{
    explicit Connection(sqlite3* d) : db(d) {}
    ~Connection()
    {
        // Statements go first: sqlite3_close refuses a connection that still has some.
        statements.clear();
        sqlite3_close(db);
    }
    // The cache is keyed by the pointer, not the text, so sql must keep its address and content as
    // long as the connection lives; a literal does, the c_str() of a temporary does not. The
    // reference stays valid as the map grows. If preparing throws, the slot stays empty and the
    // next call tries again.
    Statement& Prepare(const char* sql)
    {
        auto& slot = statements[sql];
        if (!slot) slot = std::make_unique<Statement>(db, sql);
        return *slot;
    }
    // Belongs inside a change, so that both deletes commit or roll back together. The cascade
    // needs foreign_keys, which the constructor turns on for the writer connection alone.
    void PurgeAccount(const std::string& entityId)
    {
        // Sessions and objects go with the account (foreign keys); events carry no key
        // so their intake stays cheap, and are removed here by hand.
        Prepare("DELETE FROM events WHERE entity_id = ?").Bind(1, entityId).Run();
        Prepare("DELETE FROM accounts WHERE entity_id = ?").Bind(1, entityId).Run();
    }

    sqlite3* db;
    std::map<const char*, std::unique_ptr<Statement>> statements;
};

class SqliteStorage::ReadLease
{
  public:
    // Waits without a time limit for an idle reader. A thread holding one lease should not ask for
    // a second: if every holder did, none would come back.
    explicit ReadLease(SqliteStorage& s) : m_owner(s)
    {
        std::unique_lock lock(s.m_readMutex);
        s.m_readerReturned.wait(lock, [&] { return !s.m_idleReaders.empty(); });
        m_c = s.m_idleReaders.back();
        s.m_idleReaders.pop_back();
    }
    ~ReadLease()
    {
        {
            std::lock_guard lock(m_owner.m_readMutex);
            m_owner.m_idleReaders.push_back(m_c);
        }
        m_owner.m_readerReturned.notify_one();
    }
    // A copy would return the same connection twice and let two threads use it at once.
    ReadLease(const ReadLease&) = delete;
    ReadLease& operator=(const ReadLease&) = delete;
    Connection* operator->() { return m_c; }

  private:
    SqliteStorage& m_owner;
    Connection* m_c;
};

struct SqliteStorage::Job
{
    const std::function<void(Connection&)>* change = nullptr;
    std::exception_ptr error;
    // Guarded by m_queueMutex; set for failed changes too, so the wait in Change ends either way.
    bool done = false;
    // One per waiting request: a commit wakes only the requests it carried, not
    // every thread waiting for the writer.
    std::condition_variable finished;
    // A job whose caller does not wait owns its change and is answered through
    // `then` once its commit is done; the writer deletes it after that.
    std::function<void(Connection&)> ownedChange;
    // Decides who owns the job: when set, it is on the heap and the writer deletes it; when empty,
    // it lives on the stack of the caller waiting in Change.
    std::function<void(std::exception_ptr)> then;
};

SqliteStorage::SqliteStorage(const std::filesystem::path& file, int readers)
{
    m_writer = std::make_unique<Connection>(Open(file));
    Exec(m_writer->db, "PRAGMA journal_mode=WAL");
    Exec(m_writer->db, "PRAGMA synchronous=NORMAL");
    // The events index outgrows SQLite's default 2 MiB cache within minutes of
    // intake; past that every insert fetches its pages from the OS again.
    Exec(m_writer->db, "PRAGMA cache_size=-65536");
    Exec(m_writer->db, "PRAGMA foreign_keys=ON");
    Migrate();
    for (int i = 0; i < std::max(1, readers); ++i)
    {
        m_readers.push_back(std::make_unique<Connection>(Open(file)));
        m_idleReaders.push_back(m_readers.back().get());
    }
    m_checkpointer = std::make_unique<Connection>(Open(file));
    Exec(m_writer->db, "PRAGMA wal_autocheckpoint=0");
    sqlite3_wal_hook(
        m_writer->db,
        [](void* self, sqlite3*, const char*, int pages)
        {
            // Runs on the writer thread during a commit, when WriterLoop does not hold
            // m_queueMutex, so locking it here cannot deadlock. pages is the length of the whole
            // WAL, so further commits ask again while it stays at 1000 or more.
            if (pages >= kCheckpointPages)
            {
                auto* storage = static_cast<SqliteStorage*>(self);
                std::lock_guard lock(storage->m_queueMutex);
                storage->m_checkpointWanted = true;
                storage->m_walGrew.notify_one();
            }
            // Another result would make the COMMIT report an error although the data is already
            // committed.
            return SQLITE_OK;
        },
        this);
    m_checkpointThread = std::thread([this] { CheckpointLoop(); });
    m_writerThread = std::thread([this] { WriterLoop(); });
}

// Changes already queued are still written and answered, new ones are refused. Both threads are
// joined before the members they use are destroyed.
SqliteStorage::~SqliteStorage()
{
    {
        std::lock_guard lock(m_queueMutex);
        m_stopping = true;
    }
    m_queued.notify_all();
    m_walGrew.notify_all();
    if (m_writerThread.joinable()) m_writerThread.join();
    if (m_checkpointThread.joinable()) m_checkpointThread.join();
}

void SqliteStorage::CheckpointLoop()
{
    std::unique_lock lock(m_queueMutex);
    for (;;)
    {
        // The flag keeps a request that arrives while a checkpoint runs and nobody waits on
        // m_walGrew; the bare notification would be lost.
        m_walGrew.wait(lock, [this] { return m_stopping || m_checkpointWanted; });
        if (m_stopping) return;
        m_checkpointWanted = false;
        // Held during the copy, the lock would keep callers from queueing changes and the writer
        // from taking them.
        lock.unlock();
        // Passive: copies what no reader still needs and never blocks the writer.
        int logged = 0, copied = 0;
        if (sqlite3_wal_checkpoint_v2(m_checkpointer->db, nullptr, SQLITE_CHECKPOINT_PASSIVE, &logged,
                                      &copied) != SQLITE_OK)
            spdlog::warn("[SqliteStorage] checkpoint failed: {}", sqlite3_errmsg(m_checkpointer->db));
        lock.lock();
    }
}

void SqliteStorage::Migrate()
{
    sqlite3* db = m_writer->db;
    // Read and raised in one write transaction: two processes starting together on
    // one file migrate it once, the second finding it done.
    Exec(db, "BEGIN IMMEDIATE");
    try
    {
        Exec(db, "CREATE TABLE IF NOT EXISTS schema_version(version INTEGER NOT NULL)");
        Statement read(db, "SELECT version FROM schema_version");
        // No row means a new file, version 0: it runs entries 0 and 1 and ends at version 2. A
        // file at version 1 runs only entry 1.
        int version = read.Step() ? int(read.Int(0)) : 0;
        read.Reset();
        const int latest = int(std::size(kSqliteMigrations));
        if (version > latest)
            throw StorageError("the database has schema version " + std::to_string(version) +
                               ", newer than this program knows (" + std::to_string(latest) + ")");
        if (version < latest)
        {
            for (; version < latest; ++version)
                Exec(db, kSqliteMigrations[version]);
            Exec(db, "DELETE FROM schema_version");
            Statement write(db, "INSERT INTO schema_version(version) VALUES(?)");
            write.Bind(1, int64_t(latest)).Run();
        }
        Exec(db, "COMMIT");
    }
    catch (...)
    {
        // SQLite rolls back schema changes too, so a migration that fails halfway leaves the file
        // at its old version. The bare sqlite3_exec cannot throw and hide the first error.
        sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
        throw;
    }
}

// The job and whatever the lambda captures by reference live on the caller's stack, which works
// because the caller stays here until done is set. Never call this from a change or a `then`: both
// run on the writer thread, which would wait for itself.
void SqliteStorage::Change(const std::function<void(Connection&)>& change)
{
    Job job;
    job.change = &change;
    std::unique_lock lock(m_queueMutex);
    if (m_stopping) throw StorageError("the database is closing");
    m_queue.push_back(&job);
    m_queued.notify_one();
    job.finished.wait(lock, [&] { return job.done; });
    if (job.error) std::rethrow_exception(job.error);
}

void SqliteStorage::ChangeThen(std::function<void(Connection&)> change,
                               std::function<void(std::exception_ptr)> then)
{
    auto job = std::make_unique<Job>();
    job->ownedChange = std::move(change);
    job->change = &job->ownedChange;
    job->then = std::move(then);
    {
        std::lock_guard lock(m_queueMutex);
        // The destructor sets the flag under the same lock, so a job is either queued in time for
        // the writer to serve it or refused. A refused one gets its error on the caller's own
        // thread, after the lock is released.
        if (!m_stopping)
        {
            m_queue.push_back(job.release());
            m_queued.notify_one();
            return;
        }
    }
    job->then(std::make_exception_ptr(StorageError("the database is closing")));
}

void SqliteStorage::WriterLoop()
{
    sqlite3* db = m_writer->db;
    std::vector<Job*> batch;
    for (;;)
    {
        {
            std::unique_lock lock(m_queueMutex);
            m_queued.wait(lock, [&] { return m_stopping || !m_queue.empty(); });
            if (m_queue.empty()) return; // stopping, and nothing is left to write
            // Takes changes in order of arrival. With 300 queued, this commit carries 256 and the
            // next one the other 44 plus what has come in meanwhile.
            while (!m_queue.empty() && batch.size() < kMaxBatch)
            {
                batch.push_back(m_queue.front());
                m_queue.pop_front();
            }
        }
        std::exception_ptr commitError;
        try
        {
            // IMMEDIATE takes the write lock now, so a conflict with another process shows before
            // any change has run.
            Exec(db, "BEGIN IMMEDIATE");
            for (Job* job : batch)
            {
                Exec(db, "SAVEPOINT change");
                try
                {
                    (*job->change)(*m_writer);
                    Exec(db, "RELEASE change");
                }
                catch (...)
                {
                    job->error = std::current_exception();
                    // ROLLBACK TO undoes the change but leaves its savepoint open, hence the
                    // RELEASE after it. Changes released earlier stay in the transaction.
                    sqlite3_exec(db, "ROLLBACK TO change", nullptr, nullptr, nullptr);
                    sqlite3_exec(db, "RELEASE change", nullptr, nullptr, nullptr);
                }
            }
            Exec(db, "COMMIT");
        }
        catch (...)
        {
            // Nothing of this batch is on disk: every change in it fails, none is
            // acknowledged.
            commitError = std::current_exception();
            sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
        }
        std::vector<std::unique_ptr<Job>> answerNow;
        {
            // Woken under the lock: a request cannot return (and take its job off
            // its stack) before the notification has been given.
            std::lock_guard lock(m_queueMutex);
            for (Job* job : batch)
            {
                // A failed commit overrides the result of every job, also of those whose own
                // change went through.
                if (commitError) job->error = commitError;
                // A job with `then` moves into a unique_ptr that deletes it after the answer. A
                // waiting job must not be touched once the lock is gone, as its caller may have
                // returned.
                if (job->then)
                    answerNow.emplace_back(job);
                else
                {
                    job->done = true;
                    job->finished.notify_one();
                }
            }
        }
        batch.clear();
        // Outside the lock: an answer goes on to its connection's loop, which takes
        // locks of its own.
        for (auto& job : answerNow)
        {
            try
            {
                job->then(job->error);
            }
            catch (const std::exception& e)
            {
                spdlog::error("[SqliteStorage] answering a change failed: {}", e.what());
            }
        }
    }
}

int SqliteStorage::SchemaVersion()
{
    ReadLease c(*this);
    Statement& s = c->Prepare("SELECT version FROM schema_version");
    int v = s.Step() ? int(s.Int(0)) : 0;
    s.Reset();
    return v;
}

// Lookup, purge and insert form one change, so two sign-ins from one new device cannot both create
// an account: the second finds the first one's. The result is empty when no account is left and
// create is false. An account that is due, such as delete_after 100 at now 100, is purged first;
// its unique device_hash would otherwise block the insert.
std::optional<std::string> SqliteStorage::SignIn(const std::string& deviceHash, bool create,
                                                 const std::string& newEntityId, int64_t now)
{
    std::optional<std::string> entity;
    Change(
        [&](Connection& c)
        {
            entity.reset();
            Statement& find = c.Prepare("SELECT entity_id, delete_after FROM accounts WHERE device_hash = ?");
            find.Bind(1, deviceHash);
            if (find.Step())
            {
                entity = find.Text(0);
                bool due = !find.IsNull(1) && find.Int(1) <= now;
                find.Reset();
                if (due)
                {
                    c.PurgeAccount(*entity);
                    entity.reset();
                }
            }
            else
                find.Reset();
            if (!entity && create)
            {
                c.Prepare("INSERT INTO accounts(entity_id, device_hash, created_at) VALUES(?, ?, ?)")
                    .Bind(1, newEntityId)
                    .Bind(2, deviceHash)
                    .Bind(3, now)
                    .Run();
                entity = newEntityId;
            }
        });
    return entity;
}

// Throws for an entity without an account (foreign key) and for a ticket hash already stored
// (primary key).
void SqliteStorage::AddSession(const std::string& ticketHash, const std::string& entityId, int64_t expiresAt)
{
    Change(
        [&](Connection& c)
        {
            c.Prepare("INSERT INTO sessions(ticket_hash, entity_id, expires_at) VALUES(?, ?, ?)")
                .Bind(1, ticketHash)
                .Bind(2, entityId)
                .Bind(3, expiresAt)
                .Run();
        });
}

// A session expiring at 500 is found at 499 but not at 500, from when Purge deletes it. An account
// past its deletion time still yields its session, marked Processing, until it is purged.
std::optional<SessionAccount> SqliteStorage::Session(const std::string& ticketHash, int64_t now)
{
    ReadLease c(*this);
    Statement& s = c->Prepare("SELECT s.entity_id, a.delete_after FROM sessions s "
                              "JOIN accounts a ON a.entity_id = s.entity_id "
                              "WHERE s.ticket_hash = ? AND s.expires_at > ?");
    s.Bind(1, ticketHash).Bind(2, now);
    std::optional<SessionAccount> session;
    if (s.Step())
    {
        session = SessionAccount{s.Text(0), DeletionState::None};
        if (!s.IsNull(1))
            session->deletion = s.Int(1) <= now ? DeletionState::Processing : DeletionState::Pending;
    }
    // Reset before the lease ends, or the idle connection would keep an old snapshot that holds
    // back the checkpoint.
    s.Reset();
    return session;
}

std::vector<StoredObject> SqliteStorage::ListObjects(const std::string& entityId)
{
    ReadLease c(*this);
    Statement& s = c->Prepare("SELECT name, data, version FROM objects WHERE entity_id = ? ORDER BY name");
    s.Bind(1, entityId);
    std::vector<StoredObject> out;
    while (s.Step())
        out.push_back({s.Text(0), s.Text(1), s.Int(2)});
    s.Reset();
    return out;
}

// The first write of a name stores version 1 and each later one adds 1. An entity without an
// account breaks the foreign key and throws.
int64_t SqliteStorage::WriteObject(const std::string& entityId, const std::string& name,
                                   const std::string& data, int64_t now)
{
    int64_t version = 0;
    Change(
        [&](Connection& c)
        {
            Statement& s = c.Prepare(
                "INSERT INTO objects(entity_id, name, data, version, updated_at) VALUES(?, ?, ?, 1, ?) "
                "ON CONFLICT(entity_id, name) DO UPDATE SET data = excluded.data, "
                "version = objects.version + 1, updated_at = excluded.updated_at "
                "RETURNING version");
            s.Bind(1, entityId).Bind(2, name).Bind(3, data).Bind(4, now);
            version = s.Step() ? s.Int(0) : 0;
            // The statement still stands on its RETURNING row; Run steps it to the end and resets
            // it before the savepoint is released.
            s.Run();
        });
    return version;
}

// An unknown entity reads as None, like one that is not marked. With delete_after 100 the state is
// Pending at 99 and Processing at 100.
DeletionState SqliteStorage::Deletion(const std::string& entityId, int64_t now)
{
    ReadLease c(*this);
    Statement& s = c->Prepare("SELECT delete_after FROM accounts WHERE entity_id = ?");
    s.Bind(1, entityId);
    DeletionState state = DeletionState::None;
    if (s.Step() && !s.IsNull(0))
        state = s.Int(0) <= now ? DeletionState::Processing : DeletionState::Pending;
    s.Reset();
    return state;
}

// The IS NULL condition keeps the first date: marking an account again does not move its deletion.
void SqliteStorage::MarkForDeletion(const std::string& entityId, int64_t deleteAfter)
{
    Change(
        [&](Connection& c)
        {
            c.Prepare("UPDATE accounts SET delete_after = ? WHERE entity_id = ? AND delete_after IS NULL")
                .Bind(1, deleteAfter)
                .Bind(2, entityId)
                .Run();
        });
}

bool SqliteStorage::CancelDeletion(const std::string& entityId)
{
    bool cancelled = false;
    Change(
        [&](Connection& c)
        {
            c.Prepare(
                 "UPDATE accounts SET delete_after = NULL WHERE entity_id = ? AND delete_after IS NOT NULL")
                .Bind(1, entityId)
                .Run();
            // Read inside the change, before a later one on this connection overwrites the count.
            // It is 0 for an unknown or unmarked entity.
            cancelled = sqlite3_changes(c.db) > 0;
        });
    return cancelled;
}

// Counts the purged accounts, not the expired sessions. All of it is one change, so a failure
// undoes every delete.
int SqliteStorage::Purge(int64_t now)
{
    std::vector<std::string> due;
    Change(
        [&](Connection& c)
        {
            due.clear();
            Statement& s = c.Prepare(
                "SELECT entity_id FROM accounts WHERE delete_after IS NOT NULL AND delete_after <= ?");
            s.Bind(1, now);
            while (s.Step())
                due.push_back(s.Text(0));
            s.Reset();
            // The ids were collected and the SELECT reset first, so no row is deleted from a table
            // still being read.
            for (const std::string& id : due)
                c.PurgeAccount(id);
            c.Prepare("DELETE FROM sessions WHERE expires_at <= ?").Bind(1, now).Run();
        });
    return int(due.size());
}

namespace
{

// Events go in as many rows per statement as fit the batch, from a few fixed
// sizes, so the writer steps one statement for a whole batch of the game's size
// and the prepared statements stay few.
constexpr size_t kEventRowsPerStatement[] = {100, 25, 5, 1};

// The strings are built once and then never change, which gives Prepare the stable pointers its
// cache needs. For 5 rows the first is (?1, ?3, ?2, ?4) and the last (?1, ?11, ?2, ?12). A size
// outside the list throws.
const char* InsertEventsSql(size_t rows)
{
    static const std::vector<std::string> sql = []
    {
        std::vector<std::string> out;
        for (size_t n : kEventRowsPerStatement)
        {
            // ?1 the entity and ?2 the time are shared; each row adds its id and body.
            std::string text = "INSERT OR IGNORE INTO events(entity_id, event_id, received_at, body) VALUES";
            for (size_t i = 0; i < n; ++i)
                text += (i ? ",(?1, ?" : "(?1, ?") + std::to_string(3 + 2 * i) + ", ?2, ?" +
                        std::to_string(4 + 2 * i) + ")";
            out.push_back(std::move(text));
        }
        return out;
    }();
    for (size_t i = 0; i < std::size(kEventRowsPerStatement); ++i)
        if (kEventRowsPerStatement[i] == rows) return sql[i].c_str();
    throw StorageError("no statement for " + std::to_string(rows) + " events");
}

} // namespace

// Goes through the sizes from large to small: 137 events become statements of 100, 25, 5, 5, 1 and
// 1 rows. The list must end in 1, or a remainder would be left out. Events whose id the entity
// already has are ignored and not counted, so sending a batch again adds nothing.
int SqliteStorage::InsertEvents(Connection& c, const std::string& entityId,
                                const std::vector<IncomingEvent>& events, int64_t now)
{
    int added = 0;
    size_t at = 0;
    for (size_t rows : kEventRowsPerStatement)
        for (; events.size() - at >= rows; at += rows)
        {
            Statement& s = c.Prepare(InsertEventsSql(rows));
            s.Bind(1, entityId).Bind(2, now);
            for (size_t i = 0; i < rows; ++i)
                s.Bind(int(3 + 2 * i), events[at + i].id).Bind(int(4 + 2 * i), events[at + i].body);
            s.Run();
            added += sqlite3_changes(c.db);
        }
    return added;
}

int SqliteStorage::AddEvents(const std::string& entityId, const std::vector<IncomingEvent>& events,
                             int64_t now)
{
    int added = 0;
    Change([&](Connection& c) { added = InsertEvents(c, entityId, events, now); });
    return added;
}

// The lambdas own copies of what they need, since this returns before they run. The count is
// reported as 0 on error because a commit can fail after the change has filled it.
void SqliteStorage::AddEventsThen(const std::string& entityId, std::vector<IncomingEvent> events, int64_t now,
                                  EventsStored stored)
{
    // Filled by the change on the writer thread and read by `then` on the same
    // thread after the commit.
    auto added = std::make_shared<int>(0);
    ChangeThen([added, entityId, events = std::move(events), now](Connection& c)
               { *added = InsertEvents(c, entityId, events, now); },
               [added, stored = std::move(stored)](std::exception_ptr error)
               { stored(error ? 0 : *added, error); });
}

int64_t SqliteStorage::CountEvents(const std::string& entityId)
{
    ReadLease c(*this);
    Statement& s = c->Prepare("SELECT COUNT(*) FROM events WHERE entity_id = ?");
    s.Bind(1, entityId);
    int64_t n = s.Step() ? s.Int(0) : 0;
    s.Reset();
    return n;
}

// Registers this node, drops the stale ones and counts the rest in one change. With staleBefore
// 940 a node last seen at 939 goes and one at 940 stays. The result is at least 1, so a caller can
// divide by it.
int SqliteStorage::Heartbeat(const std::string& nodeId, int64_t now, int64_t staleBefore)
{
    int64_t nodes = 1;
    Change(
        [&](Connection& c)
        {
            c.Prepare("INSERT INTO nodes(node_id, last_seen) VALUES(?, ?) "
                      "ON CONFLICT(node_id) DO UPDATE SET last_seen = excluded.last_seen")
                .Bind(1, nodeId)
                .Bind(2, now)
                .Run();
            c.Prepare("DELETE FROM nodes WHERE last_seen < ?").Bind(1, staleBefore).Run();
            Statement& count = c.Prepare("SELECT COUNT(*) FROM nodes");
            nodes = count.Step() ? count.Int(0) : 1;
            count.Reset();
        });
    return int(std::max<int64_t>(1, nodes));
}

void SqliteStorage::ForgetNode(const std::string& nodeId)
{
    Change([&](Connection& c) { c.Prepare("DELETE FROM nodes WHERE node_id = ?").Bind(1, nodeId).Run(); });
}

} // namespace backend
