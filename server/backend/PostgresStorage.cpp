/*
 * Carries out storage calls as prepared SQL on pooled connections. The constructor migrates the
 * schema, then fills the pool; after that a public method hands Run a lambda, and Run takes a
 * Lease, reopens the connection if it is marked broken, and sorts failures into a retry,
 * StorageUnavailable or StorageError. Lambdas that change data open a pqxx::work and must commit
 * it, because an uncommitted one is rolled back when it goes out of scope. Threads share the idle
 * list, guarded by m_mutex. Times come from the caller; the SQL reads no clock.
 */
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
const char* const kPostgresMigrations[] = {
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
    R"sql(
CREATE TABLE nodes(
  node_id TEXT PRIMARY KEY,
  last_seen BIGINT NOT NULL);
)sql",
};

// Any number will do as long as every node uses the same one.
constexpr long long kMigrationLock = 0x4c65786963;

// Ties the name used in exec_prepared calls to its SQL. A name missing from the table below fails
// only when the call runs.
struct Prepared
{
    const char* name;
    const char* sql;
};

// Parameters are matched by position, and the order differs between statements: mark_deletion
// takes the deadline first and the account second. The conditions carry rules too. FOR UPDATE in
// find_device holds the account row until the transaction ends, "delete_after IS NULL" keeps the
// first deadline when an account is marked twice, and the ON CONFLICT clauses turn a repeated
// insert into an update or into nothing instead of an error.
const Prepared kStatements[] = {
    {"find_device", "SELECT entity_id, delete_after FROM accounts WHERE device_hash = $1 FOR UPDATE"},
    {"create_account", "INSERT INTO accounts(entity_id, device_hash, created_at) VALUES($1, $2, $3) "
                       "ON CONFLICT (device_hash) DO NOTHING"},
    {"device_entity", "SELECT entity_id FROM accounts WHERE device_hash = $1"},
    {"delete_events", "DELETE FROM events WHERE entity_id = $1"},
    {"delete_account", "DELETE FROM accounts WHERE entity_id = $1"},
    {"add_session", "INSERT INTO sessions(ticket_hash, entity_id, expires_at) VALUES($1, $2, $3)"},
    {"session",
     "SELECT s.entity_id, a.delete_after FROM sessions s JOIN accounts a ON a.entity_id = s.entity_id "
     "WHERE s.ticket_hash = $1 AND s.expires_at > $2"},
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
    {"add_events", "INSERT INTO events(entity_id, event_id, received_at, body) "
                   "SELECT $1, e.id, $2, e.body FROM unnest($3::text[], $4::text[]) AS e(id, body) "
                   "ON CONFLICT (entity_id, event_id) DO NOTHING"},
    {"count_events", "SELECT COUNT(*) FROM events WHERE entity_id = $1"},
    {"heartbeat", "INSERT INTO nodes(node_id, last_seen) VALUES($1, $2) "
                  "ON CONFLICT (node_id) DO UPDATE SET last_seen = excluded.last_seen"},
    {"forget_stale_nodes", "DELETE FROM nodes WHERE last_seen < $1"},
    {"count_nodes", "SELECT COUNT(*) FROM nodes"},
    {"forget_node", "DELETE FROM nodes WHERE node_id = $1"},
};

// Declared early because the constructor calls it ahead of its definition.
void Migrate(pqxx::connection& c);

// One element of a PostgreSQL array literal, quoted so that any text stays one
// element, followed by the separator.
void AppendArrayElement(std::string& out, const std::string& value)
{
    // Inside the quotes only a quote and a backslash are special, so commas, braces and the word
    // NULL stay plain text. The value a"b is appended as "a\"b", with its trailing comma.
    out += '"';
    for (char ch : value)
    {
        if (ch == '"' || ch == '\\') out += '\\';
        out += ch;
    }
    out += "\",";
}

// Works inside the caller's transaction: nothing is gone until SignIn or Purge commits, and a
// failure before that restores both the events and the account.
void PurgeAccount(pqxx::work& tx, const std::string& entityId)
{
    // Sessions and objects go with the account (foreign keys); events carry no key
    // so their intake stays cheap, and are removed here by hand.
    tx.exec_prepared("delete_events", entityId);
    tx.exec_prepared("delete_account", entityId);
}

} // namespace

