#include "server/backend/PostgresStorage.h"

#include <pqxx/pqxx>

#include <algorithm>
#include <iterator>

namespace backend
{

namespace
{

// The same tables as the SQLite file, in PostgreSQL's types. Each entry brings the
// schema from its index to the next version; never edit an entry that has shipped.
const char* const kMigrations[] = {
    R"sql(
CREATE TABLE accounts(
  entity_id TEXT PRIMARY KEY,
  device_hash TEXT NOT NULL UNIQUE,
  created_at BIGINT NOT NULL,
  delete_after BIGINT);
CREATE TABLE sessions(
  ticket_hash TEXT PRIMARY KEY,
  entity_id TEXT NOT NULL REFERENCES accounts(entity_id) ON DELETE CASCADE,
  expires_at BIGINT NOT NULL);
CREATE INDEX sessions_entity ON sessions(entity_id);
CREATE TABLE objects(
  entity_id TEXT NOT NULL REFERENCES accounts(entity_id) ON DELETE CASCADE,
  name TEXT NOT NULL,
  data TEXT NOT NULL,
  version BIGINT NOT NULL,
  updated_at BIGINT NOT NULL,
  PRIMARY KEY(entity_id, name));
CREATE TABLE events(
  entity_id TEXT NOT NULL,
  event_id TEXT NOT NULL,
  received_at BIGINT NOT NULL,
  body TEXT NOT NULL,
  PRIMARY KEY(entity_id, event_id));
)sql",
};

// Any number will do as long as every node uses the same one.
constexpr long long kMigrationLock = 0x4c65786963;

struct Prepared
{
    const char* name;
    const char* sql;
};

const Prepared kStatements[] = {
    {"find_device", "SELECT entity_id, delete_after FROM accounts WHERE device_hash = $1 FOR UPDATE"},
    {"create_account", "INSERT INTO accounts(entity_id, device_hash, created_at) VALUES($1, $2, $3) "
                       "ON CONFLICT (device_hash) DO NOTHING"},
    {"device_entity", "SELECT entity_id FROM accounts WHERE device_hash = $1"},
    {"delete_events", "DELETE FROM events WHERE entity_id = $1"},
    {"delete_account", "DELETE FROM accounts WHERE entity_id = $1"},
    {"add_session", "INSERT INTO sessions(ticket_hash, entity_id, expires_at) VALUES($1, $2, $3)"},
    {"session_entity", "SELECT entity_id FROM sessions WHERE ticket_hash = $1 AND expires_at > $2"},
    {"list_objects", "SELECT name, data, version FROM objects WHERE entity_id = $1 ORDER BY name"},
    {"write_object",
     "INSERT INTO objects(entity_id, name, data, version, updated_at) VALUES($1, $2, $3, 1, $4) "
     "ON CONFLICT (entity_id, name) DO UPDATE SET data = excluded.data, "
     "version = objects.version + 1, updated_at = excluded.updated_at RETURNING version"},
    {"deletion", "SELECT delete_after FROM accounts WHERE entity_id = $1"},
    {"mark_deletion", "UPDATE accounts SET delete_after = $1 WHERE entity_id = $2 AND delete_after IS NULL"},
    {"cancel_deletion",
     "UPDATE accounts SET delete_after = NULL WHERE entity_id = $1 AND delete_after IS NOT NULL"},
    {"due_accounts", "SELECT entity_id FROM accounts WHERE delete_after IS NOT NULL AND delete_after <= $1 "
                     "FOR UPDATE SKIP LOCKED"},
    {"expire_sessions", "DELETE FROM sessions WHERE expires_at <= $1"},
    {"add_event", "INSERT INTO events(entity_id, event_id, received_at, body) VALUES($1, $2, $3, $4) "
                  "ON CONFLICT (entity_id, event_id) DO NOTHING"},
    {"count_events", "SELECT COUNT(*) FROM events WHERE entity_id = $1"},
};

// Runs one database operation; every library failure leaves as StorageError so the
// HTTP layer answers 500 and carries on.
template <class F> auto Guarded(const char* what, F&& f) -> decltype(f())
{
    try
    {
        return f();
    }
    catch (const StorageError&)
    {
        throw;
    }
    catch (const std::exception& e)
    {
        throw StorageError(std::string(what) + " failed: " + e.what());
    }
}

void Migrate(pqxx::connection& c);

void PurgeAccount(pqxx::work& tx, const std::string& entityId)
{
    // Sessions and objects go with the account (foreign keys); events carry no key
    // so their intake stays cheap, and are removed here by hand.
    tx.exec_prepared("delete_events", entityId);
    tx.exec_prepared("delete_account", entityId);
}

} // namespace

