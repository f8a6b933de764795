#pragma once
// Storage in a PostgreSQL database, for several service nodes sharing one set of
// accounts. Each node keeps a small pool of connections, so requests on different
// worker threads run side by side; each operation is one transaction, and the
// database's own locks keep two nodes from racing (a device signing in on two
// nodes at once still gets one account). The schema and its version table match
// the SQLite file's, and migrations run under an advisory lock so nodes starting
// together bring it up to date once.
//
// A connection the database drops (a restart, a fail-over, an administrator
// ending it) is opened again by the next operation that leases it. An operation
// that met a dropped connection before its commit was sent never happened, so it
// runs once more on a fresh connection; one whose commit was under way when the
// connection broke has an unknown outcome and fails with StorageUnavailable, as
// does everything while the database cannot be reached.
#include "server/backend/Storage.h"

#include <condition_variable>
#include <memory>
#include <mutex>
#include <vector>

namespace backend
{

class PostgresStorage : public Storage
{
  public:
    /// Connects `connections` times to `url` and brings the schema up to date.
    /// Throws StorageError; its message never holds the password.
    PostgresStorage(const std::string& url, int connections);
    ~PostgresStorage() override;

    std::optional<std::string> SignIn(const std::string& deviceHash, bool create,
                                      const std::string& newEntityId, int64_t now) override;
    void AddSession(const std::string& ticketHash, const std::string& entityId, int64_t expiresAt) override;
    std::optional<SessionAccount> Session(const std::string& ticketHash, int64_t now) override;
    std::vector<StoredObject> ListObjects(const std::string& entityId) override;
    int64_t WriteObject(const std::string& entityId, const std::string& name, const std::string& data,
                        int64_t now) override;
    DeletionState Deletion(const std::string& entityId, int64_t now) override;
    void MarkForDeletion(const std::string& entityId, int64_t deleteAfter) override;
    bool CancelDeletion(const std::string& entityId) override;
    int Purge(int64_t now) override;
    int AddEvents(const std::string& entityId, const std::vector<IncomingEvent>& events,
                  int64_t now) override;
    int64_t CountEvents(const std::string& entityId) override;
    int Heartbeat(const std::string& nodeId, int64_t now, int64_t staleBefore) override;
    void ForgetNode(const std::string& nodeId) override;

  private:
    class Lease;
    /// Runs `f(connection)` on a leased connection; see the class comment for what
    /// happens when the connection is lost.
    template <class F> auto Run(const char* what, F&& f);

    struct Connection; // one pqxx connection; the library's header stays out of ours

    std::string m_url;
    std::mutex m_mutex;
    std::condition_variable m_returned;
    std::vector<std::unique_ptr<Connection>> m_all;
    std::vector<Connection*> m_idle;
};

} // namespace backend