// One pool slot. m_all owns it for the life of the storage while m_idle and the leases hold plain
// pointers, so reopening replaces the pqxx connection inside and leaves the slot's address alone.
struct PostgresStorage::Connection
{
    explicit Connection(const std::string& url) { Open(url); }
    void Open(const std::string& url)
    {
        // Marked broken until the end: if connecting or preparing throws, the slot returns to the
        // pool still marked and a later lease tries again.
        broken = true;
        c.reset();
        c = std::make_unique<pqxx::connection>(url);
        // Prepared statements belong to one server session, so a reopened connection needs them
        // all again.
        for (const Prepared& p : kStatements)
            c->prepare(p.name, p.sql);
        broken = false;
    }
    std::unique_ptr<pqxx::connection> c;
    bool broken = false; ///< open it again before the next use
};

// One connection taken from the pool for the length of an operation.
class PostgresStorage::Lease
{
  public:
    // Waits, with no time limit, until a slot is idle and takes the one returned last. An
    // operation must not start another from inside its lambda: with a pool of one it would wait
    // for itself for ever.
    explicit Lease(PostgresStorage& s) : m_owner(s)
    {
        std::unique_lock lock(s.m_mutex);
        s.m_returned.wait(lock, [&] { return !s.m_idle.empty(); });
        m_c = s.m_idle.back();
        s.m_idle.pop_back();
    }
    // Runs when an operation throws as well. A broken slot goes back too, still marked, since
    // holding it back would shrink the pool.
    ~Lease()
    {
        {
            std::lock_guard lock(m_owner.m_mutex);
            m_owner.m_idle.push_back(m_c);
        }
        // One slot can serve one waiter. Notifying after the unlock lets the woken thread take the
        // mutex straight away.
        m_owner.m_returned.notify_one();
    }
    Lease(const Lease&) = delete;
    Lease& operator=(const Lease&) = delete;
    Connection* operator->() { return m_c; }

  private:
    PostgresStorage& m_owner;
    Connection* m_c;
};

namespace
{

// libpq waits for an unreachable server without end by default; a node whose
// database host has gone should answer 503 in seconds, not hang its workers.
std::string WithConnectTimeout(const std::string& url)
{
    // A timeout already given in the URL wins over the default.
    if (url.find("connect_timeout=") != std::string::npos) return url;
    // A URL ending in "?sslmode=require" gains "&connect_timeout=5"; one without a query gains
    // "?connect_timeout=5". The value is in seconds.
    return url + (url.find('?') == std::string::npos ? "?" : "&") + "connect_timeout=5";
}

} // namespace

PostgresStorage::PostgresStorage(const std::string& url, int connections) : m_url(WithConnectTimeout(url))
{
    try
    {
        // A count of zero or less still opens one connection, because a Lease on an empty pool
        // would never return.
        for (int i = 0; i < std::max(1, connections); ++i)
        {
            if (i == 0)
            {
                // Before the statements are prepared: they name the tables it makes.
                pqxx::connection first(m_url);
                Migrate(first);
            }
            auto c = std::make_unique<Connection>(m_url);
            m_idle.push_back(c.get());
            m_all.push_back(std::move(c));
        }
    }
    catch (const StorageError&)
    {
        // Migrate's own message about a newer schema passes through as it is.
        throw;
    }
    catch (const std::exception& e)
    {
        // The library's message may quote the connection string back.
        throw StorageError("cannot use the PostgreSQL database " + RedactedDatabaseUrl(url) + ": " +
                           WithoutDatabasePassword(e.what(), url));
    }
}

// Defined here because destroying m_all needs the full Connection type, which the header only
// declares.
PostgresStorage::~PostgresStorage() = default;

namespace
{

// SQLSTATE classes 08 (connection exception) and 57P (the server shutting down or
// ending this session) mean the connection is gone, whatever the library calls it.
bool ConnectionLost(const pqxx::sql_error& e)
{
    const std::string& state = e.sqlstate();
    // Tests how the code begins: 08006 and 57P01 count as lost, while 57014 (a cancelled query)
    // and 23505 (a duplicate key) do not.
    return state.rfind("08", 0) == 0 || state.rfind("57P", 0) == 0;
}

} // namespace

