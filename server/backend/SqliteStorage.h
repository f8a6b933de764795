#pragma once
// Storage in one SQLite file, WAL journal. SQLite lets one writer in at a time, so
// every change goes through one queue served by one thread, which commits whatever
// has piled up in one transaction (each change in a savepoint of its own, so one
// failing change never takes its neighbours down). That keeps the order fair under
// load and pays for one commit per batch instead of one per request. Reads run on
// a few connections of their own beside the writer. synchronous=NORMAL in WAL mode
// keeps every committed transaction through a crash of the process; only a power
// cut may lose the last few. A change is acknowledged only after its commit.
#include "server/backend/Storage.h"

#include <condition_variable>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <thread>

struct sqlite3;
struct sqlite3_stmt;

namespace backend
{

class SqliteStorage : public Storage
{
  public:
    /// Opens (or creates) `file` and brings its schema up to date.
    explicit SqliteStorage(const std::filesystem::path& file, int readers = 4);
    ~SqliteStorage() override;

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
    /// Queued like every change; `stored` runs on the writer thread right after the
    /// commit that carried the events, so no thread waits for the writer meanwhile.
    void AddEventsThen(const std::string& entityId, std::vector<IncomingEvent> events, int64_t now,
                       EventsStored stored) override;
    int64_t CountEvents(const std::string& entityId) override;
    int Heartbeat(const std::string& nodeId, int64_t now, int64_t staleBefore) override;
    void ForgetNode(const std::string& nodeId) override;

    /// The schema version the file is at now.
    int SchemaVersion();

  private:
    class Statement;
    struct Connection;
    class ReadLease;
    struct Job;

    /// Runs `change` on the writer connection inside the next group commit and
    /// returns once that commit is done; rethrows what the change or the commit threw.
    void Change(const std::function<void(Connection&)>& change);
    /// Queues `change` for the next group commit and returns at once; `then` runs on
    /// the writer thread after that commit, with what the change or the commit threw.
    void ChangeThen(std::function<void(Connection&)> change, std::function<void(std::exception_ptr)> then);
    static int InsertEvents(Connection& c, const std::string& entityId,
                            const std::vector<IncomingEvent>& events, int64_t now);
    void WriterLoop();
    void CheckpointLoop();
    void Migrate();

    std::unique_ptr<Connection> m_writer;
    std::vector<std::unique_ptr<Connection>> m_readers;
    std::mutex m_readMutex;
    std::condition_variable m_readerReturned;
    std::vector<Connection*> m_idleReaders;

    std::mutex m_queueMutex;
    std::condition_variable m_queued;
    std::deque<Job*> m_queue;
    bool m_stopping = false;
    std::thread m_writerThread;

    // The WAL is copied back into the database file by a thread of its own, so a
    // commit never waits for that copy and its sync (the writer's own automatic
    // checkpoints made every few hundredth request wait tens of milliseconds).
    std::unique_ptr<Connection> m_checkpointer;
    std::condition_variable m_walGrew;
    bool m_checkpointWanted = false;
    std::thread m_checkpointThread;
};

} // namespace backend
