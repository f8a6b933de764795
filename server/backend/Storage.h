#pragma once
// What the service keeps: accounts signed in by device, their session tickets
// (hashed), their named objects, and analytics events. One interface, so the same
// HTTP layer and the same tests run on SQLite or another database.
//
// Times are whole seconds since the Unix epoch. Every method is safe to call from
// any thread; a database failure throws StorageError, which the HTTP layer turns
// into a 500 answer without taking the service down.
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace backend
{

struct StorageError : std::runtime_error
{
    using std::runtime_error::runtime_error;
};

/// The database cannot be reached just now (its connection was lost, or a write's
/// outcome is unknown because the connection broke while it was committing). The
/// HTTP layer answers 503 so the caller tries again; nothing is reported as done.
struct StorageUnavailable : StorageError
{
    using StorageError::StorageError;
};

struct StoredObject
{
    std::string name;
    std::string data; ///< compact JSON text
    int64_t version = 0;
};

struct IncomingEvent
{
    std::string id;   ///< made on the device; the same id is stored once per entity
    std::string body; ///< compact JSON text of the event
};

enum class DeletionState
{
    None,       ///< a normal account
    Pending,    ///< deletion asked for; RestoreAccount can still cancel it
    Processing, ///< the grace period is over; the purge will remove the account
};

/// What a session ticket stands for: its account, and where that account is in
/// its deletion (read together, so a request needs one look-up).
struct SessionAccount
{
    std::string entityId;
    DeletionState deletion = DeletionState::None;
};

class Storage
{
  public:
    virtual ~Storage() = default;

    /// The entity of the device whose id hashes to `deviceHash`. A device whose
    /// account's grace period is over gets that account purged first. When there is
    /// no account and `create`, a new one is made (with `newEntityId`).
    virtual std::optional<std::string> SignIn(const std::string& deviceHash, bool create,
                                              const std::string& newEntityId, int64_t now) = 0;
    virtual void AddSession(const std::string& ticketHash, const std::string& entityId,
                            int64_t expiresAt) = 0;
    /// The account of an unexpired session, or nullopt.
    virtual std::optional<SessionAccount> Session(const std::string& ticketHash, int64_t now) = 0;

    virtual std::vector<StoredObject> ListObjects(const std::string& entityId) = 0;
    /// Writes (or replaces) one object; returns its new version (1 for a new one).
    virtual int64_t WriteObject(const std::string& entityId, const std::string& name, const std::string& data,
                                int64_t now) = 0;

    virtual DeletionState Deletion(const std::string& entityId, int64_t now) = 0;
    /// Marks the account for deletion at `deleteAfter` unless already marked.
    virtual void MarkForDeletion(const std::string& entityId, int64_t deleteAfter) = 0;
    /// Cancels a pending deletion; false when none was pending.
    virtual bool CancelDeletion(const std::string& entityId) = 0;
    /// Removes every account whose grace period is over (with its objects, events
    /// and sessions) and expired sessions; returns the number of accounts removed.
    virtual int Purge(int64_t now) = 0;

    /// Stores the events not stored before for this entity; returns how many were new.
    virtual int AddEvents(const std::string& entityId, const std::vector<IncomingEvent>& events,
                          int64_t now) = 0;
    /// What AddEventsThen calls once: how many events were new, or what failed.
    using EventsStored = std::function<void(int added, std::exception_ptr error)>;
    /// AddEvents without waiting: `stored` runs once the events are committed, or
    /// once storing them failed (with the error AddEvents would have thrown), on
    /// whichever thread finished the work, maybe before this returns. The caller's
    /// thread is free meanwhile. This one stores them here and then calls `stored`.
    virtual void AddEventsThen(const std::string& entityId, std::vector<IncomingEvent> events, int64_t now,
                               EventsStored stored);
    virtual int64_t CountEvents(const std::string& entityId) = 0;

    /// Says that node `nodeId` is serving at `now`, forgets nodes not heard from
    /// since `staleBefore`, and returns how many nodes are serving (this one too).
    virtual int Heartbeat(const std::string& nodeId, int64_t now, int64_t staleBefore) = 0;
    /// Takes a stopping node out of the count at once.
    virtual void ForgetNode(const std::string& nodeId) = 0;
};

/// Opens the storage a `--db` value names: empty or sqlite:FILE → SQLite (default
/// `dataDir`/backend.db); postgresql://… or postgres://… → PostgreSQL with
/// `connections` pooled connections. Throws StorageError naming what failed,
/// without the password.
std::unique_ptr<Storage> OpenStorage(const std::string& db, const std::string& dataDir, int connections = 8);

/// `db` fit for a log line: a password in the address (user:password@ or a
/// password= parameter) reads "***".
std::string RedactedDatabaseUrl(const std::string& db);
/// `text` with every copy of the password that `db` holds replaced by "***".
std::string WithoutDatabasePassword(std::string text, const std::string& db);

} // namespace backend