// `f` may run twice, so it must build its result afresh and have no effect outside the database.
// The return type is deduced from `f`, which is why this definition stands ahead of the methods
// that use it.
template <class F> auto PostgresStorage::Run(const char* what, F&& f)
{
    for (int attempt = 0;; ++attempt)
    {
        // The lease ends with each pass, so a retry leases again. The pool hands out the last slot
        // returned, normally the one just marked broken, which the check below then reopens.
        Lease lease(*this);
        std::string lost;
        try
        {
            // Failing to connect here is handled like losing the connection later, and uses up an
            // attempt.
            if (lease->broken) lease->Open(m_url);
            return f(*lease->c);
        }
        catch (const pqxx::in_doubt_error&)
        {
            // No retry, because the commit may have taken effect: running WriteObject again could
            // move an object from version 4 to 6 for one write.
            lease->broken = true;
            throw StorageUnavailable(std::string(what) +
                                     ": the database connection was lost while committing; try again");
        }
        catch (const pqxx::statement_completion_unknown&)
        {
            // In libpqxx this type derives from sql_error, so its handler has to come before that
            // one.
            lease->broken = true;
            throw StorageUnavailable(std::string(what) +
                                     ": the database connection was lost while committing; try again");
        }
        catch (const pqxx::broken_connection& e)
        {
            lost = e.what();
        }
        catch (const pqxx::sql_error& e)
        {
            // The server refused the statement but the session still works, so the slot is not
            // marked broken and the same statement is not tried again.
            if (!ConnectionLost(e)) throw StorageError(std::string(what) + " failed: " + e.what());
            lost = e.what();
        }
        catch (const StorageError&)
        {
            throw;
        }
        catch (const std::exception& e)
        {
            throw StorageError(std::string(what) + " failed: " + e.what());
        }
        // Nothing was committed: the server rolls back a transaction whose
        // connection ends. One more try, on a connection opened afresh.
        lease->broken = true;
        // libpq messages tend to end in a newline, which would split the text built below.
        while (!lost.empty() && (lost.back() == '\n' || lost.back() == ' '))
            lost.pop_back();
        // The first loss loops round for one more try; the second ends here.
        if (attempt >= 1)
            throw StorageUnavailable(std::string(what) + ": the database cannot be reached (" +
                                     WithoutDatabasePassword(lost, m_url) + "); try again shortly");
    }
}

namespace
{

// Everything happens in one transaction, so a migration that fails part way leaves the old tables
// and the old version number.
void Migrate(pqxx::connection& c)
{
    pqxx::work tx(c);
    // Taken before the version is read and held until the transaction ends. A second node waits
    // here, then reads the version the first one committed and finds nothing to do.
    tx.exec("SELECT pg_advisory_xact_lock(" + std::to_string(kMigrationLock) + ")");
    tx.exec("CREATE TABLE IF NOT EXISTS schema_version(version INTEGER NOT NULL)");
    pqxx::result r = tx.exec("SELECT version FROM schema_version");
    // An empty version table means a new database, so migration starts at index 0.
    int version = r.empty() ? 0 : r[0][0].as<int>();
    const int latest = int(std::size(kPostgresMigrations));
    if (version > latest)
        throw StorageError("the database has schema version " + std::to_string(version) +
                           ", newer than this program knows (" + std::to_string(latest) + ")");
    // Leaving without a commit loses nothing, as the version row was already there.
    if (version == latest) return;
    // The version is also the index of the next entry: a database at version 1 runs entry 1 and
    // ends at 2.
    for (; version < latest; ++version)
        tx.exec(kPostgresMigrations[version]);
    // Delete and insert keep the table at one row, whether or not it had one before.
    tx.exec("DELETE FROM schema_version");
    tx.exec("INSERT INTO schema_version(version) VALUES(" + std::to_string(latest) + ")");
    tx.commit();
}

} // namespace