struct PostgresStorage::Connection
{
    explicit Connection(const std::string& url) : c(url) {}
    pqxx::connection c;
};

// One connection taken from the pool for the length of an operation.
class PostgresStorage::Lease
{
  public:
    explicit Lease(PostgresStorage& s) : m_owner(s)
    {
        std::unique_lock lock(s.m_mutex);
        s.m_returned.wait(lock, [&] { return !s.m_idle.empty(); });
        m_c = s.m_idle.back();
        s.m_idle.pop_back();
    }
    ~Lease()
    {
        {
            std::lock_guard lock(m_owner.m_mutex);
            m_owner.m_idle.push_back(m_c);
        }
        m_owner.m_returned.notify_one();
    }
    Lease(const Lease&) = delete;
    Lease& operator=(const Lease&) = delete;
    pqxx::connection& operator*() { return m_c->c; }

  private:
    PostgresStorage& m_owner;
    Connection* m_c;
};

PostgresStorage::PostgresStorage(const std::string& url, int connections)
{
    try
    {
        for (int i = 0; i < std::max(1, connections); ++i)
        {
            auto c = std::make_unique<Connection>(url);
            if (i == 0) Migrate(c->c);
            for (const Prepared& p : kStatements)
                c->c.prepare(p.name, p.sql);
            m_idle.push_back(c.get());
            m_all.push_back(std::move(c));
        }
    }
    catch (const StorageError&)
    {
        throw;
    }
    catch (const std::exception& e)
    {
        // The library's message may quote the connection string back.
        throw StorageError("cannot use the PostgreSQL database " + RedactedDatabaseUrl(url) + ": " +
                           WithoutDatabasePassword(e.what(), url));
    }
}

PostgresStorage::~PostgresStorage() = default;

namespace
{

void Migrate(pqxx::connection& c)
{
    pqxx::work tx(c);
    tx.exec("SELECT pg_advisory_xact_lock(" + std::to_string(kMigrationLock) + ")");
    tx.exec("CREATE TABLE IF NOT EXISTS schema_version(version INTEGER NOT NULL)");
    pqxx::result r = tx.exec("SELECT version FROM schema_version");
    int version = r.empty() ? 0 : r[0][0].as<int>();
    const int latest = int(std::size(kMigrations));
    if (version > latest)
        throw StorageError("the database has schema version " + std::to_string(version) +
                           ", newer than this program knows (" + std::to_string(latest) + ")");
    if (version == latest) return;
    for (; version < latest; ++version)
        tx.exec(kMigrations[version]);
    tx.exec("DELETE FROM schema_version");
    tx.exec("INSERT INTO schema_version(version) VALUES(" + std::to_string(latest) + ")");
    tx.commit();
}

} // namespace

std::optional<std::string> PostgresStorage::SignIn(const std::string& deviceHash, bool create,
                                                   const std::string& newEntityId, int64_t now)
{
    return Guarded("signing in",
                   [&]() -> std::optional<std::string>
                   {
                       Lease c(*this);
                       pqxx::work tx(*c);
                       std::optional<std::string> entity;
                       pqxx::result found = tx.exec_prepared("find_device", deviceHash);
                       if (!found.empty())
                       {
                           entity = found[0][0].as<std::string>();
                           if (!found[0][1].is_null() && found[0][1].as<int64_t>() <= now)
                           {
                               PurgeAccount(tx, *entity);
                               entity.reset();
                           }
                       }
                       if (!entity && create)
                       {
                           tx.exec_prepared("create_account", newEntityId, deviceHash, now);
                           // Another node may have made this device's account a moment ago.
                           pqxx::result r = tx.exec_prepared("device_entity", deviceHash);
                           if (!r.empty()) entity = r[0][0].as<std::string>();
                       }
                       tx.commit();
                       return entity;
                   });
}

