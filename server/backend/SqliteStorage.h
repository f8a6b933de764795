#pragma once
// Storage in one SQLite file: WAL journal, one connection that every request
// shares under a lock (SQLite allows one writer at a time anyway), prepared
// statements kept for reuse. synchronous=NORMAL in WAL mode keeps every committed
// transaction through a crash of the process; only a power cut may lose the last few.
#include "server/backend/Storage.h"

#include <filesystem>
#include <map>
#include <mutex>

struct sqlite3;
struct sqlite3_stmt;

namespace backend
{

class SqliteStorage : public Storage
{
  public:
    /// Opens (or creates) `file` and brings its schema up to date.
    explicit SqliteStorage(const std::filesystem::path& file);
    ~SqliteStorage() override;

    std::optional<std::string> SignIn(const std::string& deviceHash, bool create,
                                      const std::string& newEntityId, int64_t now) override;
    void AddSession(const std::string& ticketHash, const std::string& entityId, int64_t expiresAt) override;
    std::optional<std::string> SessionEntity(const std::string& ticketHash, int64_t now) override;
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

    /// The schema version the file is at now.
    int SchemaVersion();

  private:
    class Statement;
    Statement& Prepare(const char* sql);
    void Exec(const char* sql);
    void Migrate();
    void PurgeAccount(const std::string& entityId);

    sqlite3* m_db = nullptr;
    std::mutex m_mutex;
    std::map<const char*, std::unique_ptr<Statement>> m_statements;
};

} // namespace backend