// Returns the device's account id, or nullopt when it has none and `create` is false. Lookup,
// removal of an expired account and creation share one transaction, so a failure leaves the
// earlier account in place.
std::optional<std::string> PostgresStorage::SignIn(const std::string& deviceHash, bool create,
                                                   const std::string& newEntityId, int64_t now)
{
    return Run("signing in",
               [&](pqxx::connection& c) -> std::optional<std::string>
               {
                   pqxx::work tx(c);
                   std::optional<std::string> entity;
                   pqxx::result found = tx.exec_prepared("find_device", deviceHash);
                   if (!found.empty())
                   {
                       entity = found[0][0].as<std::string>();
                       // An account is treated as gone once its deadline arrives, even if Purge
                       // has not run: with a deadline of 100 it still signs in at 99 and is
                       // removed at 100.
                       if (!found[0][1].is_null() && found[0][1].as<int64_t>() <= now)
                       {
                           PurgeAccount(tx, *entity);
                           // Lets the same call go on to create a new account; the purge has freed
                           // the unique device hash.
                           entity.reset();
                       }
                   }
                   if (!entity && create)
                   {
                       // If another transaction is inserting the same device, this waits for it
                       // and then adds nothing. The id returned may therefore differ from
                       // newEntityId, and callers must use the returned one.
                       tx.exec_prepared("create_account", newEntityId, deviceHash, now);
                       // Another node may have made this device's account a moment ago.
                       pqxx::result r = tx.exec_prepared("device_entity", deviceHash);
                       if (!r.empty()) entity = r[0][0].as<std::string>();
                   }
                   // Needed even when nothing was created, since a purge above has to be kept.
                   tx.commit();
                   return entity;
               });
}

// The account must exist: the foreign key refuses a session for an unknown one, which surfaces as
// a StorageError.
void PostgresStorage::AddSession(const std::string& ticketHash, const std::string& entityId,
                                 int64_t expiresAt)
{
    Run("storing a session",
        [&](pqxx::connection& c)
        {
            pqxx::work tx(c);
            tx.exec_prepared("add_session", ticketHash, entityId, expiresAt);
            tx.commit();
            return 0;
        });
}

// An expired ticket looks the same as an unknown one, though its row stays until Purge removes it.
std::optional<SessionAccount> PostgresStorage::Session(const std::string& ticketHash, int64_t now)
{
    return Run("checking a session",
               [&](pqxx::connection& c) -> std::optional<SessionAccount>
               {
                   // One statement, read only: no transaction around it, one round trip.
                   pqxx::nontransaction tx(c);
                   pqxx::result r = tx.exec_prepared("session", ticketHash, now);
                   if (r.empty()) return std::nullopt;
                   SessionAccount session{r[0][0].as<std::string>(), DeletionState::None};
                   // An account past its deadline is still returned, marked Processing, so the
                   // caller can tell it from a bad ticket. At time 100 a deadline of 100 gives
                   // Processing and 101 gives Pending.
                   if (!r[0][1].is_null())
                       session.deletion =
                           r[0][1].as<int64_t>() <= now ? DeletionState::Processing : DeletionState::Pending;
                   return session;
               });
}

// An unknown account gives an empty list, not an error.
std::vector<StoredObject> PostgresStorage::ListObjects(const std::string& entityId)
{
    return Run(
        "listing objects",
        [&](pqxx::connection& c)
        {
            // One statement, read only: no transaction around it, one round trip.
            pqxx::nontransaction tx(c);
            pqxx::result r = tx.exec_prepared("list_objects", entityId);
            std::vector<StoredObject> out;
            for (const auto& row : r)
                out.push_back({row[0].as<std::string>(), row[1].as<std::string>(), row[2].as<int64_t>()});
            return out;
        });
}

// Returns the stored version: 1 for a new name, one more for each overwrite. The upsert locks the
// row, so two writers at once get different numbers and the later one's data stays.
int64_t PostgresStorage::WriteObject(const std::string& entityId, const std::string& name,
                                     const std::string& data, int64_t now)
{
    return Run("writing an object",
               [&](pqxx::connection& c)
               {
                   pqxx::work tx(c);
                   pqxx::result r = tx.exec_prepared("write_object", entityId, name, data, now);
                   tx.commit();
                   // The result is held on the client, so it can be read after the commit.
                   return r.empty() ? int64_t(0) : r[0][0].as<int64_t>();
               });
}

DeletionState PostgresStorage::Deletion(const std::string& entityId, int64_t now)
{
    return Run("reading the deletion state",
               [&](pqxx::connection& c)
               {
                   // One statement, read only: no transaction around it, one round trip.
                   pqxx::nontransaction tx(c);
                   pqxx::result r = tx.exec_prepared("deletion", entityId);
                   // A missing account and an unmarked one both read as None.
                   if (r.empty() || r[0][0].is_null()) return DeletionState::None;
                   return r[0][0].as<int64_t>() <= now ? DeletionState::Processing : DeletionState::Pending;
               });
}