void PostgresStorage::AddSession(const std::string& ticketHash, const std::string& entityId,
                                 int64_t expiresAt)
{
    Guarded("storing a session",
            [&]
            {
                Lease c(*this);
                pqxx::work tx(*c);
                tx.exec_prepared("add_session", ticketHash, entityId, expiresAt);
                tx.commit();
                return 0;
            });
}

std::optional<std::string> PostgresStorage::SessionEntity(const std::string& ticketHash, int64_t now)
{
    return Guarded("checking a session",
                   [&]() -> std::optional<std::string>
                   {
                       Lease c(*this);
                       pqxx::work tx(*c);
                       pqxx::result r = tx.exec_prepared("session_entity", ticketHash, now);
                       tx.commit();
                       if (r.empty()) return std::nullopt;
                       return r[0][0].as<std::string>();
                   });
}

std::vector<StoredObject> PostgresStorage::ListObjects(const std::string& entityId)
{
    return Guarded(
        "listing objects",
        [&]
        {
            Lease c(*this);
            pqxx::work tx(*c);
            pqxx::result r = tx.exec_prepared("list_objects", entityId);
            tx.commit();
            std::vector<StoredObject> out;
            for (const auto& row : r)
                out.push_back({row[0].as<std::string>(), row[1].as<std::string>(), row[2].as<int64_t>()});
            return out;
        });
}

int64_t PostgresStorage::WriteObject(const std::string& entityId, const std::string& name,
                                     const std::string& data, int64_t now)
{
    return Guarded("writing an object",
                   [&]
                   {
                       Lease c(*this);
                       pqxx::work tx(*c);
                       pqxx::result r = tx.exec_prepared("write_object", entityId, name, data, now);
                       tx.commit();
                       return r.empty() ? int64_t(0) : r[0][0].as<int64_t>();
                   });
}

DeletionState PostgresStorage::Deletion(const std::string& entityId, int64_t now)
{
    return Guarded("reading the deletion state",
                   [&]
                   {
                       Lease c(*this);
                       pqxx::work tx(*c);
                       pqxx::result r = tx.exec_prepared("deletion", entityId);
                       tx.commit();
                       if (r.empty() || r[0][0].is_null()) return DeletionState::None;
                       return r[0][0].as<int64_t>() <= now ? DeletionState::Processing
                                                           : DeletionState::Pending;
                   });
}

void PostgresStorage::MarkForDeletion(const std::string& entityId, int64_t deleteAfter)
{
    Guarded("marking an account for deletion",
            [&]
            {
                Lease c(*this);
                pqxx::work tx(*c);
                tx.exec_prepared("mark_deletion", deleteAfter, entityId);
                tx.commit();
                return 0;
            });
}

bool PostgresStorage::CancelDeletion(const std::string& entityId)
{
    return Guarded("cancelling a deletion",
                   [&]
                   {
                       Lease c(*this);
                       pqxx::work tx(*c);
                       pqxx::result r = tx.exec_prepared("cancel_deletion", entityId);
                       tx.commit();
                       return r.affected_rows() > 0;
                   });
}

int PostgresStorage::Purge(int64_t now)
{
    return Guarded("purging deleted accounts",
                   [&]
                   {
                       Lease c(*this);
                       pqxx::work tx(*c);
                       // SKIP LOCKED: two nodes purging at once share the work instead of waiting.
                       pqxx::result due = tx.exec_prepared("due_accounts", now);
                       for (const auto& row : due)
                           PurgeAccount(tx, row[0].as<std::string>());
                       tx.exec_prepared("expire_sessions", now);
                       tx.commit();
                       return int(due.size());
                   });
}

int PostgresStorage::AddEvents(const std::string& entityId, const std::vector<IncomingEvent>& events,
                               int64_t now)
{
    return Guarded("storing analytics events",
                   [&]
                   {
                       Lease c(*this);
                       pqxx::work tx(*c);
                       int added = 0;
                       for (const IncomingEvent& e : events)
                           added += int(
                               tx.exec_prepared("add_event", entityId, e.id, now, e.body).affected_rows());
                       tx.commit();
                       return added;
                   });
}

int64_t PostgresStorage::CountEvents(const std::string& entityId)
{
    return Guarded("counting analytics events",
                   [&]
                   {
                       Lease c(*this);
                       pqxx::work tx(*c);
                       pqxx::result r = tx.exec_prepared("count_events", entityId);
                       tx.commit();
                       return r[0][0].as<int64_t>();
                   });
}

} // namespace backend