// Marking again does not move the deadline, and an unknown account is passed over without an
// error.
void PostgresStorage::MarkForDeletion(const std::string& entityId, int64_t deleteAfter)
{
    Run("marking an account for deletion",
        [&](pqxx::connection& c)
        {
            pqxx::work tx(c);
            tx.exec_prepared("mark_deletion", deleteAfter, entityId);
            tx.commit();
            return 0;
        });
}

bool PostgresStorage::CancelDeletion(const std::string& entityId)
{
    return Run("cancelling a deletion",
               [&](pqxx::connection& c)
               {
                   pqxx::work tx(c);
                   pqxx::result r = tx.exec_prepared("cancel_deletion", entityId);
                   tx.commit();
                   // True when a mark was actually removed; an unmarked or unknown account gives
                   // false.
                   return r.affected_rows() > 0;
               });
}

// Removes due accounts and expired sessions together. The row locks make a CancelDeletion arriving
// meanwhile wait and then find no account. The result counts the accounts this call removed, not
// the sessions.
int PostgresStorage::Purge(int64_t now)
{
    return Run("purging deleted accounts",
               [&](pqxx::connection& c)
               {
                   pqxx::work tx(c);
                   // SKIP LOCKED: two nodes purging at once share the work instead of waiting.
                   pqxx::result due = tx.exec_prepared("due_accounts", now);
                   for (const auto& row : due)
                       PurgeAccount(tx, row[0].as<std::string>());
                   tx.exec_prepared("expire_sessions", now);
                   tx.commit();
                   return int(due.size());
               });
}

// Returns how many events were new. Ids already stored for the account, or repeated within the
// batch, are skipped, so a client can send a batch again: three events with one already stored
// give 2.
int PostgresStorage::AddEvents(const std::string& entityId, const std::vector<IncomingEvent>& events,
                               int64_t now)
{
    // The closing-brace step below relies on at least one event.
    if (events.empty()) return 0;
    // The whole batch in one statement (one round trip, not one per event): ids
    // and bodies go as two array parameters, still data and never SQL.
    std::string ids = "{", bodies = "{";
    for (const IncomingEvent& e : events)
    {
        AppendArrayElement(ids, e.id);
        AppendArrayElement(bodies, e.body);
    }
    // Turns the last separator into the closing brace: {"e1","e2", becomes {"e1","e2"}. Both
    // arrays keep the same order, because unnest pairs ids with bodies by position.
    ids.back() = '}';
    bodies.back() = '}';
    return Run("storing analytics events",
               [&](pqxx::connection& c)
               {
                   pqxx::work tx(c);
                   const int added =
                       int(tx.exec_prepared("add_events", entityId, now, ids, bodies).affected_rows());
                   tx.commit();
                   return added;
               });
}

int64_t PostgresStorage::CountEvents(const std::string& entityId)
{
    return Run("counting analytics events",
               [&](pqxx::connection& c)
               {
                   // One statement, read only: no transaction around it, one round trip.
                   pqxx::nontransaction tx(c);
                   pqxx::result r = tx.exec_prepared("count_events", entityId);
                   // COUNT gives one row even when there are no events, so no empty check is
                   // needed.
                   return r[0][0].as<int64_t>();
               });
}

// Records this node, drops those last seen before staleBefore, then counts the rest. The order
// matters: the node's own row is fresh before old rows go, so it is included in the count.
int PostgresStorage::Heartbeat(const std::string& nodeId, int64_t now, int64_t staleBefore)
{
    return Run("counting the serving nodes",
               [&](pqxx::connection& c)
               {
                   pqxx::work tx(c);
                   tx.exec_prepared("heartbeat", nodeId, now);
                   tx.exec_prepared("forget_stale_nodes", staleBefore);
                   const int64_t nodes = tx.exec_prepared("count_nodes")[0][0].as<int64_t>();
                   tx.commit();
                   // Never below 1, even if staleBefore is later than `now` and the node's own row
                   // was dropped.
                   return int(std::max<int64_t>(1, nodes));
               });
}

// Takes the node out of the count at once instead of when its row goes stale. A missing row is no
// error.
void PostgresStorage::ForgetNode(const std::string& nodeId)
{
    Run("leaving the serving nodes",
        [&](pqxx::connection& c)
        {
            pqxx::work tx(c);
            tx.exec_prepared("forget_node", nodeId);
            tx.commit();
            return 0;
        });
}

} // namespace backend
